/*
 * Paints the dashboard's secondary views: the stat tile row, the chart legend, the warning chip,
 * the models view with its mix card, the tab glyphs and the scrolling usage calendar. Each view
 * pairs a height or size function with a painter, and the pair shares its constants or layout
 * code, so a caller can size a rectangle first and then paint into it. mixCard handles both in one
 * function: with no painter it only measures, and with a painter it also draws. paintModelsView
 * calls it twice, first to measure the card so the panel background goes underneath, then to draw
 * the rows, and it adds the border last. Each painter saves and restores the QPainter state.
 */
#include "RavenmoorApp/Paint/DashboardPaint.hpp"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "RavenmoorApp/Logic/ModelsMix.hpp"
#include "RavenmoorApp/Logic/SessionDetail.hpp"
#include "RavenmoorApp/Paint/DashPaint.hpp"
#include "RavenmoorApp/Paint/Glyphs.hpp"
#include "RavenmoorApp/Paint/HUDSurface.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/PaintKit.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Paint/Theme.hpp"

namespace brimwell {
namespace {

using namespace DashPaint;
using PaintKit::withOpacity;

// A tile with a standing uses the larger bold value font; a plain tile uses a smaller one.
QFont valueFont(bool standing) {
    return standing ? HUDType::chakraFont(21, QFont::Bold) : HUDType::chakraFont(17, QFont::DemiBold);
}
QFont unitFont(bool standing) {
    return standing ? HUDType::chakraFont(13, QFont::DemiBold) : HUDType::chakraFont(11.5, QFont::DemiBold);
}
QFont tileLabelFont() { return HUDType::chakraFont(10, QFont::Medium); }

// n tiles share the width with 9-point gaps between them. For example, 3 tiles in 300 points are
// each (300 − 18) / 3 = 94 wide; no tiles give 0.
double tileWidth(std::size_t n, double width) {
    return n == 0 ? 0 : (width - 9.0 * static_cast<double>(n - 1)) / static_cast<double>(n);
}

} // namespace

namespace {

// A tile's own height: its value row, 2 points, and its label (at least 24 high), padded 9
// above and below. Tiles are as tall as their content, so a row holds tiles of two heights.
double tileHeight(const StatTile& t, double innerWidth) {
    const bool standing = t.standing.has_value();
    const double valueHeight = std::max(textSize(qs(t.value), valueFont(standing)).height(),
                                        t.unit.empty() ? 0.0 : textSize(qs(t.unit), unitFont(standing)).height());
    // The label wraps to at most two lines and takes at least 24 points even when it is shorter.
    const double label = std::max(24.0, wrappedHeight(innerWidth, qs(t.label), tileLabelFont(), 2));
    // For example, a 25-point value row and a 24-point label give 25 + 2 + 24 + 18 = 69.
    return valueHeight + 2 + label + 18;
}

} // namespace

// The row is as tall as its tallest tile. The inner width is the tile width less 12 points of
// padding on each side, the same width paintStatTiles wraps the labels in.
double statTilesHeight(const std::vector<StatTile>& tiles, double width) {
    const double w = tileWidth(tiles.size(), width) - 24;
    double tallest = 0;
    for (const auto& t : tiles) tallest = std::max(tallest, tileHeight(t, w));
    return tallest;
}

void paintStatTiles(QPainter& p, const QRectF& rect, const std::vector<StatTile>& tiles, Appearance a,
                    DisplayFlags flags) {
    if (tiles.empty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double w = tileWidth(tiles.size(), rect.width());
    double x = rect.x();
    for (const auto& t : tiles) {
        // The row centres its tiles vertically.
        const double h = tileHeight(t, w - 24);
        const QRectF box(x, rect.center().y() - h / 2, w, h);
        // Only tiles with a standing get a tinted panel.
        const std::optional<QColor> tint =
            t.standing ? std::optional<QColor>(DashPaint::tint(*t.standing, a)) : std::nullopt;
        paintHudPanel(p, box, tint, 9, a, flags);
        const bool standing = t.standing.has_value();
        const QFont vf = valueFont(standing), uf = unitFont(standing);
        const QFontMetricsF vm(vf), um(uf);
        const double rowHeight = std::max(vm.height(), t.unit.empty() ? 0.0 : um.height());
        // Value and unit share the first baseline.
        const double baseline = box.y() + 9 + std::max(vm.ascent(), t.unit.empty() ? 0.0 : um.ascent());
        p.setFont(vf);
        p.setPen(standing ? primary(a) : secondary(a));
        p.drawText(QPointF(box.x() + 12, baseline), qs(t.value));
        if (!t.unit.empty()) {
            p.setFont(uf);
            p.setPen(secondary(a));
            // The unit starts 1 point after the value's advance.
            p.drawText(QPointF(box.x() + 12 + vm.horizontalAdvance(qs(t.value)) + 1, baseline), qs(t.unit));
        }
        // The label starts below the value row and the 2-point gap, which is the same stack
        // tileHeight measures.
        const double labelTop = box.y() + 9 + rowHeight + 2;
        drawWrapped(p, QPointF(box.x() + 12, labelTop), w - 24, qs(t.label), tileLabelFont(), secondary(a), 2);
        // Moves on by the tile width plus the 9-point gap that tileWidth subtracted.
        x += w + 9;
    }
    p.restore();
}

// The legend row is as tall as its text ("Mg" covers both ascent and descent) and at least 12
// points, enough for the 11-point rule and the 10-point swatches.
double legendHeight() { return std::max(12.0, textSize("Mg", HUDType::chakraFont(10.5, QFont::Normal)).height()); }

void paintLegend(QPainter& p, const QRectF& rect, const std::vector<Dashboard::LegendLine>& lines,
                 const std::vector<ChartBucket>& buckets, Dashboard::Tint tint, Appearance a) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = HUDType::chakraFont(10.5, QFont::Normal);
    const double mid = rect.center().y();
    double x = rect.x();
    for (const auto& line : lines) {
        // Each line's colour comes from its legend colour: primary, secondary, or otherwise the
        // week's tint.
        const QColor color = line.colour == Dashboard::LegendColour::primary     ? primary(a)
                             : line.colour == Dashboard::LegendColour::secondary ? secondary(a)
                                                                                  : DashPaint::tint(tint, a);
        QPen pen = PaintKit::pen(color, 3, Qt::RoundCap);
        if (line.dash == Dashboard::LegendDash::dashed) PaintKit::setDashInPoints(pen, {5, 3});
        if (line.dash == Dashboard::LegendDash::dotted) PaintKit::setDashInPoints(pen, {1.5, 2.5});
        p.setPen(pen);
        p.drawLine(QPointF(x, mid), QPointF(x + 15, mid));
        // Each entry is a 15-point line sample with its label 5 points after it, and the next
        // entry starts 14 points past the label box that drawAnchored returns.
        x = drawAnchored(p, QPointF(x + 20, mid), 0, 0.5, qs(line.label), font, secondary(a)).right() + 14;
    }
    // The rule parts the lines from the model swatches; without swatches it would part nothing.
    if (!buckets.empty()) p.fillRect(QRectF(x, mid - 5.5, 1, 11), Palette::hairline(a));
    // This step of 15 is applied whether or not the rule was drawn.
    x += 15;
    for (ChartBucket b : buckets) {
        p.fillPath(roundedRect(QRectF(x, mid - 5, 10, 10), 2), chartBucketColor(b, a));
        x = drawAnchored(p, QPointF(x + 15, mid), 0, 0.5, qs(SessionDetail::bucketName(b)), font, secondary(a)).right() + 14;
    }
    p.restore();
}

// The width is the text plus a 6-point dot, a 5-point gap and 9 points of padding at each end; the
// height is the text plus 4 points above and below.
QSizeF chipSize(const std::string& text) {
    const QSizeF t = textSize(qs(text), HUDType::chakraFont(11, QFont::DemiBold));
    return {t.width() + 6 + 5 + 18, t.height() + 8};
}

void paintChip(QPainter& p, QPointF origin, const std::string& text, Appearance a) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = chipSize(text);
    const QRectF box(origin, size);
    const QColor warn = Palette::warn(a);
    // A 16% wash of the warn colour sits behind the dot and the text.
    p.fillPath(roundedRect(box, 3), withOpacity(warn, 0.16));
    p.setPen(Qt::NoPen);
    p.setBrush(warn);
    p.drawEllipse(QRectF(box.x() + 9, box.center().y() - 3, 6, 6));
    drawAnchored(p, QPointF(box.x() + 9 + 6 + 5, box.center().y()), 0, 0.5, qs(text),
                 HUDType::chakraFont(11, QFont::DemiBold), Palette::readableOnWash(warn, warn, 0.16, a));
    p.restore();
}

