#pragma once

#include <QColor>
#include <QImage>
#include <QLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"

namespace brimwell::testing {

// Tuesday 2026-03-03 14:00 UTC: the moment every widget test reads as now.
inline Date fixedNow() { return Date::since1970(1772546400); }

inline const platform::TimeZone& utcZone() {
    static const auto zone = platform::TimeZone::utc();
    return zone;
}

// The widget laid out and drawn offscreen at one pixel per point.
inline QImage renderWidget(QWidget& widget) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    widget.ensurePolished();
    if (widget.layout()) widget.layout()->activate();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// The widget tree laid out at `size` without being shown and drawn at `scale` pixels per
// point.
inline QImage renderWidget(QWidget& widget, QSize size, double scale = 1.0) {
    widget.resize(size);
    widget.ensurePolished();
    if (auto* layout = widget.layout()) layout->activate();
    QImage image(QSize(static_cast<int>(std::ceil(size.width() * scale)), static_cast<int>(std::ceil(size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// Keeps a rendering for a person to look at: build/ui-tests/<name>.png.
inline void keepImage(const QImage& image, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(BRIMWELL_BINARY_DIR) / "ui-tests";
    std::filesystem::create_directories(folder);
    image.save(QString::fromStdString((folder / (name + ".png")).string()));
}

inline ::testing::AssertionResult colorNear(const QColor& actual, const QColor& expected, int tolerance) {
    const int d[] = {actual.red() - expected.red(), actual.green() - expected.green(),
                     actual.blue() - expected.blue()};
    for (int v : d) {
        if (std::abs(v) > tolerance)
            return ::testing::AssertionFailure() << "got " << actual.name().toStdString() << ", expected "
                                                 << expected.name().toStdString();
    }
    return ::testing::AssertionSuccess();
}

} // namespace brimwell::testing
