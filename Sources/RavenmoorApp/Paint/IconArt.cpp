/*
 * Draws the app icon in code and turns it into bitmaps, a window icon and PNG files. `draw` does
 * the painting: it takes the tile geometry and feature switches from IconLayout::metrics, puts an
 * optional blurred shadow image under the tile, then flips the painter so y grows upward and
 * paints the ground, cap line, curve with its faded area, dot and rim, all clipped to the tile.
 * `image` runs `draw` into a transparent bitmap. `windowIcon` and `dumpIconset` call `image` once
 * per icon-set entry, and the latter also writes the squared store icon through writePng. The
 * shadow comes from `tileShadow`, which rasterises the tile into an alpha mask and softens it with
 * repeated `boxPass` calls.
 */
#include "RavenmoorApp/Paint/IconArt.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "RavenmoorApp/Paint/PaintKit.hpp"

namespace brimwell::IconArt {
namespace {

// The icon is laid out with y growing upwards from the bottom edge, like the plot it
// pictures; `Plot` turns plot fractions into those coordinates.
struct Plot {
    // x, y are the plot's lower-left corner in upward coordinates and w, h its extent; e.g.
    // Plot{10, 20, 100, 60}.at(0.5, 0.4) is (60, 44).
    double x, y, w, h;
    QPointF at(double a, double b) const { return {x + a * w, y + b * h}; }
};

QColor rgbF(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(a));
}

// The curve, its area fill and the dot's dark ring share these two colours.
const QColor green = rgbF(0.28, 0.85, 0.46);
const QColor deep = rgbF(0.06, 0.07, 0.09);

// One box-blur pass along rows (stride 1) or columns (stride width) of an alpha mask, with a
// running sum so the cost does not grow with the radius.
void boxPass(std::vector<float>& mask, int width, int height, int radius, bool alongRows) {
    // A "line" is one row or one column. `step` is the distance between neighbouring samples of a
    // line in the flat mask.
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    const int step = alongRows ? 1 : width;
    std::vector<float> line(static_cast<std::size_t>(length));
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        // Rows start at l × width; columns start at index l and advance by width.
        float* base = mask.data() + (alongRows ? l * width : l);
        // The line is copied first because writing results in place would feed already-blurred
        // values into the sums that follow.
        for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = base[i * step];
        float sum = 0;
        // Samples beyond either end count as zero, so coverage fades towards the image border
        // instead of wrapping.
        auto sample = [&](int i) { return i < 0 || i >= length ? 0.0f : line[static_cast<std::size_t>(i)]; };
        for (int i = -radius; i <= radius; ++i) sum += sample(i);
        for (int i = 0; i < length; ++i) {
            base[i * step] = sum * norm;
            // The window slides by adding the sample that enters at i + radius + 1 and dropping
            // the one that leaves at i − radius. For example, radius 1 on [1, 1, 1] gives 2/3, 1,
            // 2/3.
            sum += sample(i + radius + 1) - sample(i - radius);
        }
    }
}

// A soft shadow of the tile: the tile's coverage, moved by `offset` (upward coordinates),
// blurred with a Gaussian of sigma `blur` / 2 (three box passes each way).
QImage tileShadow(const QPainterPath& tile, double side, QPointF offset, double blur, QColor color) {
    // The side is rounded up to whole pixels, and the mask is an 8-bit alpha image holding only
    // coverage.
    const int n = static_cast<int>(std::ceil(side));
    QImage coverage(n, n, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        // This is the same flip that draw applies. The offset is applied inside the flipped space,
        // so a negative y moves the shadow down on screen.
        p.translate(0, side);
        p.scale(1, -1);
        p.translate(offset);
        p.fillPath(tile, Qt::black);
    }
    std::vector<float> mask(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int y = 0; y < n; ++y) {
        const uchar* row = coverage.constScanLine(y);
        for (int x = 0; x < n; ++x) mask[static_cast<std::size_t>(y * n + x)] = row[x] / 255.0f;
    }
    const double sigma = blur / 2;
    // Three passes of a box 2r + 1 wide have the variance 3((2r + 1)² − 1) / 12 = σ².
    const int radius = static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    if (radius > 0) {
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(mask, n, n, radius, true);
            boxPass(mask, n, n, radius, false);
        }
    }
    QImage shadow(n, n, QImage::Format_ARGB32_Premultiplied);
    // The blurred coverage is scaled by the colour's own alpha and then premultiplied, as the
    // ARGB32_Premultiplied format requires.
    const double alpha = color.alphaF();
    for (int y = 0; y < n; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < n; ++x) {
            const double a = std::clamp(mask[static_cast<std::size_t>(y * n + x)] * alpha, 0.0, 1.0);
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), static_cast<int>(std::lround(a * 255))));
        }
    }
    return shadow;
}

} // namespace

