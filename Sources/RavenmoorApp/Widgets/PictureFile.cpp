/*
 * Renders a widget off screen into an image at pixelsPerPoint pixels per point and writes images
 * as PNG files, printing one line for each file written or failed.
 */
#include "RavenmoorApp/Widgets/PictureFile.hpp"

#include "RavenmoorApp/Paint/ImageFile.hpp"

#include <QLayout>
#include <QWidget>

#include <system_error>

namespace brimwell {

QImage PictureFile::render(QWidget& widget, const QColor& background) {
    // Shown but never mapped: the widget and its children get their show and layout events,
    // as views that size themselves on showing expect, without a window on any screen.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    widget.ensurePolished();
    if (widget.layout() != nullptr) {
        widget.layout()->activate();
    }
    widget.adjustSize();
    const QSize points = widget.size();
    // A widget that lays out to no size gives a null image, not a blank one.
    if (points.isEmpty()) {
        return {};
    }
    // The image holds points times pixelsPerPoint pixels; its device pixel ratio then lets the
    // widget paint in points.
    QImage image(points * pixelsPerPoint, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return {};
    }
    image.setDevicePixelRatio(pixelsPerPoint);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // WA_DontShowOnScreen stays set on the widget after it is hidden again.
    widget.hide();
    return image;
}

std::optional<std::string> PictureFile::writePng(const QImage& image, const std::filesystem::path& path) {
    const WriteResult result = brimwell::writePng(image, QString::fromStdString(path.string()));
    // A true result means the write worked and there is no message to return.
    if (result) {
        return std::nullopt;
    }
    return result.error.toStdString();
}

bool PictureFile::save(const QImage& image, const std::filesystem::path& folder, const std::string& fileName,
                       std::ostream& out) {
    if (const auto failure = writePng(image, folder / fileName)) {
        out << "could not write " << fileName << ": " << *failure << '\n' << std::flush;
        return false;
    }
    out << "wrote " << fileName << '\n' << std::flush;
    return true;
}

void PictureFile::makeFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    // Errors are ignored here; a folder that could not be made shows up as a failed write in save.
    std::filesystem::create_directories(folder, ignored);
}

} // namespace brimwell
