/*
 * Paints the pace-rails panel and the burn-rate readout. The panel has two rails, tokens above
 * session time, with keys on the left, percentages on the right, a "now" marker and an optional
 * time scale below. PaceRailsModel supplies fill extents, the now position, scale visibility and
 * the texts; this file places them and colours them from the Palette for the appearance.
 * paceRailsHeight and paceRatioSize report the space that paintPaceRails and paintPaceRatio use.
 * They rely on the same constants, model calls and ratioLayout, so a change to one must be
 * mirrored in the other.
 */
#include "RavenmoorApp/Paint/PaceRailsPaint.hpp"

#include "RavenmoorApp/Logic/PaceRailsModel.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/PaintKit.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Paint/Theme.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace brimwell {
namespace {

// These are the fixed key and value column widths and the gaps in points. The rails take whatever
// width remains.
constexpr double kKeysWidth = 66;
constexpr double kValuesWidth = 44;
constexpr double kColumnGap = 8;
constexpr double kScaleGap = 4;
constexpr double kScaleHeight = 13;

QFont trackedMono(double size) {
    QFont font = HUDType::monoFont(size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    return font;
}

// Fills a rectangle flat with one colour, or with a left-to-right gradient of several.
void fillWith(QPainter& painter, const QRectF& rect, const std::vector<QColor>& colors) {
    // An empty colour list or a non-positive width draws nothing.
    if (colors.empty() || rect.width() <= 0) return;
    if (colors.size() == 1) {
        painter.fillRect(rect, colors.front());
        return;
    }
    // The gradient is horizontal only, with stops spread evenly: three colours sit at 0, 0.5 and
    // 1.
    QLinearGradient gradient(rect.left(), 0, rect.right(), 0);
    for (std::size_t i = 0; i < colors.size(); ++i)
        gradient.setColorAt(static_cast<double>(i) / static_cast<double>(colors.size() - 1), colors[i]);
    painter.fillRect(rect, gradient);
}

void paintRail(QPainter& painter, const QRectF& rect, double fraction, std::optional<double> gate,
               const std::vector<QColor>& colors, const std::vector<QColor>& hotColors, Appearance appearance) {
    painter.save();
    QPainterPath clip;
    // The 3-point rounded clip shapes the track and both fill segments alike.
    clip.addRoundedRect(rect, 3, 3);
    painter.setClipPath(clip);
    painter.fillRect(rect, Palette::trackFill(appearance));
    // The gate is passed only when hot colours exist, so a rail without them is never split.
    // railFill returns both segment ends in pixels from the rail's left edge.
    const auto fill = PaceRailsModel::railFill(fraction, hotColors.empty() ? std::nullopt : gate, rect.width());
    fillWith(painter, QRectF(rect.left(), rect.top(), fill.plainEnd, rect.height()), colors);
    // The hot segment is drawn only where it extends beyond the plain one.
    if (fill.hotEnd > fill.plainEnd) {
        fillWith(painter, QRectF(rect.left() + fill.plainEnd, rect.top(), fill.hotEnd - fill.plainEnd, rect.height()),
                 hotColors);
    }
    painter.restore();
}

void paintKey(QPainter& painter, const QRectF& row, const QString& label, const QColor& color,
              Appearance appearance) {
    // The 8 × 8 swatch is centred vertically on the row.
    const QRectF swatch(row.left(), row.center().y() - 4, 8, 8);
    QPainterPath path;
    path.addRoundedRect(swatch, 1, 1);
    painter.fillPath(path, color);
    painter.setFont(trackedMono(9.5));
    painter.setPen(Palette::faint(appearance));
    // The text box grows 4 points above and below while keeping its centre, so the label still
    // centres on the row.
    painter.drawText(QRectF(swatch.right() + 5, row.top() - 4, row.width(), row.height() + 8),
                     Qt::AlignLeft | Qt::AlignVCenter, label.toUpper());
}

void paintValue(QPainter& painter, const QRectF& row, const QString& text, const QColor& color) {
    painter.setFont(HUDType::chakraFont(13.5, QFont::Bold));
    painter.setPen(color);
    // The box reaches 20 points left of the column and is right-aligned, so the value ends at the
    // rail panel's right edge.
    painter.drawText(QRectF(row.left() - 20, row.top() - 6, row.width() + 20, row.height() + 12),
                     Qt::AlignRight | Qt::AlignVCenter, text);
}

} // namespace

double paceRailsHeight(const PaceRailsSpec& spec) {
    const double line = PaceRailsModel::nowLineHeight(spec.railHeight, spec.railGap, spec.axis.has_value());
    // With an axis, the height is the now line plus the 4-point gap and the 13-point scale row.
    return spec.axis ? line + kScaleGap + kScaleHeight : line;
}

void paintPaceRails(QPainter& painter, const QRectF& rect, const PaceRailsSpec& spec, Appearance appearance) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double rh = spec.railHeight;
    const QColor cyan = Palette::cyan(appearance);
    const QColor violet = PaintKit::withOpacity(Palette::violet(appearance), 0.6);