namespace {

// The models view's outer margin and its card's inner padding.
constexpr double modelsPad = 20, cardPad = 16;

// The mix card's rows, drawn when a painter is given; returns the card's height.
double mixCard(QPainter* p, const QRectF& card, const ModelBreakdown& models, Appearance a) {
    const auto rows = ModelsMix::rows(models);
    const double x = card.x() + cardPad, w = card.width() - 2 * cardPad;
    double y = card.y() + cardPad;
    if (p) {
        double sx = x;
        // Segments sit side by side in a 14-point bar with 1.5-point gaps, using the widths
        // segmentWidths gives for the inner width.
        const auto widths = ModelsMix::segmentWidths(rows, w);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            p->fillPath(roundedRect(QRectF(sx, y, widths[i], 14), 3), chartBucketColor(rows[i].bucket, a));
            sx += widths[i] + 1.5;
        }
    }
    // The bar and the 14 points below it are counted in both passes, so the measured and painted
    // heights agree.
    y += 14 + 14;
    const QFont nameFont = HUDType::chakraFont(13, QFont::Medium);
    const QFont pctFont = HUDType::chakraFont(15, QFont::DemiBold);
    // A row fits the taller of the name and percentage fonts and is at least as tall as the
    // 11-point swatch, with 9 points above and below.
    const double rowHeight = std::max({11.0, textSize("Mg", nameFont).height(), textSize("0%", pctFont).height()}) + 18;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A 1-point hairline goes between rows, but not before the first.
        if (i > 0) {
            if (p) p->fillRect(QRectF(x, y, w, 1), Palette::hairline(a));
            y += 1;
        }
        if (p) {
            const double mid = y + rowHeight / 2;
            p->fillPath(roundedRect(QRectF(x, mid - 5.5, 11, 11), 3), chartBucketColor(rows[i].bucket, a));
            drawAnchored(*p, QPointF(x + 21, mid), 0, 0.5, qs(rows[i].name), nameFont, primary(a));
            drawAnchored(*p, QPointF(x + w, mid), 1, 0.5, qs(rows[i].percent), pctFont, primary(a));
        }
        y += rowHeight;
    }
    // When there is a shared-cap note, it wraps under the rows after a 14-point gap. The painting
    // pass adds drawWrapped's height and the measuring pass adds wrappedHeight's, which agree.
    if (const auto note = ModelsMix::sharedCapNote(models)) {
        y += 14;
        const QFont font = HUDType::chakraFont(11, QFont::Normal);
        y += p ? drawWrapped(*p, QPointF(x, y), w, qs(*note), font, secondary(a)) : wrappedHeight(w, qs(*note), font);
    }
    return y + cardPad - card.y();
}

} // namespace

