/*
 * Lays out and paints the what-if panel: a header with an optional Reset link, a Model chip row
 * and an Effort chip row each with an optional note, and a result row. A single walk function does
 * both jobs, measuring every part and drawing only when given a painter, so the rectangles
 * returned for hit-testing match what was painted. whatIfPanelLayout runs it without a painter;
 * paintWhatIfPanel runs it between the HUD card background and border.
 */
#include "RavenmoorApp/Paint/WhatIfPanelPaint.hpp"

#include <algorithm>

#include <QPainter>

#include "RavenmoorApp/Paint/DashPaint.hpp"
#include "RavenmoorApp/Paint/HUDSurface.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/PaintKit.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"

namespace brimwell {
namespace {

using namespace DashPaint;
using PaintKit::withOpacity;

// Points: the inner inset, the gaps between rows and between chips, and the fixed title column
// plus its gap, so chips start 52 points right of the inset.
constexpr double pad = 11, rowSpacing = 8, chipSpacing = 6, titleWidth = 42, titleGap = 10;

QFont chipFont(const WhatIf::Chip& chip) {
    return systemFont(11.5, chip.isSelected || chip.isNow ? QFont::DemiBold : QFont::Medium);
}

QSizeF chipSize(const WhatIf::Chip& chip) {
    const QSizeF text = textSize(qs(chip.label), chipFont(chip));
    // Text plus 10 points of padding on each side and 5 above and below; the now chip adds 8 for
    // its dot (4 wide plus a 4-point gap). A 30×14 label gives 50×24, or 58×24 for the now chip.
    return {text.width() + (chip.isNow ? 8 : 0) + 20, text.height() + 10};
}

QFont noteFont() { return HUDType::chakraFont(9.5, QFont::Normal); }
QFont headerFont() { return tracked(Typo::eyebrow(), 0.9); }
QFont resetFont() { return HUDType::chakraFont(10.5, QFont::DemiBold); }

// One pass over the panel's rows, drawing when a painter is given; returns the layout.
WhatIfPanelLayout walk(const WhatIf::Panel& panel, const QRectF& rect, QPainter* p, Appearance a) {
    WhatIfPanelLayout out;
    const double x = rect.x() + pad, right = rect.right() - pad;
    double y = rect.y() + pad;

    // Header.
    const QSizeF header = textSize("IF I CHANGE SOMETHING", headerFont());
    if (p) drawAnchored(*p, QPointF(x, y), 0, 0, "IF I CHANGE SOMETHING", headerFont(), secondary(a));
    if (panel.changed) {
        const QSizeF reset = textSize("Reset", resetFont());
        // Right-aligned at the inset edge and vertically centred on the header line, which may be
        // taller than the Reset text.
        out.reset = QRectF(right - reset.width(), y + (header.height() - reset.height()) / 2, reset.width(), reset.height());
        if (p) drawAnchored(*p, out.reset->topLeft(), 0, 0, "Reset", resetFont(), secondary(a));
    }
    y += header.height() + rowSpacing;

    // Captures y by reference: each call lays out one titled row at the current y and advances y
    // past the row, its note and the row gap, so the order of calls decides the order of rows.
    const auto axis = [&](const char* title, const std::optional<std::string>& note, const auto& chips, auto& rects) {
        const QFont titleFont = HUDType::chakraFont(11, QFont::DemiBold);
        if (p) drawAnchored(*p, QPointF(x, y + 3), 0, 0, title, titleFont, primary(a));
        double cx = x + titleWidth + titleGap;
        double rowHeight = 0;
        for (const auto& entry : chips) {
            const auto& chip = entry.chip;
            const QSizeF size = chipSize(chip);
            const QRectF box(cx, y, size.width(), size.height());
            // Recorded before the painter check, so the layout-only pass gets every chip's
            // rectangle too.
            rects.emplace_back(entry.model_or_effort(), box);
            cx += size.width() + chipSpacing;
            rowHeight = std::max(rowHeight, size.height());
            if (!p) continue;
            QColor fill, text, border = Qt::transparent, dot = Qt::transparent;
            // Selected wins over now; a selected chip fills red when it costs more and green
            // otherwise, and has no border.
            if (chip.isSelected) {
                fill = chip.costsMore ? Palette::crit(a) : Palette::good(a);
                text = Palette::onFill(fill);
                dot = withOpacity(Palette::bg(a), 0.9);
            } else if (chip.isNow) {
                fill = Palette::trackFill(a);
                text = primary(a);
                border = Palette::hairline(a);
                dot = withOpacity(primary(a), 0.45);
            } else {
                fill = Palette::bg(a);
                text = withOpacity(primary(a), 0.72);
                border = Palette::hairline(a);
            }
            // Disabled chips keep their fill and border; only text and dot drop to 40% of their
            // opacity.
            if (!chip.enabled) {
                text = withOpacity(text, 0.4);
                dot = withOpacity(dot, 0.4);
            }
            const QPainterPath shape = roundedRect(box, 3);
            p->fillPath(shape, fill);
            p->setPen(PaintKit::pen(border, 1));
            p->setBrush(Qt::NoBrush);
            p->drawPath(shape);
            double tx = box.x() + 10;
            if (chip.isNow) {
                p->setPen(Qt::NoPen);
                p->setBrush(dot);
                p->drawEllipse(QRectF(tx, box.center().y() - 2, 4, 4));
                p->setBrush(Qt::NoBrush);
                tx += 8;
            }
            drawAnchored(*p, QPointF(tx, box.center().y()), 0, 0.5, qs(chip.label), chipFont(chip), text);
        }
        // A row with no chips still takes one chip's height, measured with a default chip's font.
        if (rowHeight == 0) rowHeight = textSize("M", chipFont({})).height() + 10;
        double h = rowHeight;
        if (note) {
            // The note sits 1 point under the chips, aligned with them rather than with the title.
            const double noteTop = y + rowHeight + 1;
            const QSizeF size = textSize(qs(*note), noteFont());
            if (p) drawAnchored(*p, QPointF(x + titleWidth + titleGap, noteTop), 0, 0, qs(*note), noteFont(), tertiary(a));
            h += 1 + size.height();
        }
        y += h + rowSpacing;
    };
    // Adapters giving both chip kinds the same chip and model_or_effort members, so the generic
    // axis lambda serves both rows; they hold references into panel.
    struct ModelEntry {
        const WhatIf::ModelChip& c;
        const WhatIf::Chip& chip;
        ModelClass model_or_effort() const { return c.model; }
    };
    struct EffortEntry {
        const WhatIf::EffortChip& c;
        const WhatIf::Chip& chip;
        EffortLevel model_or_effort() const { return c.effort; }
    };
    std::vector<ModelEntry> models;
    for (const auto& m : panel.modelChips) models.push_back({m, m.chip});
    std::vector<EffortEntry> efforts;
    for (const auto& e : panel.effortChips) efforts.push_back({e, e.chip});
    axis("Model", panel.modelNote, models, out.modelChips);
    axis("Effort", std::optional<std::string>(panel.effortNote), efforts, out.effortChips);

    // Result row.
    const double rowHeight = 18;
    // Unchanged: a single prompt line, at least 18 points tall.
    if (!panel.changed) {
        const QFont font = HUDType::chakraFont(11, QFont::Normal);
        const double h = std::max(rowHeight, textSize("M", font).height());
        if (p) drawAnchored(*p, QPointF(x, y + h / 2), 0, 0.5, qs(panel.prompt), font, tertiary(a));
        y += h;
    } else {
        const QFont arrowFont = HUDType::chakraFont(12, QFont::Bold);
        const QFont resultFont = HUDType::chakraFont(12.5, QFont::Bold);
        const QFont outcomeFont = HUDType::chakraFont(11, QFont::Normal);
        const double h = std::max(rowHeight, textSize("M", resultFont).height());
        const double mid = y + h / 2;
        // warn and good map to their own colours; any other tone shows as crit.
        const QColor tone = Palette::readable(panel.tone == WhatIf::ResultTone::warn   ? Palette::warn(a)
                                              : panel.tone == WhatIf::ResultTone::good ? Palette::good(a)
                                                                                       : Palette::crit(a),
                                              a);
        double cx = x;
        // Without a painter only the arrow is measured; the result and outcome text don't affect
        // the layout, as the estimate mark is placed from the right edge.
        if (p) cx = drawAnchored(*p, QPointF(cx, mid), 0, 0.5, "\u2192", arrowFont, secondary(a)).right() + 8;
        else cx += textSize("\u2192", arrowFont).width() + 8;
        if (p) cx = drawAnchored(*p, QPointF(cx, mid), 0, 0.5, qs(panel.resultText), resultFont, tone).right() + 8;
        if (panel.outcome && p) drawAnchored(*p, QPointF(cx, mid), 0, 0.5, qs(*panel.outcome), outcomeFont, secondary(a));
        if (panel.showsEstimate) {
            const QFont font = HUDType::chakraFont(9, QFont::DemiBold);
            const QSizeF size = textSize("est.", font);
            out.estimate = QRectF(right - size.width(), mid - size.height() / 2, size.width(), size.height());
            if (p) drawAnchored(*p, out.estimate->topLeft(), 0, 0, "est.", font, tertiary(a));
        }
        y += h;
    }
    // The height counts from the rectangle's top and includes the bottom inset.
    out.height = y + pad - rect.y();
    return out;
}

} // namespace

WhatIfPanelLayout whatIfPanelLayout(const WhatIf::Panel& panel, const QRectF& rect) {
    // Appearance only picks colours, so any value gives the same geometry.
    return walk(panel, rect, nullptr, Appearance::dark);
}

void paintWhatIfPanel(QPainter& p, const QRectF& rect, const WhatIf::Panel& panel, Appearance a, DisplayFlags flags) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Background before the contents and border after, so the border is drawn over any chip that
    // reaches the edge.
    paintHudPanelBackground(p, rect, std::nullopt, 10, a, flags);
    walk(panel, rect, &p, a);
    paintHudPanelBorder(p, rect, std::nullopt, 10, a, flags);
    p.restore();
}

} // namespace brimwell
