/*
 * Paints the menu-bar meter and derives every meter picture from one routine. paintMeter draws a
 * MeterLayout::Look at the painter's origin: capsule track, elapsed and token fills, a cleared
 * notch, the outline, then the text. menuBarImage, trayPicture and trayIcon each size a
 * transparent image and set up the painter's scale before calling it; they differ in how points
 * map to pixels. Image widths come from textWidth in menuBarFont, the same font paintMeter draws
 * with. dumpSampleStrip and dumpMenuBarStrip lay out developer previews and pass them to writePng.
 */
#include "RavenmoorApp/Paint/MeterArt.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/PaintKit.hpp"

namespace brimwell::MeterArt {
namespace {

using PaintKit::toRect;
using PaintKit::withOpacity;

// This is the point height at which the strip cases and the square tray icon are laid out and
// painted.
constexpr double stripCaseHeight = 18;
// Upper bound on heights accepted by menuBarImage (points) and trayPicture (pixels).
constexpr double maximumHeight = 1000;

QColor rgbF(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(a));
}

QColor grey(double level, double alpha) { return rgbF(level, level, level, alpha); }

QColor sampleColor(Severity severity) {
    switch (severity) {
    case Severity::green: return rgbF(0.18, 0.8, 0.35);
    case Severity::amber: return rgbF(1.0, 0.62, 0.04);
    // Red, and any value outside the three, falls through to the return below.
    case Severity::red: break;
    }
    return rgbF(1.0, 0.27, 0.23);
}

QPainterPath capsule(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// An unanchored look always gets the idle colour, whatever its severity.
QColor lookColor(const MeterLayout::Look& look) { return look.anchored ? paceColor(look.severity) : idleColor(); }

double textWidth(const QString& text) { return QFontMetricsF(menuBarFont()).horizontalAdvance(text); }

// Allocation can fail, so the image is filled only when valid, and every caller checks isNull.
QImage transparentImage(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) image.fill(Qt::transparent);
    return image;
}

} // namespace

QColor paceColor(Severity severity) {
    switch (severity) {
    case Severity::green: return rgbF(0.2, 0.82, 0.6);
    case Severity::amber: return rgbF(1.0, 0.7, 0.2);
    case Severity::red: break;
    }
    return rgbF(1.0, 0.4, 0.5);
}

QColor idleColor() { return rgbF(0.52, 0.58, 0.72); }

QFont menuBarFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::Bold);
    font.setPointSizeF(HUDType::qtPointSize(MeterLayout::fontPoints));
    return font;
}

