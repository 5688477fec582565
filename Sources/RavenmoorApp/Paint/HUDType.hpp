#pragma once

#include <array>

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "RavenmoorApp/Logic/Appearance.hpp"

class QPainter;

namespace brimwell {

// The shipped type faces: Chakra Petch in four weights for labels and numbers, Share Tech
// Mono for small captions, Michroma for the wordmark and the burn-rate number. The six files
// are registered once for this process only (never installed for other programs); when any
// one is missing or unusable every helper hands out the matching system font instead, so a
// view always gets a usable font. Sizes are in points as the views lay them out (logical
// pixels), converted to Qt's point size for the screen's logical DPI.
struct HUDType {
    // The six font files (without ".ttf"), in the order they are registered.
    static const std::array<const char*, 6> fileNames;

    // What one registration pass found.
    struct Faces {
        bool registered = false; // all six files found and accepted
        QString displayFamily;   // the family names the files declared ("" when not loaded)
        QString chakraFamily;
        QString monoFamily;
    };

    // Registers the six files of `folder` in order with the application font database, going
    // on past a missing or rejected file. Needs a QGuiApplication. Never throws.
    static Faces registerFaces(const QString& folder);

    // Where the process looks for the font files: the folder given to setFontFolder, else the
    // app bundle's Resources/Fonts beside the executable (Contents/MacOS/../Resources/Fonts or
    // ./Resources/Fonts), else the source tree's font folder this build was configured with.
    static QString fontFolder();

    // The font folder for a program living in `executableDir`: the bundle's
    // Contents/Resources/Fonts when the program is Contents/MacOS/<name> (or sits in Contents/),
    // else the source tree's font folder. Never fails; the folder may not exist.
    static QString fontFolderFor(const QString& executableDir);

    // Points the process at another font folder. Only effective before the first font is
    // asked for; registration happens once and is never retried.
    static void setFontFolder(const QString& folder);

    // The faces of this process, registered from fontFolder() on first use while a
    // QGuiApplication exists (none registered before that).
    static const Faces& faces();

    // True when all six files were registered for this process.
    static bool registered() { return faces().registered; }

    // The face a weight picks: bold and heavier "ChakraPetch-Bold", semibold
    // "ChakraPetch-SemiBold", medium "ChakraPetch-Medium", anything lighter "ChakraPetch-Regular".
    static QString chakra(QFont::Weight weight);

    // Chakra Petch of the weight's face at `size` points; the system font of that size and
    // weight when the faces are not registered.
    static QFont chakraFont(double size, QFont::Weight weight) { return chakraFont(faces(), size, weight); }
    // Share Tech Mono at `size`; else the system's fixed-pitch font, medium weight.
    static QFont monoFont(double size) { return monoFont(faces(), size); }
    // Michroma at `size`; else the system font, semibold (the desktop has no rounded design).
    static QFont displayFont(double size) { return displayFont(faces(), size); }

    // The same helpers for a given registration result (tests, and callers that hold one).
    static QFont chakraFont(const Faces& faces, double size, QFont::Weight weight);
    static QFont monoFont(const Faces& faces, double size);
    static QFont displayFont(const Faces& faces, double size);

    // Qt's point size for a size in logical pixels: size × 72 ÷ the primary screen's logical
    // DPI (96 without a screen). A QFont point is 1/72 inch, not one logical pixel.
    static double qtPointSize(double size);
};

// Shared ready-made fonts.
struct Typo {
    // Chakra Petch at 11 points, bold: the header line of the what-if panel.
    static QFont eyebrow();
};

// The product name "BRIMWELL" in the display face: "BRIM" in ink, "WELL" in cyan, with a
// letter spacing of 0.2 × size. Read out as "Brimwell".
struct Wordmark {
    static constexpr const char* accessibleName = "Brimwell";

    // The font of the wordmark at `size`, letter spacing included.
    static QFont font(double size);
    // The space the wordmark takes at `size`.
    static QSizeF size(double size);
    // Draws the wordmark at `size`, left-aligned and vertically centred in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, double size, Appearance appearance);
};

} // namespace brimwell
