/*
 * Lays out one week as a fixed-size column: a headline in the week's tint, a row of stat tiles, an
 * optional what-if panel, the week chart and a legend. The words and figures come from WeekCopy,
 * WeekPicture and the series, and the widgets here only place and colour them through Palette for
 * the given appearance. The time zone is read once and shared by the copy, the panel and the
 * chart. The chart and the panel are fixed at 860 pixels wide, and the column's fixed size
 * constraint makes the view exactly as large as its contents. The what-if choice is set once at
 * construction and never changes; background() gives the colour to put behind the view.
 */
#include "RavenmoorApp/Widgets/WeekPictureView.hpp"

#include "RavenmoorApp/Logic/WeekCopy.hpp"
#include "RavenmoorApp/Logic/WeekPicture.hpp"
#include "RavenmoorApp/Logic/WhatIfPanel.hpp"
#include "RavenmoorApp/Paint/DashPaint.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Paint/Theme.hpp"
#include "RavenmoorApp/Widgets/WeekChartView.hpp"
#include "RavenmoorApp/Widgets/WhatIfPanelView.hpp"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace brimwell {

namespace {

// The chart's size, which also sets the what-if panel's width; it matches WeekChartView's size
// hint.
constexpr double chartWidth = 860;
constexpr double chartHeight = 340;

using DashPaint::primary;
using DashPaint::qs;
using DashPaint::secondary;

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour) {
    auto* label = new QLabel(text);
    // Plain text keeps strings from the series from being read as rich text; the colour goes in
    // through the palette's WindowText role.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// One stat tile: value and unit over the label, on a rounded card coloured by its standing.
class StatTile : public QWidget {
public:
    StatTile(const WeekCopy::Stat& tile, Appearance a) {
        // A tile with a standing takes its tone: over gives crit, close gives warn, anything else
        // good, filled at 10% alpha with the outline at 35%. A tile without a standing uses the
        // neutral card and hairline colours.
        if (tile.standing) {
            using S = WeekCopy::Standing;
            const QColor tone = *tile.standing == S::over    ? Palette::crit(a)
                                : *tile.standing == S::close ? Palette::warn(a)
                                                             : Palette::good(a);
            fill_ = tone;
            fill_.setAlphaF(0.1);
            outline_ = tone;
            outline_.setAlphaF(0.35);
        } else {
            fill_ = Palette::card(a);
            outline_ = Palette::hairline(a);
        }
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 9, 12, 9);
        column->setSpacing(2);
        auto* valueRow = new QHBoxLayout;
        valueRow->setSpacing(1);
        auto* value = plainLabel(qs(tile.value), HUDType::chakraFont(21, QFont::Bold), primary(a));
        // Baseline alignment keeps the 21-point value and the 13-point unit on one text line.
        valueRow->addWidget(value, 0, Qt::AlignBaseline);
        if (!tile.unit.empty()) {
            valueRow->addWidget(plainLabel(qs(tile.unit), HUDType::chakraFont(13, QFont::DemiBold), secondary(a)), 0, Qt::AlignBaseline);
        }
        valueRow->addStretch(1);
        column->addLayout(valueRow);
        auto* label = plainLabel(qs(tile.label), HUDType::chakraFont(10, QFont::Medium), secondary(a));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // With a line spacing of 15 the cap below is 30, and with 11 it stays at 24, so the floor
        // and the cap can meet.
        label->setMinimumHeight(24);
        // At most two lines, never cut: the label keeps the height of two when it wraps.
        label->setMaximumHeight(std::max(24, 2 * label->fontMetrics().lineSpacing()));
        column->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the 1-pixel outline on whole pixels, so it is not clipped at
        // the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        p.fillPath(path, fill_);
        QPen pen(outline_, 1);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawPath(path);
    }

private:
    QColor fill_;
    QColor outline_;
};

// A 10 x 10 rounded square in a bucket's colour.
class Swatch : public QWidget {
public:
    explicit Swatch(QColor colour) : colour_(std::move(colour)) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 2, 2);
        p.fillPath(path, colour_);
    }

