#pragma once

// Reading the tray item's published pictures back: the protocol's bytes as an image, where
// the meter's capsule and rate sit in it, and the picture laid on a panel to look at.
#include "RavenmoorApp/Logic/MeterLayout.hpp"
#include "RavenmoorApp/Shell/StatusNotifierItem.hpp"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <string>

namespace brimwell::testing {

// The picture of a StatusNotifierItem pixmap (ARGB32 in network byte order); null when the
// byte count does not match its size.
inline QImage imageOf(const SniPixmap& pixmap) {
    if (pixmap.width <= 0 || pixmap.height <= 0 || pixmap.argb.size() != qsizetype(pixmap.width) * pixmap.height * 4)
        return {};
    QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
    const auto* from = reinterpret_cast<const uchar*>(pixmap.argb.constData());
    for (int y = 0; y < pixmap.height; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < pixmap.width; ++x, from += 4) row[x] = qFromBigEndian<quint32>(from);
    }
    return image;
}

// How many pixels of columns [from, to) are drawn (alpha above 40).
inline int drawnPixels(const QImage& image, int from, int to) {
    int n = 0;
    for (int x = std::max(from, 0); x < std::min(to, image.width()); ++x)
        for (int y = 0; y < image.height(); ++y) n += image.pixelColor(x, y).alpha() > 40 ? 1 : 0;
    return n;
}

// What a meter picture shows where: empty when it is a wide picture with the capsule at its
// left, a clear gap, and the rate at its right; else what is wrong.
inline std::string meterLayoutProblem(const QImage& picture) {
    if (picture.isNull()) return "no picture";
    if (picture.width() <= picture.height()) return "not wider than high";
    const double pixelsPerPoint = picture.height() / MeterLayout::trayPointHeight;
    const int capsuleEnd = static_cast<int>(std::ceil((0.5 + MeterLayout::barWidth + 0.5) * pixelsPerPoint));
    const int textStart = static_cast<int>(std::floor(MeterLayout::textX * pixelsPerPoint));
    if (drawnPixels(picture, 0, capsuleEnd) < 4 * pixelsPerPoint) return "no capsule at the left";
    if (drawnPixels(picture, capsuleEnd + 1, textStart - 1) > 0) return "something between capsule and text";
    if (drawnPixels(picture, textStart, picture.width()) < 4 * pixelsPerPoint) return "no text at the right";
    return {};
}

// The picture on a strip of panel `background`, `picture.height()` high, with a margin of
// 6 pixels either side: what a user sees in the panel at 100 %.
inline QImage onPanel(const QImage& picture, const QColor& background) {
    QImage panel(picture.width() + 12, picture.height(), QImage::Format_ARGB32);
    panel.fill(background);
    QPainter painter(&panel);
    QImage plain = picture;
    plain.setDevicePixelRatio(1);
    painter.drawImage(6, 0, plain);
    return panel;
}

} // namespace brimwell::testing