// Stacks the same parts as paintModelsView: padding, the title, a 16-point gap, then either the
// empty line's height or the card's height from mixCard with no painter. The card's x and the
// appearance don't affect that height.
double modelsViewHeight(const ModelBreakdown& models, double width) {
    const double title = textSize("This week", HUDType::chakraFont(15, QFont::DemiBold)).height();
    double body;
    // Written as !(total > 0), so a NaN total is also treated as empty.
    if (!(models.total() > 0)) body = textSize("M", HUDType::chakraFont(12, QFont::Normal)).height();
    else body = mixCard(nullptr, QRectF(modelsPad, 0, width - 2 * modelsPad, 0), models, Appearance::dark);
    return modelsPad + title + 16 + body + modelsPad;
}

void paintModelsView(QPainter& p, const QRectF& rect, const ModelBreakdown& models, Appearance a, DisplayFlags flags) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = HUDType::chakraFont(15, QFont::DemiBold);
    const double x = rect.x() + modelsPad;
    const double titleBottom =
        drawAnchored(p, QPointF(x, rect.y() + modelsPad), 0, 0, "This week", titleFont, primary(a)).bottom();
    const double top = titleBottom + 16;
    if (!(models.total() > 0)) {
        drawAnchored(p, QPointF(x, top), 0, 0, ModelsMix::emptyText, HUDType::chakraFont(12, QFont::Normal),
                     secondary(a));
    } else {
        const double w = rect.width() - 2 * modelsPad;
        // The card is measured first so its panel background can be drawn underneath, then the
        // rows are painted, then the border goes over them.
        const double h = mixCard(nullptr, QRectF(x, top, w, 0), models, a);
        const QRectF card(x, top, w, h);
        paintHudPanelBackground(p, card, std::nullopt, 14, a, flags);
        mixCard(&p, card, models, a);
        paintHudPanelBorder(p, card, std::nullopt, 14, a, flags);
    }
    p.restore();
}

