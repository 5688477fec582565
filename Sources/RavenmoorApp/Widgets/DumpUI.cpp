#include "RavenmoorApp/Widgets/DumpUI.hpp"

#include "RavenmoorApp/Logic/Screenshots.hpp"
#include "RavenmoorApp/Widgets/PictureFile.hpp"

#include <QWidget>

#include <memory>

namespace brimwell {

namespace {

std::unique_ptr<QWidget> buildView(Screenshots::View, Appearance) {
    return nullptr;
}

} // namespace

void DumpUI::render(const std::filesystem::path& folder, std::ostream& out) {
    PictureFile::makeFolder(folder);
    for (const auto& row : Screenshots::rows) {
        const std::string file(row.file);
        const auto view = buildView(row.view, row.scheme);
        const double white = Screenshots::backgroundWhite(row.scheme);
        const QImage image = view ? PictureFile::render(*view, QColor::fromRgbF(white, white, white)) : QImage();
        if (image.isNull()) {
            out << "no image for " << file << '\n' << std::flush;
            continue;
        }
        PictureFile::save(image, folder, file, out);
    }
}

} // namespace brimwell
