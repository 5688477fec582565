/*
 * Paints the week chart onto a QPainter from geometry that the WeekChart logic functions compute.
 * paintChart builds a Canvas holding the painter, model, series, frame and resolved tint, then
 * runs the draw steps in a fixed order, each layer landing on the ones before it. The forecast
 * layout is computed once and shared by drawForecast and drawForecastLabels, which are split so
 * that the labels come after the burned line and the now and reset marks. The three public entry
 * points draw the base layers, the hover layer, or both, inside one save and restore.
 */
#include "RavenmoorApp/Paint/WeekChartPaint.hpp"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include "RavenmoorApp/Logic/WeekChartForecast.hpp"
#include "RavenmoorApp/Logic/WeekChartLayers.hpp"
#include "RavenmoorApp/Paint/DashPaint.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/PaintKit.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Paint/Theme.hpp"

namespace brimwell {
namespace {

using namespace DashPaint;
using PaintKit::pen;
using PaintKit::polyline;
using PaintKit::setDashInPoints;
using PaintKit::toRect;
using PaintKit::withOpacity;

// Dash lengths are in points: {6, 4} on a 1.4 pt pen becomes Qt's pattern of about {4.29, 2.86}
// pen widths.
QPen dashed(const QColor& c, double width, std::vector<double> dash, Qt::PenCapStyle cap = Qt::FlatCap) {
    QPen result = pen(c, width, cap, Qt::MiterJoin);
    setDashInPoints(result, dash);
    return result;
}

// Closes the open polyline back to its first point so it can be filled; an empty line gives an
// empty path.
QPainterPath closed(const WeekChart::Polyline& line) {
    QPainterPath path = polyline(line);
    path.closeSubpath();
    return path;
}

QPainterPath roundedTopPath(const WeekChart::RoundedTop& shape) {
    const QRectF r = toRect(shape.rect);
    QPainterPath path;
    if (shape.isPlain()) {
        path.addRect(r);
        return path;
    }
    // Traces up from the bottom left, across the top and down the right. Only the flagged top
    // corners are rounded, by a quadratic whose control point is the square corner. With radius 3
    // and only topLeft set, the left edge stops 3 below the top and the curve ends 3 to the right.
    const double rr = shape.radius;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), shape.topLeft ? r.top() + rr : r.top());
    if (shape.topLeft) path.quadTo(r.left(), r.top(), r.left() + rr, r.top());
    path.lineTo(shape.topRight ? r.right() - rr : r.right(), r.top());
    if (shape.topRight) path.quadTo(r.right(), r.top(), r.right(), r.top() + rr);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

// Fills with no pen, then strokes the ring on the same box, so the ring is centred on the edge:
// half on the fill, half outside. The painter is left with no brush and the ring pen.
void fillCircle(QPainter& p, QPointF c, double diameter, const QColor& fill, const QColor& ring, double ringWidth) {
    const QRectF box(c.x() - diameter / 2, c.y() - diameter / 2, diameter, diameter);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(box);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(ring, ringWidth));
    p.drawEllipse(box);
}

// Box blur of a premultiplied image, in place, `radius` pixels each way; three passes make
// it close to a Gaussian.
void boxBlur(QImage& image, int radius) {
    // A zero or negative radius leaves the image untouched.
    if (radius <= 0) return;
    const int w = image.width(), h = image.height();
    // Scratch space of four ints per pixel along the longest line, holding alpha, red, green and
    // blue unpacked from QRgb.
    std::vector<int> line(static_cast<std::size_t>(std::max(w, h)) * 4);
    const auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        // Pixels outside the image count as zero, but every sum is still divided by the full
        // window, so the edges fade towards transparent. With radius 2 the window is 5, and pixel
        // 0 averages pixels 0 … 2 over 5.
        const int window = 2 * radius + 1;
        for (int l = 0; l < lines; ++l) {
            // A row in a horizontal pass, a column in a vertical one. The line is copied out first
            // because results are written back in place while the running sum still needs the old
            // values.
            auto pixel = [&](int i) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(l))[i]
                                  : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
            };
            for (int i = 0; i < n; ++i) {
                const QRgb v = pixel(i);
                line[4 * i] = qAlpha(v), line[4 * i + 1] = qRed(v), line[4 * i + 2] = qGreen(v), line[4 * i + 3] = qBlue(v);
            }
            // Primes the sum with the window centred on pixel 0, counting only indices that exist.
            int sum[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i)
                if (i >= 0 && i < n)
                    for (int c = 0; c < 4; ++c) sum[c] += line[4 * i + c];
            for (int i = 0; i < n; ++i) {
                // qRgba takes red, green, blue, alpha; alpha was stored first in each group of
                // four, so sum[0] goes last.
                pixel(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
                // Slides the window one step: drops the pixel leaving on the left and adds the one
                // entering on the right, if they lie inside the line.
                const int out = i - radius, in = i + radius + 1;
                if (out >= 0)
                    for (int c = 0; c < 4; ++c) sum[c] -= line[4 * out + c];
                if (in < n)
                    for (int c = 0; c < 4; ++c) sum[c] += line[4 * in + c];
            }
        }
    };
    // Three rounds of a horizontal then a vertical pass. Averaging premultiplied values keeps each
    // colour in proportion to its alpha.
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