void paintTabGlyph(QPainter& p, const QRectF& rect, TabGlyph glyph, const QColor& color) {
    if (glyph == TabGlyph::week) {
        paintGlyph(p, rect, Glyph::chart, color);
        return;
    }
    // The glyph is drawn in the largest square centred in rect, with a stroke of 1/12 of its side
    // (at least 1 point), inset by that stroke.
    const double side = std::min(rect.width(), rect.height());
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const double line = std::max(1.0, side / 12);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(PaintKit::pen(color, line, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF inner = box.adjusted(line, line, -line, -line);
    if (glyph == TabGlyph::models) {
        // A disc with one slice pulled out.
        p.drawArc(inner, 90 * 16, 270 * 16);
        const QPointF c = inner.center();
        p.drawLine(c, QPointF(c.x(), inner.top()));
        p.drawLine(c, QPointF(inner.right(), c.y()));
        // The pulled-out slice is the same circle moved 8% of the side up and to the right, with
        // its top-right quarter filled.
        const QRectF slice = inner.translated(side * 0.08, -side * 0.08);
        QPainterPath wedge;
        wedge.moveTo(slice.center());
        wedge.arcTo(slice, 0, 90);
        wedge.closeSubpath();
        p.fillPath(wedge, color);
    } else {
        // A page with two rings on top and a row of days.
        const QRectF page = inner.adjusted(0, side * 0.12, 0, 0);
        p.drawRoundedRect(page, side * 0.12, side * 0.12);
        p.drawLine(QPointF(page.left(), page.top() + side * 0.22), QPointF(page.right(), page.top() + side * 0.22));
        // Two rings at 30% and 70% across, each running from above the page to 8% of the side into
        // it.
        for (double fx : {0.3, 0.7}) {
            const double x = page.left() + page.width() * fx;
            p.drawLine(QPointF(x, inner.top()), QPointF(x, page.top() + side * 0.08));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // Three dots at 25%, 50% and 75% across, 62% of the way down the page, each with a radius
        // equal to the stroke width.
        for (int i = 0; i < 3; ++i) {
            const double x = page.left() + page.width() * (0.25 + 0.25 * i);
            p.drawEllipse(QPointF(x, page.top() + page.height() * 0.62), line, line);
        }
    }
    p.restore();
}

// Level 0 is a faint secondary wash, levels 1 to 3 are the opus colour at rising opacity, and
// level 4 is the full colour. Any other level is transparent, and paintCalendarView skips those
// cells.
QColor calendarLevelColor(int level, Appearance a) {
    const QColor base = chartBucketColor(ChartBucket::opus, a);
    switch (level) {
    case 0: return withOpacity(secondary(a), 0.14);
    case 1: return withOpacity(base, 0.36);
    case 2: return withOpacity(base, 0.58);
    case 3: return withOpacity(base, 0.79);
    case 4: return base;
    default: break;
    }
    return Qt::transparent;
}

namespace {

// The calendar view's outer margin and its panel's inner padding.
constexpr double calPad = 18, calPanelPad = 16;

double calTitleHeight() { return textSize("Your rhythm over time", HUDType::chakraFont(15, QFont::DemiBold)).height(); }
// The desktop's smallest caption style: 10 points, medium.
QFont captionFont() { return systemFont(10, QFont::Medium); }

} // namespace

// The grid area sits below the title, a 14-point gap and the panel padding, and is inset by both
// pads on the sides. Its height holds 7 day rows, 6 gaps and 4 more points; for example, a cell of
// 11 and a gap of 3 give 77 + 18 + 4 = 99.
QRectF calendarGridViewport(const QRectF& rect, const CalendarMetrics& m) {
    const double top = rect.y() + calPad + calTitleHeight() + 14 + calPanelPad;
    return {rect.x() + calPad + calPanelPad, top, std::max(0.0, rect.width() - 2 * (calPad + calPanelPad)),
            7 * m.cell + 6 * m.gap + 4};
}

QRectF calendarGridViewport(const QRectF& rect, const CalendarGrid& grid, const CalendarMetrics& m) {
    QRectF viewport = calendarGridViewport(rect, m);
    // With no weeks the grid collapses to 4 points, so the panel shrinks and the legend moves up
    // under the title.
    if (grid.weeks() == 0) viewport.setHeight(4);
    return viewport;
}

// Sized for a full grid: the same pads, rows, gaps and legend line that paintCalendarView stacks.
double calendarViewHeight(const CalendarMetrics& m) {
    return calPad + calTitleHeight() + 14 + calPanelPad + 7 * m.cell + 6 * m.gap + 4 + 14 +
           std::max(11.0, textSize("Less", captionFont()).height()) + calPanelPad + calPad;
}

void paintCalendarView(QPainter& p, const QRectF& rect, const CalendarGrid& grid, double scrollX, Appearance a,
                       const CalendarMetrics& m, DisplayFlags flags) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    drawAnchored(p, QPointF(rect.x() + calPad, rect.y() + calPad), 0, 0, "Your rhythm over time",
                 HUDType::chakraFont(15, QFont::DemiBold), primary(a));
    const QRectF viewport = calendarGridViewport(rect, grid, m);
    const double legendH = std::max(11.0, textSize("Less", captionFont()).height());
    // The panel reaches from one panel padding above the grid to one panel padding below the
    // legend.
    const QRectF panel(rect.x() + calPad, viewport.y() - calPanelPad, rect.width() - 2 * calPad,
                       calPanelPad + viewport.height() + 14 + legendH + calPanelPad);
    paintHudPanelBackground(p, panel, std::nullopt, 14, a, flags);

    p.save();
    // Clipping keeps columns that are scrolled partly out from spilling past the grid.
    p.setClipRect(viewport);
    const double pitch = m.cell + m.gap;
    // Only the columns visibleColumns reports are drawn, and the loop treats the range as
    // half-open.
    const auto [first, last] = grid.visibleColumns(scrollX, scrollX + viewport.width(), m.cell, m.gap);
    p.setPen(Qt::NoPen);
    for (std::int64_t w = first; w < last; ++w) {
        const auto levels = grid.column(w);
        // Column w sits w pitches from the grid's left edge, less the scroll offset; for example,
        // a pitch of 14, w of 10 and scrollX of 100 put it at viewport.x + 40.
        const double x = viewport.x() + static_cast<double>(w) * pitch - scrollX;
        for (int d = 0; d < 7; ++d) {
            const QColor color = calendarLevelColor(levels[static_cast<std::size_t>(d)], a);
            if (color.alpha() == 0) continue;
            // The rows start 2 points below the top, which is half of the 4 extra points in the
            // viewport's height.
            p.fillPath(roundedRect(QRectF(x, viewport.y() + 2 + d * pitch, m.cell, m.cell), 2.5), color);
        }
    }
    p.restore();

    // Legend: Less, five swatches, More.
    const double ly = viewport.bottom() + 14 + legendH / 2;
    double x = viewport.x();
    x = drawAnchored(p, QPointF(x, ly), 0, 0.5, "Less", captionFont(), secondary(a)).right() + 5;
    // Five 11-point swatches, 5 points apart, for levels 0 to 4 in order.
    for (int level = 0; level <= 4; ++level) {
        p.fillPath(roundedRect(QRectF(x, ly - 5.5, 11, 11), 2.5), calendarLevelColor(level, a));
        x += 11 + 5;
    }
    drawAnchored(p, QPointF(x, ly), 0, 0.5, "More", captionFont(), secondary(a));
    // The border is drawn last, over the grid and the legend.
    paintHudPanelBorder(p, panel, std::nullopt, 14, a, flags);
    p.restore();
}

} // namespace brimwell
