/*
 * Measures and paints the week chart's hover card. The card holds a title with an optional running
 * badge, a subtitle, a divider, label-value rows, an optional wrapped footnote and an optional
 * model-mix list with colour swatches. chartTooltipSize runs the layout with no painter to get the
 * height at the fixed tooltip width. paintChartTooltip draws the shadow and the background, runs
 * the same layout with a painter, and then strokes the outline on top. In the layout the
 * appearance only picks colours and never fonts, so sizing in the dark appearance gives the same
 * height as painting in either one.
 */
#include <algorithm>

#include <QPainter>

#include "RavenmoorApp/Logic/WeekChartFrame.hpp"
#include "RavenmoorApp/Paint/DashPaint.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/PaintKit.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Paint/Theme.hpp"
#include "RavenmoorApp/Paint/WeekChartPaint.hpp"

namespace brimwell {
namespace {

using namespace DashPaint;
using PaintKit::withOpacity;

// The card's inner padding, and the vertical gap between consecutive blocks.
constexpr double padX = 10, padY = 8, spacing = 5;

// Walks the card's rows top to bottom, drawing them when a painter is given, and returns
// the card's height; measuring and drawing share one layout so they cannot disagree.
double layoutCard(const ChartTooltip::Content& c, QPainter* p, QPointF origin, Appearance a) {
    const double width = WeekChart::tooltipWidth - 2 * padX;
    const double x = origin.x() + padX;
    double y = origin.y() + padY;
    bool first = true;
    // Reserves a block of `height` and returns its top. The spacing goes only between blocks, so
    // the first block starts right at padY.
    const auto next = [&](double height) {
        if (!first) y += spacing;
        first = false;
        const double top = y;
        y += height;
        return top;
    };
    // A 3-point block with its 1-point hairline in the middle row.
    const auto divider = [&]() {
        const double top = next(3);
        if (p) p->fillRect(QRectF(x, top + 1, width, 1), Palette::hairline(a));
    };
    const auto row = [&](const ChartTooltip::Row& r) {
        const QFont labelFont = HUDType::chakraFont(10, QFont::Normal);
        const QFont valueFont = r.bold ? HUDType::chakraFont(11.5, QFont::Bold) : HUDType::chakraFont(10.5, QFont::Medium);
        // The row is as tall as the taller of its two fonts, so the label and the value centre on
        // the same line.
        const double h = std::max(textSize(qs(r.label), labelFont).height(), textSize(qs(r.value), valueFont).height());
        const double top = next(h);
        // When measuring, the work stops here; the rest only paints.
        if (!p) return;
        drawAnchored(*p, QPointF(x, top + h / 2), 0, 0.5, qs(r.label), labelFont, secondary(a));
        drawAnchored(*p, QPointF(x + width, top + h / 2), 1, 0.5, qs(r.value), valueFont, primary(a));
    };

    // Title, with the running badge after it.
    const QFont titleFont = HUDType::chakraFont(11.5, QFont::DemiBold);
    const QFont badgeFont = HUDType::chakraFont(9, QFont::DemiBold);
    const QSizeF titleSize = textSize(qs(c.title), titleFont);
    // The badge is the word plus 4 points on each side and 1 point above and below.
    const QSizeF badgeSize = textSize("running", badgeFont) + QSizeF(8, 2);
    // The badge makes the title line taller only while the session is running.
    const double titleHeight = std::max(titleSize.height(), c.running ? badgeSize.height() : 0.0);
    const double titleTop = next(titleHeight);
    if (p) {
        drawAnchored(*p, QPointF(x, titleTop + titleHeight / 2), 0, 0.5, qs(c.title), titleFont, primary(a));
        if (c.running) {
            // The badge sits 5 points after the title text and is centred vertically in the title
            // line.
            const QRectF badge(x + titleSize.width() + 5, titleTop + (titleHeight - badgeSize.height()) / 2,
                               badgeSize.width(), badgeSize.height());
            p->fillPath(PaintKit::continuousRoundedRect(badge, 3), withOpacity(Palette::good(a), 0.18));
            drawAnchored(*p, badge.center(), 0.5, 0.5, "running", badgeFont,
                         Palette::readableOnWash(Palette::good(a), Palette::good(a), 0.18, a));
        }
    }

    // Subtitle: the session's length, or whether the moment is forecast or past.
    const bool caption = c.subtitleKind != ChartTooltip::Content::Subtitle::duration;
    const QFont subFont = caption ? tracked(HUDType::chakraFont(9, QFont::DemiBold), 0.4)
                                  : HUDType::chakraFont(10, QFont::Normal);
    const QColor subColor =
        c.subtitleKind == ChartTooltip::Content::Subtitle::forecast ? Palette::readable(Palette::warn(a), a)
                                                                    : tertiary(a);
    const double subHeight = textSize(qs(c.subtitle), subFont).height();
    const double subTop = next(subHeight);
    // Drawn anchored at the block's top, with the same font its height was measured in.
    if (p) drawAnchored(*p, QPointF(x, subTop), 0, 0, qs(c.subtitle), subFont, subColor);

    divider();
    for (const auto& r : c.rows) row(r);
    if (c.footnote) {
        const QFont font = HUDType::chakraFont(9, QFont::Normal);
        // Measured and drawn with the same width and font, so the space reserved matches the
        // wrapped lines.
        const double h = wrappedHeight(width, qs(*c.footnote), font);
        const double top = next(h);
        if (p) drawWrapped(*p, QPointF(x, top), width, qs(*c.footnote), font, tertiary(a));
    }
    if (!c.mix.empty()) {
        divider();
        const QFont nameFont = HUDType::chakraFont(10, QFont::Normal);
        const QFont pctFont = HUDType::chakraFont(10, QFont::Medium);
        for (const auto& entry : c.mix) {
            const QString name = qs(SessionDetail::bucketName(entry.bucket));
            const QString pct = qs(SessionDetail::pct(entry.share));
            // Each mix line is at least 7 points tall so the 7-point swatch fits. The name starts
            // 12 points in, after the swatch and a 5-point gap.
            const double h = std::max(7.0, textSize(name, nameFont).height());
            const double top = next(h);
            if (!p) continue;
            const QRectF swatch(x, top + (h - 7) / 2, 7, 7);
            p->fillPath(PaintKit::continuousRoundedRect(swatch, 2), chartBucketColor(entry.bucket, a));
            drawAnchored(*p, QPointF(x + 12, top + h / 2), 0, 0.5, name, nameFont, secondary(a));
            drawAnchored(*p, QPointF(x + width, top + h / 2), 1, 0.5, pct, pctFont, primary(a));
        }
    }
    // y already ends at the last block's bottom, so adding the bottom padding and subtracting the
    // origin gives a height that doesn't depend on where the card is drawn.
    return y + padY - origin.y();
}

} // namespace

QSizeF chartTooltipSize(const ChartTooltip::Content& content) {
    // The appearance only affects colours here, so measuring in dark gives the height for either
    // appearance.
    return {WeekChart::tooltipWidth, layoutCard(content, nullptr, {0, 0}, Appearance::dark)};
}

void paintChartTooltip(QPainter& p, const QRectF& rect, const ChartTooltip::Content& content, Appearance a) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow, 2 points down: a few widening rounded outlines of fading black.
    for (int i = 1; i <= 4; ++i) {
        const double grow = i * 1.5;
        p.fillPath(PaintKit::continuousRoundedRect(rect.translated(0, 2).adjusted(-grow, -grow, grow, grow), 8 + grow),
                   QColor::fromRgbF(0, 0, 0, static_cast<float>(0.18 / 4 / i)));
    }
    const QPainterPath card = PaintKit::continuousRoundedRect(rect, 8);
    // The background covers the inner part of the shadow before the rows are laid on it.
    p.fillPath(card, Palette::bg(a));
    layoutCard(content, &p, rect.topLeft(), a);
    // The hairline is the card's own outline, stroked centred on its edge.
    p.setPen(PaintKit::pen(Palette::hairline(a), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);
    p.restore();
}

} // namespace brimwell