// The likely line's glow: the stroke in the tint at 0.55, blurred by about 5 points, drawn
// under the line. The layer is drawn at half the device's resolution: the glow is soft
// anyway, and it keeps a full redraw cheap.
void paintGlow(QPainter& p, const QPainterPath& stroke, const QPen& linePen, const QColor& glow) {
    // Pads the stroke's bounds by 14 points so the blur has room to spread past the line.
    const QRectF bounds = stroke.boundingRect().adjusted(-14, -14, 14, 14);
    if (bounds.isEmpty()) return;
    const double dpr = p.device() ? std::max(p.device()->devicePixelRatioF(), 1.0) : 1.0;
    // Device pixel ratio times the painter's horizontal world scale, halved, with a floor of 0.25:
    // on a 2× screen with no zoom this gives 1, one layer pixel per point.
    const double scale = std::max(dpr * p.worldTransform().m11() * 0.5, 0.25);
    const QSize size(std::max(1, static_cast<int>(std::ceil(bounds.width() * scale))),
                     std::max(1, static_cast<int>(std::ceil(bounds.height() * scale))));
    // Past 8192 pixels a side the glow is skipped and only the line is drawn.
    if (size.width() > 8192 || size.height() > 8192) return;
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.scale(scale, scale);
        // Maps chart points into the layer: a point is moved by -bounds.topLeft and then scaled,
        // so bounds' top left lands on layer pixel 0, 0.
        lp.translate(-bounds.topLeft());
        // The glow is the dashed stroke's own shadow, so it follows the dashes.
        QPen glowPen = linePen;
        glowPen.setColor(glow);
        lp.setPen(glowPen);
        lp.drawPath(stroke);
    }
    // 5 points halved, in layer pixels, with a minimum of 1: at scale 1 this is lround(2.5) = 3.
    boxBlur(layer, std::max(1, static_cast<int>(std::lround(5 * scale / 2))));
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretches the low-resolution layer back over bounds; the smooth transform keeps the upscale
    // soft.
    p.drawImage(bounds, layer);
    p.restore();
}

// The state every draw step shares during one paintChart call: the painter, the model and its
// series, the frame mapping times and shares to points, the resolved tint, and the chart's size.
// The references live only as long as that call.
struct Canvas {
    QPainter& p;
    const WeekChartModel& m;
    const WeekSeries& s;
    Appearance a;
    WeekChart::Frame f;
    QColor tint;
    QSizeF size;
};

// Full days get a faint wash and a larger, bold label; days cut off by the window get only a
// smaller label in the secondary colour. Each label is centred on its column, 12 points below the
// bottom band.
void drawDayGrid(Canvas& c) {
    const double top = c.f.top.y, bottom = c.f.bottom.bottom();
    const QFont full = systemFont(11, QFont::DemiBold);
    const QFont partial = systemFont(9.5, QFont::Medium);
    for (const auto& col : WeekChart::dayColumns(c.s, c.f, c.m.zone, c.m.shortWeekdays)) {
        if (col.isFullDay) {
            // The width is clamped at zero, so a column whose end does not pass its start paints
            // nothing.
            c.p.fillRect(QRectF(col.xs, top, std::max(col.xe - col.xs, 0.0), bottom - top),
                         withOpacity(primary(c.a), 0.028));
        }
        if (col.hasDivider) {
            c.p.setPen(pen(withOpacity(primary(c.a), 0.14), 1));
            c.p.drawLine(QPointF(col.xs, top), QPointF(col.xs, bottom));
        }
        drawAnchored(c.p, QPointF(col.xs + (col.xe - col.xs) * 0.5, bottom + 12), 0.5, 0, qs(col.label),
                     col.isFullDay ? full : partial, col.isFullDay ? primary(c.a) : secondary(c.a));
    }
}

