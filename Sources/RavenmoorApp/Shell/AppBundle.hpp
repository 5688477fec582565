#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace brimwell {

// The folder the app runs from when it was laid out by Scripts/make-app:
//   Brimwell.app/Contents/MacOS/Brimwell        the program
//   Brimwell.app/Contents/Helpers/brimwell-statusline
//   Brimwell.app/Contents/Resources/…
//   Brimwell.app/Contents/Resources/AppIcon.iconset/icon_….png   the app icon
//   Brimwell.app/Contents/bundle.json           {"identifier": "...", ...}
// A process outside such a folder has no bundle identifier: it asks for no notification
// permission and posts nothing.
struct AppBundle {
    std::filesystem::path root; // the Brimwell.app folder
    std::string identifier;     // never empty

    // The bundle holding the program at `executable`, when that program sits at
    // Contents/MacOS/ of a folder whose Contents/bundle.json names a non-empty "identifier".
    // Never throws except std::bad_alloc.
    static std::optional<AppBundle> containing(const std::filesystem::path& executable);
    // The bundle of the running process (from /proc/self/exe), worked out once.
    static const std::optional<AppBundle>& main();

    // Contents/Helpers/brimwell-statusline when it is an executable file; else the first of
    // the helper's earlier names found in Contents/Resources/; else none. Never throws.
    std::optional<std::filesystem::path> bundledShim() const;

    // The app icon notifications carry (the icon set's 256-pixel file) when the bundle holds
    // it; else none. Never throws.
    std::optional<std::filesystem::path> notificationIcon() const;

    // "bundle.json": the metadata file's name in Contents/.
    static constexpr const char* metadataFileName = "bundle.json";
};

} // namespace brimwell