void paintMeter(QPainter& painter, const MeterLayout::Look& look, double height, bool textOnly) {
    const QColor color = lookColor(look);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!textOnly) {
        const QRectF bar = toRect(look.bar);
        // A radius of half the bar's height makes both ends fully round.
        const QPainterPath outline = capsule(bar, bar.height() / 2);
        painter.save();
        // The clip turns the rectangular fills below into capsule-shaped ones. They stack as track
        // at 0.2, elapsed at 0.42, then tokens at full colour.
        painter.setClipPath(outline);
        painter.fillRect(bar, withOpacity(color, 0.2));
        if (look.elapsedFill) painter.fillRect(toRect(*look.elapsedFill), withOpacity(color, 0.42));
        if (look.tokenFill) painter.fillRect(toRect(*look.tokenFill), color);
        if (look.notch) {
            // Clear mode punches through every layer beneath inside the notch, leaving it
            // transparent. SourceOver is restored afterwards so later drawing blends normally.
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillRect(toRect(*look.notch), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        // Restoring drops the clip before the outline, so the outline stroke is not cut in half.
        painter.restore();
        painter.setPen(PaintKit::pen(withOpacity(color, 0.85), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
    const QFont font = menuBarFont();
    // Metrics are taken for the painter's device so they match the resolution the text is drawn
    // at.
    const QFontMetricsF metrics(font, painter.device());
    const QString text = QString::fromStdString(look.text);
    // The line box is centred vertically and the baseline sits one ascent below its top. For
    // example, height 22, line height 15 and ascent 12 give a top of 3.5 and a baseline of 15.5.
    const double top = (height - metrics.height()) / 2;
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(textOnly ? 0 : MeterLayout::textX, top + metrics.ascent()), text);
    painter.restore();
}

QImage menuBarImage(const MeterLayout::Reading& reading, double height, double devicePixelRatio) {
    // The tests are negated so that a NaN height or ratio is rejected too; every comparison with
    // NaN is false.
    if (!(height > 0 && height <= maximumHeight) || !(devicePixelRatio > 0 && devicePixelRatio <= 16)) return {};
    const MeterLayout::Look look = MeterLayout::look(reading, height);
    const double width = MeterLayout::imageWidth(textWidth(QString::fromStdString(look.text)));
    // Pixel sides are points × ratio, rounded up; a width of 60.3 points at ratio 2 becomes 121
    // pixels.
    QImage image = transparentImage(static_cast<int>(std::ceil(width * devicePixelRatio)),
                                    static_cast<int>(std::ceil(height * devicePixelRatio)));
    if (image.isNull()) return image;
    // The ratio is set before painting so the painter works in points.
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    paintMeter(painter, look, height);
    return image;
}

QImage menuBarImage(const UsageSnapshot& snapshot, double height, double devicePixelRatio) {
    return menuBarImage(MeterLayout::reading(snapshot), height, devicePixelRatio);
}

QImage trayPicture(const MeterLayout::Look& look, int pixelHeight) {
    if (pixelHeight < 1 || pixelHeight > maximumHeight) return {};
    // The look is always laid out at the tray's point height, then scaled down or up to the
    // requested pixels.
    const double height = MeterLayout::trayPointHeight;
    const double ratio = pixelHeight / height;
    const double width = MeterLayout::imageWidth(textWidth(QString::fromStdString(look.text)));
    // The pixel width from the pixel height, not from the ratio, so 22 / 18 × 18 landing a
    // hair above 22 cannot add a column.
    const int pixelWidth = static_cast<int>(std::ceil(width * pixelHeight / height - 1e-9));
    QImage image = transparentImage(pixelWidth, pixelHeight);
    if (image.isNull()) return image;
    {
        // Scaled by hand: a painter honours an image's pixel ratio only from 1 up, and a
        // 16-pixel panel wants the image smaller than its points.
        QPainter painter(&image);
        painter.scale(ratio, ratio);
        paintMeter(painter, look, height);
    }
    // The ratio is attached after painting, once the hand-made scale has been applied, so the
    // image reports its size in points.
    image.setDevicePixelRatio(ratio);
    return image;
}

QImage trayIcon(const MeterLayout::Look& look, int side) {
    // Out-of-range sides are clamped rather than rejected, so trayIcon always returns a square
    // image.
    side = std::clamp(side, 1, 1024);
    const double tw = textWidth(QString::fromStdString(look.text));
    // trayFit receives the full image width, the text width rounded up, the layout height and the
    // side. It returns the offset, the scale, and whether to drop the bar.
    const MeterLayout::TrayFit fit = MeterLayout::trayFit(MeterLayout::imageWidth(tw), std::ceil(tw), stripCaseHeight, side);
    QImage icon = transparentImage(side, side);
    QPainter painter(&icon);
    // The translation is applied first, so the scaled meter starts at fit.target in pixels.
    painter.translate(fit.target.x, fit.target.y);
    painter.scale(fit.scale, fit.scale);
    paintMeter(painter, look, stripCaseHeight, fit.textOnly);
    return icon;
}

WriteResult dumpSampleStrip(const QString& path) {
    QImage image = transparentImage(480, 156);
    if (image.isNull()) return WriteResult::failure(QStringLiteral("cannot allocate the sample strip"));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawing happens in a 240 × 78 point space at 2 pixels per point.
        painter.scale(2, 2);
        painter.fillRect(QRectF(0, 0, 240, 78), grey(0.12, 1));
        for (std::size_t i = 0; i < MeterLayout::sampleStripRows.size(); ++i) {
            const auto& row = MeterLayout::sampleStripRows[i];
            // Rows counted from the top; the bottom row sits 8 points above the strip's foot.
            const QRectF bar(70, 8 + 26.0 * static_cast<double>(i), 150, 10);
            // With bars 10 high, the radius is 5, which makes the ends full half-circles.
            const double radius = std::min(bar.height() / 2, 5.0);
            const QPainterPath track = capsule(bar, radius);
            painter.fillPath(track, grey(0.5, 0.3));
            const double f = std::min(row.fill, 1.0);
            if (f > 0) {
                painter.save();
                painter.setClipPath(track);
                // The fill is at least 10 wide, so even a tiny share shows one whole rounded cap.
                // For example, a fill of 0.03 gives 4.5, which is raised to 10.
                const QRectF fill(bar.x(), bar.y(), std::max(f * 150, 10.0), 10);
                painter.fillPath(capsule(fill, std::min(fill.height() / 2, 5.0)), sampleColor(row.severity));
                painter.restore();
            }
            const double k = row.tick;
            // A tick shows only for values strictly between 0.02 and 0.98. It is 1 wide, centred
            // on k × 150, and reaches 1 point beyond the bar at top and bottom; k = 0.5 puts its
            // left edge at 144.5.
            if (k >= 0 && k < 1 && k > 0.02 && k < 0.98) {
                painter.fillRect(QRectF(bar.x() + k * 150 - 0.5, bar.y() - 1, 1, 12), grey(0.95, 0.9));
            }
        }
    }
    return writePng(image, path);
}

WriteResult dumpMenuBarStrip(const QString& path, double scale) {
    std::vector<QImage> cases;
    double widest = 0;
    for (const auto& c : MeterLayout::menuBarStripCases) {
        // Each case is rendered at ratio 1, so its device-independent width is its point width.
        cases.push_back(menuBarImage(c.reading, stripCaseHeight));
        widest = std::max(widest, cases.back().deviceIndependentSize().width());
    }
    // Each panel holds a 10-point margin, a 78-point label column, the widest image, and another
    // 10-point margin.
    const double panelWidth = widest + 78 + 20;
    const double stripHeight = 188;
    // pixelSize checks the scale against both sides; an empty result means nothing is drawn or
    // written.
    const auto pixels = MeterLayout::pixelSize(2 * panelWidth, stripHeight, scale);
    if (!pixels) {
        return WriteResult::failure(QStringLiteral("scale %1 gives no drawable image (it must be a positive "
                                                   "number keeping both sides within 16384 pixels)")
                                        .arg(scale));
    }

    // The strip is drawn at 1 pixel per point and only later enlarged into `out`.
    QImage strip = transparentImage(static_cast<int>(std::ceil(2 * panelWidth)), static_cast<int>(stripHeight));
    QImage out = transparentImage((*pixels)[0], (*pixels)[1]);
    if (strip.isNull() || out.isNull()) return WriteResult::failure(QStringLiteral("cannot allocate the menu-bar strip"));
    {
        QPainter painter(&strip);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont labelFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        labelFont.setPointSizeF(HUDType::qtPointSize(10));
        const QFontMetricsF metrics(labelFont, &strip);
        painter.setFont(labelFont);
        const QColor backgrounds[] = {rgbF(0.02, 0.02, 0.03), rgbF(0.97, 0.97, 0.98)};
        const QColor labels[] = {grey(1, 0.55), grey(0, 0.55)};
        // Panel 0 is dark and panel 1 is light; both hold the same cases side by side.
        for (int p = 0; p < 2; ++p) {
            painter.fillRect(QRectF(p * panelWidth, 0, panelWidth, stripHeight), backgrounds[p]);
            const double x0 = p * panelWidth + 10;
            painter.setPen(labels[p]);
            for (std::size_t i = 0; i < cases.size(); ++i) {
                // Row i's foot lies 10 + 24 × (i + 1) points below the top, the first row
                // highest; the label's line box ends 6 points above it, the image 3 above.
                const double foot = 10 + 24.0 * static_cast<double>(i + 1);
                // For the first row, the foot is at 34, the label box ends at 28 and the image top
                // is at 13. The seventh row's foot lands at 178, inside the 188-point strip.
                const double labelBottom = foot - 6;
                painter.drawText(QPointF(x0, labelBottom - metrics.height() + metrics.ascent()),
                                 QString::fromLatin1(MeterLayout::menuBarStripCases[i].label));
                painter.drawImage(QPointF(x0 + 78, foot - 3 - stripCaseHeight), cases[i]);
            }
        }
    }
    {
        QPainter painter(&out);
        // Turning smoothing off gives nearest-pixel enlargement, keeping the hard pixel edges.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.scale(scale, scale);
        painter.drawImage(QPointF(0, 0), strip);
    }
    return writePng(out, path);
}

} // namespace brimwell::MeterArt