void drawTopAxis(Canvas& c) {
    const QFont labelFont = HUDType::monoFont(9.5);
    // Limit lines are dashed violet and the others are edge hairlines; each label is right-aligned
    // 8 points left of the plot.
    for (const auto& line : WeekChart::axisLines(c.s, c.f)) {
        c.p.setPen(line.isLimit ? dashed(withOpacity(Palette::violet(c.a), 0.9), 1.4, {6, 4})
                                : pen(Palette::edge(c.a), 1));
        c.p.drawLine(QPointF(c.f.top.x, line.y), QPointF(c.f.top.right(), line.y));
        drawAnchored(c.p, QPointF(c.f.top.x - 8, line.y), 1, 0.5, qs(line.label), labelFont, secondary(c.a));
    }
    // The caption sits 9 points above the 1.0 line (topY(1.0)) and 4 points in from the left.
    const QPointF at(c.f.top.x + 4, c.f.topY(1.0) - 9);
    switch (WeekChart::axisCaption(c.s)) {
    case WeekChart::AxisCaption::weeklyLimit:
        drawAnchored(c.p, at, 0, 0.5, "WEEKLY LIMIT", tracked(HUDType::chakraFont(8.5, QFont::Bold), 0.6),
                     Palette::violet(c.a));
        break;
    case WeekChart::AxisCaption::typicalWeek:
        drawAnchored(c.p, at, 0, 0.5, "A TYPICAL WEEK FOR YOU", tracked(HUDType::chakraFont(8, QFont::Bold), 0.5),
                     secondary(c.a));
        break;
    case WeekChart::AxisCaption::none: break;
    }
}

void drawSessionBars(Canvas& c) {
    const auto& b = c.f.bottom;
    // A baseline at zero; when the cap is known, a dashed line at 1.0 as well, and the side label
    // reads "5h cap" rather than "relative".
    c.p.setPen(pen(withOpacity(primary(c.a), 0.22), 1));
    c.p.drawLine(QPointF(b.x, c.f.botY(0)), QPointF(b.right(), c.f.botY(0)));
    const bool known = WeekChart::capKnown(c.s);
    if (known) {
        c.p.setPen(dashed(withOpacity(primary(c.a), 0.1), 1, {3, 3}));
        c.p.drawLine(QPointF(b.x, c.f.botY(1.0)), QPointF(b.right(), c.f.botY(1.0)));
    }
    drawAnchored(c.p, QPointF(b.x - 8, b.midY()), 1, 0.5, known ? "5h cap" : "relative",
                 HUDType::chakraFont(8, QFont::DemiBold), secondary(c.a));
    for (const auto& shape : WeekChart::sessionBars(c.s, c.f)) {
        c.p.setPen(Qt::NoPen);
        // Each bar is a stack of segments, filled in its model bucket's colour.
        for (const auto& segment : shape.segments) {
            c.p.setBrush(chartBucketColor(segment.bucket, c.a));
            c.p.drawPath(roundedTopPath(segment.shape));
        }
        // restOfBlock adds a dashed rounded outline with no fill.
        if (shape.restOfBlock) {
            c.p.setBrush(Qt::NoBrush);
            c.p.setPen(dashed(withOpacity(primary(c.a), 0.4), 1.1, {3, 2.5}));
            c.p.drawPath(PaintKit::continuousRoundedRect(toRect(*shape.restOfBlock), 2));
        }
    }
    c.p.setBrush(Qt::NoBrush);
}

// The plates behind the chart's labels. What little of the cone, the over region and the
// likely line shows through them leaves them lighter than the window ground under its glows
// in the light scheme and darker in the dark, so a text that reads there reads on them.
constexpr double plateOpacity = 0.88;

// A tick at the plot's right edge marks each readout's true y, and a leader joins the tick to the
// label when the readout has one. The landing readout takes the tint and bold weight; every label
// colour goes through readable to hold 4.5:1.
void drawReadouts(Canvas& c, const std::vector<WeekChart::Readout>& readouts) {
    const double x = c.f.top.right();
    for (const auto& r : readouts) {
        const bool landing = r.role == WeekChart::Readout::Role::landing;
        const QColor color = landing ? c.tint : primary(c.a);
        c.p.setPen(pen(color, 2.4));
        c.p.drawLine(QPointF(x - 2, r.trueY), QPointF(x + 6, r.trueY));
        if (r.hasLeader) {
            c.p.setPen(pen(withOpacity(color, 0.5), 1));
            c.p.drawLine(QPointF(x + 6, r.trueY), QPointF(x + 9, r.labelY));
        }
        drawAnchored(c.p, QPointF(r.textX, r.labelY), 0, 0.5, qs(r.text),
                     monoSystemFont(10, landing ? QFont::Bold : QFont::DemiBold), Palette::readable(color, c.a));
    }
}

