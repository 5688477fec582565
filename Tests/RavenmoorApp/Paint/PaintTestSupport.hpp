#pragma once

#include <cmath>
#include <string>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace brimwell::testing {

// A transparent ARGB canvas of w × h pixels at a device pixel ratio of 1.
inline QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// True when every channel of `actual` is within `tolerance` of `expected` (straight alpha).
inline ::testing::AssertionResult colorNear(const QColor& actual, const QColor& expected, int tolerance = 2) {
    const int d[] = {actual.red() - expected.red(), actual.green() - expected.green(),
                     actual.blue() - expected.blue(), actual.alpha() - expected.alpha()};
    for (int v : d) {
        if (std::abs(v) > tolerance) {
            return ::testing::AssertionFailure()
                   << "got " << actual.name(QColor::HexArgb).toStdString() << ", expected "
                   << expected.name(QColor::HexArgb).toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}

// `top` composited over an opaque `bottom` (source-over), as 8-bit sRGB.
inline QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)));
}

} // namespace brimwell::testing
