/*
 * Writes PNGs through QSaveFile, so the target is replaced only after encoding and commit both
 * succeed. Each failing step returns a message naming the path and Qt's error text.
 */
#include "RavenmoorApp/Paint/ImageFile.hpp"

#include <QImageWriter>
#include <QSaveFile>

namespace brimwell {

WriteResult writePng(const QImage& image, const QString& path) {
    if (image.isNull()) return WriteResult::failure(QStringLiteral("no image to write to %1").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return WriteResult::failure(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        // Cancelling drops the temporary file, so commit cannot replace the old target.
        file.cancelWriting();
        return WriteResult::failure(QStringLiteral("cannot encode %1: %2").arg(path, writer.errorString()));
    }
    if (!file.commit()) {
        return WriteResult::failure(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    return WriteResult::success();
}

} // namespace brimwell