void drawForecast(Canvas& c, const WeekChart::ForecastLayout& l) {
    // The baseline is drawn even when there is no forecast.
    if (l.baseline) {
        c.p.setPen(dashed(Palette::faint(c.a), 1.5, {4, 3}));
        c.p.drawPath(polyline(*l.baseline));
    }
    if (!l.hasForecast) return;

    // The cone fades horizontally, from 0.3 of the tint at now to 0.04 at its end.
    QLinearGradient cone(QPointF(l.nowX, 0), QPointF(l.endX, 0));
    cone.setColorAt(0, withOpacity(c.tint, 0.3));
    cone.setColorAt(1, withOpacity(c.tint, 0.04));
    c.p.fillPath(closed(l.cone), cone);

    if (l.overRegion) {
        // The gradient runs from the landing y at 0.34 to the limit y at 0.1.
        QLinearGradient g(QPointF(0, l.landingY), QPointF(0, l.limitY));
        g.setColorAt(0, withOpacity(c.tint, 0.34));
        g.setColorAt(1, withOpacity(c.tint, 0.1));
        c.p.fillPath(closed(*l.overRegion), g);
    }
    if (l.unspentRegion) {
        const QPainterPath region = closed(*l.unspentRegion);
        // The unspent gradient runs the other way, from the limit y to the landing y, in violet,
        // and gets a dashed outline too.
        QLinearGradient g(QPointF(0, l.limitY), QPointF(0, l.landingY));
        g.setColorAt(0, withOpacity(Palette::violet(c.a), 0.18));
        g.setColorAt(1, withOpacity(Palette::violet(c.a), 0.04));
        c.p.fillPath(region, g);
        c.p.setPen(dashed(withOpacity(Palette::violet(c.a), 0.3), 1, {3, 3}));
        c.p.drawPath(region);
    }

    const QPainterPath likely = polyline(l.likely);
    QPen likelyPen = dashed(c.tint, 2.2, {6, 4.5}, Qt::RoundCap);
    // The glow is painted before the line, so it lies beneath it.
    paintGlow(c.p, likely, likelyPen, withOpacity(c.tint, 0.55));
    c.p.setPen(likelyPen);
    c.p.drawPath(likely);

    if (l.ghost) {
        c.p.setPen(dashed(withOpacity(Palette::ink(c.a), 0.75), 1.8, {1.5, 3.5}, Qt::RoundCap));
        c.p.drawPath(polyline(*l.ghost));
    }
    if (l.runOut) fillCircle(c.p, qp(l.runOut->dot), 9, c.tint, Palette::bg(c.a), 2);
    drawReadouts(c, l.readouts);
}

// A label's text on its plate, `box` being the text's own box.
void drawOnPlate(Canvas& c, const Box& box, const QString& text, const QFont& font, const QColor& color) {
    const double air = WeekChart::labelAir;
    // Pads the text box by labelAir each side and 2.5 above and below, fills a rounded plate of
    // the ground colour at plateOpacity, then centres the text on the box.
    const QRectF plate = toRect(box).adjusted(-air, -2.5, air, 2.5);
    c.p.fillPath(PaintKit::continuousRoundedRect(plate, 4), withOpacity(Palette::bg(c.a), plateOpacity));
    drawAnchored(c.p, QPointF(box.midX(), box.midY()), 0.5, 0.5, text, font, color);
}

