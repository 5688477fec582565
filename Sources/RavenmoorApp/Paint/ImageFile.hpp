#pragma once

#include <QImage>
#include <QString>

#include <utility>

namespace brimwell {

// The outcome of writing a picture: ok, or why nothing (or not everything) was written.
struct WriteResult {
    bool ok = false;
    QString error; // empty when ok

    explicit operator bool() const { return ok; }
    static WriteResult success() { return {true, {}}; }
    static WriteResult failure(QString why) { return {false, std::move(why)}; }
};

// Writes `image` as a PNG at `path`, atomically: a temporary file beside the target is
// renamed over it only once complete, so a failed write leaves any old file as it was.
// Returns the outcome; never throws.
WriteResult writePng(const QImage& image, const QString& path);

} // namespace brimwell