    // Keys.
    paintKey(painter, QRectF(rect.left(), rect.top(), kKeysWidth, rh), QStringLiteral("tokens"), cyan, appearance);
    paintKey(painter, QRectF(rect.left(), rect.top() + rh + spec.railGap, kKeysWidth, rh), QStringLiteral("session"),
             violet, appearance);

    // Rails.
    const double railsLeft = rect.left() + kKeysWidth + kColumnGap;
    // The rails get the width left after the keys, the values and two gaps, never less than 1. For
    // example, a 300-wide rect gives 300 − 66 − 44 − 16 = 174.
    const double railsWidth = std::max(rect.width() - kKeysWidth - kValuesWidth - 2 * kColumnGap, 1.0);
    const auto level = PaceRailsModel::level(spec.tokensUsed, spec.timeUsed);
    const auto ramp = severityRamp(level, appearance);
    // The tokens rail is gated at the time used: plain cyan up to that point, then the two-colour
    // ramp for its level beyond it.
    paintRail(painter, QRectF(railsLeft, rect.top(), railsWidth, rh), spec.tokensUsed, spec.timeUsed, {cyan},
              {ramp[0], ramp[1]}, appearance);
    // The session rail has no gate and no hot colours, so it is one violet fill.
    paintRail(painter, QRectF(railsLeft, rect.top() + rh + spec.railGap, railsWidth, rh), spec.timeUsed, std::nullopt,
              {violet}, {}, appearance);

    // The now line stands 3 above the tokens rail.
    const double lineHeight = PaceRailsModel::nowLineHeight(rh, spec.railGap, spec.axis.has_value());
    const bool hasNow = PaceRailsModel::hasNow(spec.timeUsed);
    if (hasNow) {
        // A ground-coloured halo 5 wide sits under a 2-wide ink line, so the line stands apart
        // from the fills it crosses. Both start 3 points above the rails.
        const double x = railsLeft + PaceRailsModel::nowX(spec.timeUsed, railsWidth);
        const double top = rect.top() - 3;
        QPainterPath halo;
        halo.addRoundedRect(QRectF(x - 2.5, top, 5, lineHeight), 2.5, 2.5);
        painter.fillPath(halo, Palette::ground(appearance));
        QPainterPath line;
        line.addRoundedRect(QRectF(x - 1, top, 2, lineHeight), 1, 1);
        painter.fillPath(line, Palette::ink(appearance));
    }

    // Time scale.
    if (spec.axis) {
        const double y = rect.top() + lineHeight + kScaleGap;
        // timeScale decides which end labels to show and where the "now" label is centred.
        const auto scale = PaceRailsModel::timeScale(spec.timeUsed, railsWidth);
        painter.setFont(HUDType::monoFont(10));
        const QFontMetricsF metrics(painter.font());
        const double h = metrics.height();
        painter.setPen(Palette::faint(appearance));
        if (scale.showStart)
            painter.drawText(QRectF(railsLeft, y, railsWidth, h), Qt::AlignLeft | Qt::AlignTop, spec.axis->first);
        if (scale.showEnd)
            painter.drawText(QRectF(railsLeft, y, railsWidth, h), Qt::AlignRight | Qt::AlignTop, spec.axis->second);
        if (hasNow) {
            painter.setPen(Palette::dim(appearance));
            const double centre = railsLeft + scale.nowCentre;
            // The "now" label sits in an 80-wide box centred on scale.nowCentre.
            painter.drawText(QRectF(centre - 40, y, 80, h), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("now"));
        }
    }

