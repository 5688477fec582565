#pragma once

namespace brimwell {

// The appearance a view is drawn in. Paint functions take it as an argument and every
// named colour resolves against it, so nothing reads a global theme while painting.
enum class Appearance { light, dark };

// The accessibility display options that change how panels are drawn, as plain values
// handed down from the app shell's observable mirror of the desktop's settings.
struct DisplayFlags {
    bool reduceTransparency = false;
    bool increaseContrast = false;

    bool operator==(const DisplayFlags&) const = default;
};

} // namespace brimwell