// Draws the icon in two coordinate systems: the shadow in top-down space and everything else after
// a flip to upward space. Two nested saves undo the flip and the tile clip.
void draw(QPainter& painter, double s, bool squared) {
    const IconLayout::Metrics m = IconLayout::metrics(s, squared);
    // The layout's tile is measured from the top; flipped, it is the same square.
    const QRectF tileRect(m.tile.x, s - m.tile.bottom(), m.tile.width, m.tile.height);
    QPainterPath tile;
    tile.addRoundedRect(tileRect, m.cornerRadius, m.cornerRadius);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow is drawn before the flip because tileShadow flips internally and returns an
    // ordinary top-down image.
    if (m.shadow) {
        painter.drawImage(QRectF(0, 0, s, s),
                          tileShadow(tile, s, QPointF(0, -0.01 * s), 0.028 * s, rgbF(0, 0, 0, 0.38)));
    }
    painter.translate(0, s);
    painter.scale(1, -1);
    painter.fillPath(tile, rgbF(0.09, 0.1, 0.13));

    // This inner save scopes the tile clip. The outer restore then undoes the flip.
    painter.save();
    painter.setClipPath(tile);

    // In the flipped space, (left, bottom) is the visual top-left and (right, top) the visual
    // bottom-right. The ground therefore darkens from top-left to bottom-right.
    QLinearGradient ground(QPointF(tileRect.left(), tileRect.bottom()), QPointF(tileRect.right(), tileRect.top()));
    ground.setColorAt(0, rgbF(0.16, 0.18, 0.23));
    ground.setColorAt(1, rgbF(0.06, 0.07, 0.09));
    painter.fillRect(tileRect, ground);

    // In upward coordinates the tile's "bottom" edge is QRectF::top().
    const double minY = tileRect.top();
    // The plot spans the tile's full width and the band from 20% to 80% of its height.
    const Plot plot{tileRect.left(), minY + 0.2 * tileRect.height(), tileRect.width(), 0.6 * tileRect.height()};

    QPen cap = PaintKit::pen(rgbF(1.0, 0.7, 0.18, m.capAlpha), m.capWidth, Qt::RoundCap);
    if (m.capDashed) PaintKit::setDashInPoints(cap, {0.055 * s, 0.042 * s});
    painter.setPen(cap);
    const double capY = plot.at(0, 0.94).y();
    painter.drawLine(QPointF(tileRect.left() + 0.1 * tileRect.width(), capY),
                     QPointF(tileRect.right() - 0.1 * tileRect.width(), capY));

    QPainterPath curve;
    // The curve starts slightly below the plot (−0.04) and ends past its right edge (1.02). The
    // tile clip trims those overshoots.
    curve.moveTo(plot.at(0, -0.04));
    // (0.5, 0.4) is where the two cubics meet, so the dot drawn there sits exactly on the curve.
    curve.cubicTo(plot.at(0.18, -0.02), plot.at(0.3, 0.28), plot.at(0.5, 0.4));
    curve.cubicTo(plot.at(0.72, 0.54), plot.at(0.86, 0.68), plot.at(1.02, 0.7));

    // The area closes the curve down to the tile's lower edge. The fade goes from 0.42 opacity at
    // the curve's top height (0.7) to zero at that edge.
    QPainterPath area = curve;
    area.lineTo(tileRect.right(), minY);
    area.lineTo(tileRect.left(), minY);
    area.closeSubpath();
    QLinearGradient fade(QPointF(tileRect.center().x(), plot.at(0, 0.7).y()), QPointF(tileRect.center().x(), minY));
    fade.setColorAt(0, PaintKit::withOpacity(green, 0.42));
    fade.setColorAt(1, PaintKit::withOpacity(green, 0));
    painter.fillPath(area, fade);

    painter.setPen(PaintKit::pen(green, m.curveWidth, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curve);

    if (m.dot) {
        const QPointF c = plot.at(0.5, 0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(deep);
        painter.drawEllipse(c, 0.052 * s, 0.052 * s);
        painter.setBrush(rgbF(1, 1, 1, 0.95));
        painter.drawEllipse(c, 0.03 * s, 0.03 * s);
    }

    // The rim is drawn last so it lies over everything else. With the clip still set, only the
    // inner half of its stroke shows.
    painter.setPen(PaintKit::pen(rgbF(1, 1, 1, 0.1), m.rimWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tile);

    painter.restore();
    painter.restore();
}

QImage image(int side, bool squared) {
    // Sizes outside 1 … 4096 give a null image, and so can a failed allocation (checked below).
    if (side < 1 || side > 4096) return {};
    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    if (icon.isNull()) return icon;
    // The bitmap starts transparent so the corners outside the rounded tile stay clear.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    draw(painter, side, squared);
    return icon;
}

QIcon windowIcon() {
    QIcon icon;
    std::set<int> drawn;
    for (const auto& file : IconLayout::iconsetSizes) {
        // A pixel size that has already been drawn is skipped, so each size gets one pixmap.
        if (!drawn.insert(file.pixels).second) continue;
        icon.addPixmap(QPixmap::fromImage(image(file.pixels, false)));
    }
    return icon;
}

WriteResult dumpIconset(const QString& directory) {
    if (directory.isEmpty()) return WriteResult::failure(QStringLiteral("no icon-set folder given"));
    // The path is made absolute and cleaned so the parent folder that receives the store icon is
    // well defined, even for a relative argument.
    const QString dirPath = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    // The mkpath result is not checked; a folder that cannot be made shows up as write failures
    // from writePng.
    QDir().mkpath(dirPath);
    WriteResult result = WriteResult::success();
    // Only the first failure is kept; later failures leave `result` unchanged.
    auto note = [&](const WriteResult& written) {
        if (!written && result) result = written;
    };
    const QDir dir(dirPath);
    for (const auto& file : IconLayout::iconsetSizes) {
        note(writePng(image(file.pixels, false), dir.filePath(QString::fromLatin1(file.name) + ".png")));
    }
    const QString beside = QFileInfo(dirPath).dir().filePath(QString::fromLatin1(IconLayout::storeIconName));
    note(writePng(image(IconLayout::storeIconPixels, true), beside));
    return result;
}

} // namespace brimwell::IconArt