// The forecast's words come last, after every line the chart draws (the ghost, the
// burned-so-far line, now and reset): a line struck through "runs out Wed 2:51 AM" reads as
// striking it out. Each stands on a plate that hides what passes beneath; where they are
// placed keeps the lines that matter clear of them.
void drawForecastLabels(Canvas& c, const WeekChart::ForecastLayout& l) {
    if (!l.hasForecast) return;
    // placeOverLabel may find no place for the label, in which case it is not drawn.
    if (l.overLabel) {
        const QFont font = HUDType::chakraFont(10.5, QFont::Bold);
        const QString text = qs(l.overLabel->text);
        const QSizeF size = textSize(text, font);
        // On the over region, the cone and the line's glow the tint would not read.
        if (const auto box = WeekChart::placeOverLabel(l, c.f.top, size.width(), size.height()))
            drawOnPlate(c, *box, text, font, Palette::readable(c.tint, c.a));
    }
    if (l.unspentLabel) {
        const QFont font = HUDType::chakraFont(11.5, QFont::Bold);
        const QString text = qs(l.unspentLabel->text);
        const QSizeF size = textSize(text, font);
        drawOnPlate(c, WeekChart::placeUnspentLabel(l, c.f.top, size.width(), size.height()), text, font,
                    Palette::readable(Palette::violet(c.a), c.a));
    }
    if (l.runOut) {
        const QFont font = HUDType::chakraFont(10, QFont::Bold);
        const QString text = qs(l.runOut->text);
        const QSizeF size = textSize(text, font);
        // The measured text is capped at 400 × 40 before the plate is placed; the text is
        // right-aligned 7 points inside the plate.
        const double w = std::min(size.width(), 400.0), h = std::min(size.height(), 40.0);
        const Box plate = WeekChart::runOutPlate(*l.runOut, l.nowX, c.f.top.right(), w, h);
        c.p.fillPath(PaintKit::continuousRoundedRect(toRect(plate), 4), withOpacity(Palette::bg(c.a), plateOpacity));
        drawAnchored(c.p, QPointF(plate.right() - 7, plate.midY()), 1, 0.5, text, font,
                     Palette::readable(c.tint, c.a));
    }
}

void drawBurned(Canvas& c) {
    // Without actual points there is neither line nor dot.
    if (c.s.actual.empty()) return;
    const auto line = WeekChart::linePath(c.s.actual, c.f);
    QPainterPath area = polyline(line);
    // Closes the area from the line's end straight down to the plot bottom at now, then back along
    // the bottom to the window start, filling under the burned line.
    area.lineTo(c.f.px(c.s.now), c.f.top.bottom());
    area.lineTo(c.f.px(c.s.windowStart), c.f.top.bottom());
    area.closeSubpath();
    c.p.fillPath(area, withOpacity(primary(c.a), 0.06));
    c.p.setPen(pen(primary(c.a), 2.6, Qt::RoundCap, Qt::RoundJoin));
    c.p.drawPath(polyline(line));
    // The dot sits at now and the share used now, ringed in the ground colour.
    fillCircle(c.p, QPointF(c.f.px(c.s.now), c.f.topY(c.s.usedNow)), 8, primary(c.a), Palette::bg(c.a), 2);
}

void drawNowAndReset(Canvas& c) {
    const auto marks = WeekChart::nowAndReset(c.s, c.f);
    const double top = c.f.top.y, bottom = c.f.bottom.bottom();
    c.p.setPen(pen(withOpacity(primary(c.a), 0.5), 1.2));
    c.p.drawLine(QPointF(marks.nowX, top), QPointF(marks.nowX, bottom));
    // The NOW label's box is kept so that the reset labels can be tested against it.
    const QRectF nowBox = drawAnchored(c.p, QPointF(marks.nowX, top - 2), 0.5, 1, "NOW",
                                       tracked(HUDType::chakraFont(8.5, QFont::Bold), 0.6), primary(c.a));
    // An estimated window draws its bounds dashed and fainter, and its label in warn rather than
    // primary.
    const QPen boundary = marks.estimated ? dashed(withOpacity(primary(c.a), 0.35), 2, {3, 3})
                                          : pen(withOpacity(primary(c.a), 0.8), 2);
    c.p.setPen(boundary);
    for (double x : {marks.startX, marks.endX}) c.p.drawLine(QPointF(x, top - 3), QPointF(x, bottom + 4));
    const QFont font = tracked(HUDType::chakraFont(8, QFont::Bold), 0.5);
    const QColor color = Palette::readable(marks.estimated ? Palette::warn(c.a) : primary(c.a), c.a);
    // A week known only from its logs is estimated to end now, so its end label would stand
    // on "NOW"; the boundary label gives way, as the line beneath already marks the spot.
    const QString label = qs(marks.resetLabel);
    const QSizeF labelSize = textSize(label, font);
    // Builds the box drawAnchored would use (anchored at ax horizontally, bottom at `at`) and
    // draws the label only if that box, widened by 2 each side, misses NOW's box.
    const auto drawClearOfNow = [&](QPointF at, double ax) {
        const QRectF box(at.x() - ax * labelSize.width(), at.y() - labelSize.height(), labelSize.width(),
                         labelSize.height());
        if (!box.adjusted(-2, 0, 2, 0).intersects(nowBox)) drawAnchored(c.p, at, ax, 1, label, font, color);
    };
    // The start label stands right of the start line and the end label left of the end line, both
    // with the same text.
    drawClearOfNow(QPointF(marks.startX + 4, top - 2), 0);
    drawClearOfNow(QPointF(marks.endX - 4, top - 2), 1);
}