    // Values.
    const double valuesLeft = rect.right() - kValuesWidth;
    paintValue(painter, QRectF(valuesLeft, rect.top(), kValuesWidth, rh),
               QString::fromStdString(PaceRailsModel::tokensPercent(spec.tokensUsed)), Palette::ink(appearance));
    // The two values use different model formatters: tokensPercent for the tokens rail and percent
    // for the session rail.
    paintValue(painter, QRectF(valuesLeft, rect.top() + rh + spec.railGap, kValuesWidth, rh),
               QString::fromStdString(PaceRailsModel::percent(spec.timeUsed)), Palette::dim(appearance));
    painter.restore();
}

namespace {

// Fonts and measures shared by paceRatioSize and paintPaceRatio, so that measurement and painting
// agree. The number font depends on spec.size and is set in ratioLayout.
struct RatioLayout {
    QFont caption = HUDType::chakraFont(11, QFont::Normal);
    QFont number;
    QFont sign = HUDType::chakraFont(21, QFont::Bold);
    double captionHeight = 0;
    double numberWidth = 0;
    double signWidth = 0;
    double lineAscent = 0;
    double lineHeight = 0;
};

RatioLayout ratioLayout(const PaceRatioSpec& spec, const QString& rate) {
    RatioLayout l;
    l.number = HUDType::displayFont(spec.size);
    const QFontMetricsF caption(l.caption), number(l.number), sign(l.sign);
    l.captionHeight = caption.height();
    l.numberWidth = number.horizontalAdvance(rate);
    l.signWidth = sign.horizontalAdvance(QStringLiteral("\u00D7"));
    // The line takes the larger ascent and descent of the two fonts, so the number and the sign
    // share one baseline.
    l.lineAscent = std::max(number.ascent(), sign.ascent());
    l.lineHeight = l.lineAscent + std::max(number.descent(), sign.descent());
    return l;
}

QColor ratioColor(Severity colour, Appearance appearance) {
    switch (colour) {
    case Severity::red: return Palette::crit(appearance);
    case Severity::amber: return Palette::warn(appearance);
    case Severity::green: break;
    }
    // Green gets plain ink; only amber and red get warning colours.
    return Palette::ink(appearance);
}

} // namespace

QSizeF paceRatioSize(const PaceRatioSpec& spec) {
    const auto ratio = PaceRailsModel::ratio(spec.tokensUsed, spec.timeUsed);
    const auto l = ratioLayout(spec, QString::fromStdString(ratio.text));
    const double captionWidth = QFontMetricsF(l.caption).horizontalAdvance(QStringLiteral("burn rate"));
    // The width is the larger of the caption and number + 2 + sign. The height is the caption, a
    // 1-point gap, then the number line.
    return {std::max(captionWidth, l.numberWidth + 2 + l.signWidth), l.captionHeight + 1 + l.lineHeight};
}

void paintPaceRatio(QPainter& painter, const QRectF& rect, const PaceRatioSpec& spec, Appearance appearance) {
    const auto ratio = PaceRailsModel::ratio(spec.tokensUsed, spec.timeUsed);
    const QString rate = QString::fromStdString(ratio.text);
    const auto l = ratioLayout(spec, rate);
    // The severity colour is passed through Palette::readable for the current appearance before
    // use.
    const QColor color = Palette::readable(ratioColor(ratio.colour, appearance), appearance);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(l.caption);
    painter.setPen(Palette::dim(appearance));
    painter.drawText(QRectF(rect.left(), rect.top(), rect.width() + 40, l.captionHeight), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("burn rate"));
    // The baseline sits 1 point below the caption plus the shared line ascent, matching the height
    // paceRatioSize reports.
    const double baseline = rect.top() + l.captionHeight + 1 + l.lineAscent;
    painter.setPen(color);
    painter.setFont(l.number);
    painter.drawText(QPointF(rect.left(), baseline), rate);
    if (PaceRailsModel::rateKnown(spec.tokensUsed, spec.timeUsed)) { // an unknown rate is a dash, not a multiple
        painter.setFont(l.sign);
        // The sign follows the number after a 2-point gap and is raised 3.5 points above the
        // shared baseline.
        painter.drawText(QPointF(rect.left() + l.numberWidth + 2, baseline - 3.5), QStringLiteral("\u00D7"));
    }
    painter.restore();
}

} // namespace brimwell
