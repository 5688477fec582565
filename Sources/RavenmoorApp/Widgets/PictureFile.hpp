#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

class QWidget;

namespace brimwell {

// The last step of every developer picture: a widget rendered at two pixels per point and
// its PNG written beside the others, with one line on standard output that says which of
// the two happened. A script reading the lines can trust "wrote ": it is printed only
// after the file is in place.
struct PictureFile {
    PictureFile() = delete;

    static constexpr double pixelsPerPoint = 2.0;

    // The widget at its natural size (its layout's size hint) over `background`, at two
    // pixels per point; a null image when the widget has no size or the bitmap cannot be
    // had. The widget is laid out but never shown on a screen. Throws nothing.
    static QImage render(QWidget& widget, const QColor& background);

    // Writes `image` as a PNG file at `path`, through a temporary file beside it that
    // replaces the target only once complete. Absent on success, else why it failed.
    static std::optional<std::string> writePng(const QImage& image, const std::filesystem::path& path);

    // Writes `image` to folder/fileName and prints "wrote " + fileName, or
    // "could not write " + fileName + ": " + the reason. Returns whether the file was written.
    static bool save(const QImage& image, const std::filesystem::path& folder, const std::string& fileName,
                     std::ostream& out);

    // Creates the folder with its parents; a failure is left for the writes to report.
    static void makeFolder(const std::filesystem::path& folder);
};

} // namespace brimwell