void drawHover(Canvas& c) {
    if (!c.m.hover) return;
    // No hover, or nothing under it: no highlight.
    const auto target = WeekChart::target(c.s, *c.m.hover, c.size.width(), c.size.height(), c.m.padding);
    if (!target) return;
    if (target->kind == WeekChart::HoverTarget::Kind::session) {
        const auto& bar = target->session;
        // The bar is cut at the window's end, kept at least 2 points wide and outset by 1 before
        // its rounded outline is drawn.
        const double x0 = c.f.px(bar.start), x1 = c.f.px(std::min(bar.end, c.s.windowEnd));
        const QRectF r = QRectF(x0, c.f.bottom.y, std::max(x1 - x0, 2.0), c.f.bottom.height).adjusted(-1, -1, 1, 1);
        c.p.setBrush(Qt::NoBrush);
        c.p.setPen(pen(withOpacity(primary(c.a), 0.55), 1.2));
        c.p.drawPath(PaintKit::continuousRoundedRect(r, 4));
        return;
    }
    // Any other target gets a dashed vertical line, plus a dot when valueOnCurve gives a value:
    // tint on the forecast, primary on the actual line.
    const double x = c.f.px(target->at);
    c.p.setPen(dashed(withOpacity(primary(c.a), 0.28), 1, {2, 2}));
    c.p.drawLine(QPointF(x, c.f.top.y), QPointF(x, c.f.top.bottom()));
    if (const auto v = WeekChart::valueOnCurve(c.s, target->at))
        fillCircle(c.p, QPointF(x, c.f.topY(v->used)), 7, v->isForecast ? c.tint : primary(c.a), Palette::bg(c.a), 1.5);
}

// base is everything but the hover, hover is only the hover, all is both.
enum class Layers { base, hover, all };

void paintChart(QPainter& p, const QRectF& rect, const WeekChartModel& m, Appearance a, Layers layers) {
    // Without a window nothing is drawn and the painter is not touched.
    if (!WeekChart::hasWindow(m.series)) return;
    p.save();
    // All frame coordinates are relative to rect; the save and restore undo this translation and
    // the render hints.
    p.translate(rect.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    Canvas c{p, m, m.series, a, WeekChart::frame(m.series, rect.width(), rect.height(), m.padding),
             DashPaint::tint(m.tint, a), rect.size()};
    if (layers != Layers::hover) {
        drawDayGrid(c);
        drawTopAxis(c);
        drawSessionBars(c);
        // The forecast layout is computed once and drawn in two parts: its lines here, its labels
        // after the burned line and the now and reset marks.
        const auto forecast = WeekChart::forecastLayout(c.s, c.f, c.m.whatIfFactor, c.m.zone);
        drawForecast(c, forecast);
        drawBurned(c);
        drawNowAndReset(c);
        drawForecastLabels(c, forecast);
    }
    if (layers != Layers::base) drawHover(c);
    p.restore();
}

} // namespace

// Index 0 is Sunday, then Monday through Saturday; Qt numbers Sunday 7, so d == 0 maps to 7.
std::array<std::string, 7> WeekChartModel::defaultShortWeekdays() {
    std::array<std::string, 7> names;
    const QLocale locale = QLocale::system();
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt counts Monday 1 ... Sunday 7
        names[static_cast<std::size_t>(d)] = locale.dayName(qtDay, QLocale::ShortFormat).toStdString();
    }
    return names;
}

// The three entry points differ only in the layers they pass.
void paintWeekChart(QPainter& p, const QRectF& rect, const WeekChartModel& model, Appearance a) {
    paintChart(p, rect, model, a, Layers::all);
}

void paintWeekChartBase(QPainter& p, const QRectF& rect, const WeekChartModel& model, Appearance a) {
    paintChart(p, rect, model, a, Layers::base);
}

void paintWeekChartHover(QPainter& p, const QRectF& rect, const WeekChartModel& model, Appearance a) {
    paintChart(p, rect, model, a, Layers::hover);
}

} // namespace brimwell