private:
    QColor colour_;
};

// One swatch and label per bucket, in the order legendBuckets returns them; the trailing stretch
// keeps the items packed to the left.
QLayout* legend(const WeekSeries& series, Appearance a) {
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    const QFont font = HUDType::chakraFont(10.5, QFont::Normal);
    for (const ChartBucket bucket : WeekPicture::legendBuckets(series)) {
        auto* item = new QHBoxLayout;
        item->setSpacing(5);
        item->addWidget(new Swatch(chartBucketColor(bucket, a)));
        item->addWidget(plainLabel(qs(WeekPicture::legendLabel(bucket)), font, secondary(a)));
        row->addLayout(item);
    }
    row->addStretch(1);
    return row;
}

Dashboard::Tint chartTint(WeekPicture::Tint tint) {
    switch (tint) {
    case WeekPicture::Tint::crit: return Dashboard::Tint::crit;
    case WeekPicture::Tint::warn: return Dashboard::Tint::warn;
    case WeekPicture::Tint::good: break;
    }
    // The good case leaves the switch, so every tint returns a value.
    return Dashboard::Tint::good;
}

} // namespace

WeekPictureView::WeekPictureView(const WeekSeries& series, const std::string& name, Appearance appearance,
                                 QWidget* parent)
    : QWidget(parent), appearance_(appearance) {
    const auto zone = platform::TimeZone::current();
    const WeekPicture::Tint tint = WeekPicture::tint(series);
    const QColor tintColor = DashPaint::tint(chartTint(tint), appearance);
    const WeekCopy::Content words = WeekCopy::content(series, zone);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    // The view's size is fixed to the layout's size hint: it fits its contents and cannot be
    // resized.
    column->setSizeConstraint(QLayout::SetFixedSize);

    QFont headlineFont = HUDType::chakraFont(22, QFont::DemiBold);
    headlineFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    column->addWidget(plainLabel(qs(words.headline), headlineFont, Palette::readable(tintColor, appearance)), 0,
                      Qt::AlignLeft);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(9);
    for (const auto& stat : words.stats) {
        // Equal stretch shares the row's width evenly among the tiles.
        tiles->addWidget(new StatTile(stat, appearance), 1);
    }
    column->addLayout(tiles);

    // The "over" week shows one what-if choice, fixed: nothing here reacts to a press.
    WhatIf::Choice choice;
    // Only names for which showsWhatIfChoice holds get sonnet at medium effort; other weeks keep
    // the default choice.
    if (WeekPicture::showsWhatIfChoice(name)) {
        choice = {ModelClass::sonnet, EffortLevel::medium};
    }
    std::optional<double> factor;
    // The panel appears only when the series carries what-if data, and the chart gets a factor
    // only when the choice names a model or an effort.
    if (series.whatIf) {
        auto* panel = new WhatIfPanelView;
        panel->setAppearance(appearance);
        panel->setInputs(series, *series.whatIf, choice, zone);
        panel->setFixedWidth(static_cast<int>(chartWidth));
        // The height is whatever the panel's content needs at 860 pixels wide.
        panel->setFixedHeight(panel->heightForWidth(static_cast<int>(chartWidth)));
        column->addWidget(panel, 0, Qt::AlignLeft);
        if (choice.model || choice.effort) {
            factor = series.whatIf->factor(choice.model, choice.effort);
        }
    }

    WeekChartModel model;
    model.series = series;
    model.tint = chartTint(tint);
    model.whatIfFactor = factor;
    model.zone = zone;
    auto* chart = new WeekChartView;
    chart->setAppearance(appearance);
    chart->setModel(std::move(model));
    // The fixed size overrides the chart's own 300-pixel minimum and its size hint.
    chart->setFixedSize(static_cast<int>(chartWidth), static_cast<int>(chartHeight));
    column->addWidget(chart, 0, Qt::AlignLeft);

    column->addLayout(legend(series, appearance));
}

// The view paints no background of its own, so the caller fills it with this colour.
QColor WeekPictureView::background() const {
    return Palette::bg(appearance_);
}

} // namespace brimwell
