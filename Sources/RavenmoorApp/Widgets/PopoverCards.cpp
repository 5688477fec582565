/*
 * Builds the popover's card widgets on one painted base. Each card's constructor lays out its
 * child widgets once. Its setters push fresh values into those children in place and then call
 * applyColors. HudCard::setAppearance stores the appearance and display flags, runs the same
 * applyColors and repaints the panel. Painted children read what the card holds (series_, rec_,
 * appearance()) when they paint, so a repaint is all they need after a change. Clicks leave
 * through the stored callbacks, or through the clipboard for a recommendation's command.
 */
#include "RavenmoorApp/Widgets/PopoverCards.hpp"

#include "RavenmoorApp/Logic/Pace.hpp"
#include "RavenmoorApp/Logic/PaceRailsModel.hpp"
#include "RavenmoorApp/Logic/WeekCopy.hpp"
#include "RavenmoorApp/Paint/HUDSurface.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Paint/WeekMiniChartPaint.hpp"
#include "RavenmoorApp/Widgets/HudParts.hpp"
#include "RavenmoorApp/Widgets/PaceViews.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace brimwell {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The monospace face with 1.6 px of fixed extra space between letters, used for the upper-case
// eyebrow titles of the window and week cards.
QFont trackedMono(double size) {
    QFont font = HUDType::monoFont(size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    return font;
}

// Cyan, and any value without its own case, falls out of the switch to the cyan return, so every
// tint yields a colour.
QColor tintColor(WeekCopy::Tint tint, Appearance appearance) {
    switch (tint) {
    case WeekCopy::Tint::crit: return Palette::crit(appearance);
    case WeekCopy::Tint::warn: return Palette::warn(appearance);
    case WeekCopy::Tint::cyan: break;
    }
    return Palette::cyan(appearance);
}

} // namespace

// ---- HudCard ----

void HudCard::setAppearance(Appearance appearance, DisplayFlags flags) {
    // The flags are kept for paintEvent. applyColors runs before update, so the repaint and the
    // children already carry the new colours.
    appearance_ = appearance;
    flags_ = flags;
    applyColors();
    update();
}

void HudCard::paintEvent(QPaintEvent*) {
    // Draws the shared panel over the whole widget rectangle with no tint and a corner radius of
    // 12; the children paint on top.
    QPainter painter(this);
    paintHudPanel(painter, QRectF(rect()), std::nullopt, 12, appearance_, flags_);
}

// ---- WindowCard ----

WindowCard::WindowCard(QString title, bool weekly, QWidget* parent) : HudCard(parent), weekly_(weekly) {
    // Top to bottom: a header with the title at the left and the badge pushed right by a stretch;
    // then the readout, with the ratio view at the bottom left and, at the right, the time left
    // over the reset clock; then the overspend note and the rails.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(11);

    auto* header = new QHBoxLayout;
    title_ = new TextLine(trackedMono(9.5), TextLine::Fit::whole, this);
    title_->setText(title.toUpper());
    badge_ = new BadgeView(this);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* readout = new QHBoxLayout;
    ratio_ = new PaceRatioView(this);
    readout->addWidget(ratio_, 0, Qt::AlignBottom);
    readout->addSpacing(8);
    readout->addStretch(1);
    auto* times = new QVBoxLayout;
    times->setSpacing(1);
    auto* leftRow = new QHBoxLayout;
    leftRow->setSpacing(4);
    timeLeft_ = new TextLine(HUDType::chakraFont(16, QFont::DemiBold), TextLine::Fit::whole, this);
    left_ = new TextLine(HUDType::chakraFont(11, QFont::Normal), TextLine::Fit::whole, this);
    left_->setText(tr("left"));
    left_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    timeLeft_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    leftRow->addStretch(1);
    leftRow->addWidget(timeLeft_, 0, Qt::AlignBottom);
    leftRow->addWidget(left_, 0, Qt::AlignBottom);
    alignBaselines({timeLeft_, left_});
    times->addLayout(leftRow);
    reset_ = new TextLine(HUDType::chakraFont(10.5, QFont::Normal), TextLine::Fit::whole, this);
    times->addWidget(reset_, 0, Qt::AlignRight);
    readout->addLayout(times);
    column->addLayout(readout);

    overspend_ = new PaceOverspendNoteView(this);
    column->addWidget(overspend_, 0, Qt::AlignLeft);

    railsView_ = new PaceRailsView(this);
    column->addWidget(railsView_);
    // Called here rather than from HudCard's constructor, where a virtual call could not reach
    // this override; every card's constructor ends the same way.
    applyColors();
}

void WindowCard::setMeter(const WindowState& meter, PopoverModel::CardReading reading, Date now,
                          const platform::TimeZone& zone) {
    // Without a known limit or a reset no pace is read: one of its two shares is unknown.
    const double tokens = reading.tokensUsed;
    const double elapsed = reading.timeUsed;
    // paceBadge returns nothing when no pace can be read. The badge is then hidden, and green is
    // only a placeholder severity for the hidden view.
    const auto status = PopoverModel::paceBadge(reading);
    badge_->setBadge(status ? q(status->label) : QString(), status ? status->severity : Severity::green);
    badge_->setVisible(status.has_value());

    ratio_->setReading(tokens, elapsed, 27);

    timeLeft_->setText(q(PopoverModel::timeLeft(now, meter.resetsAt)));
    // Computed once and used twice, for the "resets" line and as the right label of the rails, so
    // both show the same clock.
    const QString resetClock = q(PopoverModel::clock(meter.resetsAt, weekly_, zone));
    reset_->setText(tr("resets ") + resetClock);

    overspend_->setReading(tokens, elapsed);
    // The start the engine gives a window without a reset is only its length back from now,
    // a clock that would move on at every pass.
    const auto start = meter.resetsAt ? std::optional(meter.windowStart) : std::nullopt;
    railsView_->setSpec({tokens, elapsed, 12, 7, std::pair{q(PopoverModel::clock(start, weekly_, zone)), resetClock}},
                        5);
}

// Colours every child from the card's current appearance; the ratio, overspend and rails views
// take the appearance itself and pick their own colours.
void WindowCard::applyColors() {
    const Appearance a = appearance();
    title_->setColor(Palette::faint(a));
    badge_->setAppearance(a);
    timeLeft_->setColor(Palette::ink(a));
    left_->setColor(Palette::dim(a));
    reset_->setColor(Palette::dim(a));
    overspend_->setAppearance(a);
    ratio_->setAppearance(a);
    railsView_->setAppearance(a);
}

// These read back what the children show, so tests check the formatted texts rather than the
// model's values.
QString WindowCard::badgeText() const { return badge_->label(); }
QString WindowCard::timeLeftText() const { return timeLeft_->text(); }
QString WindowCard::resetText() const { return reset_->text(); }
QString WindowCard::overspendText() const { return overspend_->text(); }
const PaceRailsSpec& WindowCard::rails() const { return railsView_->spec(); }

// ---- RecommendationRow ----

namespace {
// A recommendation to spend more is drawn in the palette's good colour; every other kind uses the
// accent.
QColor kindColor(Recommendation::Kind kind, Appearance appearance) {
    return kind == Recommendation::Kind::spendMore ? Palette::good(appearance) : Palette::accent(appearance);
}
} // namespace

RecommendationRow::RecommendationRow(QWidget* parent) : HudCard(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    icon_ = new PaintedView(this);
    icon_->setFixedSize(15, 16);
    // The glyph and colour are chosen from rec_ at paint time, so a new recommendation or
    // appearance needs only a repaint. It draws an up arrow for spendMore and a light bulb
    // otherwise, one pixel lower than the view's top.
    icon_->setPaint([this](QPainter& painter, const QRectF& rect) {
        const Glyph glyph = rec_.kind == Recommendation::Kind::spendMore ? Glyph::arrowUp : Glyph::lightbulb;
        paintGlyph(painter, rect.adjusted(0, 1, 0, 0), glyph, kindColor(rec_.kind, appearance()));
    });
    row->addWidget(icon_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    title_ = plainLabel(HUDType::chakraFont(12.5, QFont::DemiBold), Wrap::yes, this);
    detail_ = plainLabel(HUDType::chakraFont(11, QFont::Normal), Wrap::yes, this);
    chip_ = new ChipButton(HUDType::monoFont(11), 9, 4.5, this);
    chip_->setGlyph(Glyph::copy, 10);
    connect(chip_, &QAbstractButton::clicked, this, [this] { copyCommand(); });
    column->addWidget(title_);
    column->addWidget(detail_);
    column->addWidget(chip_, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    applyColors();
}

// copied_ is not reset here, so a refresh pass during the two seconds after a copy keeps showing
// "Copied" instead of the command. applyColors follows because the kind may have changed the icon
// and chip colours.
void RecommendationRow::setRecommendation(const Recommendation& recommendation) {
    rec_ = recommendation;
    title_->setText(q(rec_.title));
    detail_->setText(q(rec_.detail));
    detail_->setVisible(!rec_.detail.empty());
    chip_->setVisible(rec_.command.has_value());
    chip_->setLabel(copied_ ? tr("Copied") : q(rec_.command.value_or("")));
    applyColors();
}

void RecommendationRow::copyCommand() {
    if (!rec_.command) return;
    if (auto* clipboard = QGuiApplication::clipboard()) {
        // Cleared first, then given the command as plain text; skipped when the application has no
        // clipboard.
        clipboard->clear();
        clipboard->setText(q(*rec_.command));
    }
    setCopied(true);
    // Each press keeps its own deadline; the timer belongs to the row, so a row that is gone
    // is never called back.
    QTimer::singleShot(2000, Qt::PreciseTimer, this, [this] { setCopied(false); });
}

void RecommendationRow::setCopied(bool copied) {
    // Keeps the chip's glyph and label in step with copied_: a checkmark and "Copied" while it is
    // set, the copy glyph and the command text otherwise.
    copied_ = copied;
    chip_->setGlyph(copied ? Glyph::checkmark : Glyph::copy, 10);
    chip_->setLabel(copied ? tr("Copied") : q(rec_.command.value_or("")));
}

void RecommendationRow::applyColors() {
    const Appearance a = appearance();
    setTextColor(title_, Palette::ink(a));
    setTextColor(detail_, secondaryText(a));
    const QColor kind = kindColor(rec_.kind, a);
    // The chip takes the kind's colour as its tint and, for its text, a variant of that colour
    // readable on a 0.16 wash of itself.
    chip_->setColor(kind, Palette::readableOnWash(kind, kind, 0.16, a));
    icon_->update();
}

// ---- WeekMiniCard ----

WeekMiniCard::WeekMiniCard(QWidget* parent) : HudCard(parent) {
    // The pointing cursor and tooltip mark the whole card as clickable; mouseReleaseEvent does the
    // opening.
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Open the full week view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    eyebrow_ = new TextLine(trackedMono(9.5), TextLine::Fit::whole, this);
    eyebrow_->setText(tr("THIS WEEK"));
    badge_ = new BadgeView(this);
    header->addWidget(eyebrow_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    // The headline shrinks to no less than 80% before it elides, and it takes the row's spare
    // width (stretch 1). So when the row is tight, the headline gives way rather than the reset
    // line.
    headline_ = new TextLine(HUDType::chakraFont(14.5, QFont::DemiBold), TextLine::Fit::shrinkThenElide, this);
    headline_->setMinimumScale(0.8);
    headline_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    resetLine_ = new TextLine(HUDType::chakraFont(10, QFont::Normal), TextLine::Fit::whole, this);
    resetLine_->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    titleRow->addWidget(headline_, 1, Qt::AlignBottom);
    titleRow->addSpacing(6);
    titleRow->addWidget(resetLine_, 0, Qt::AlignBottom);
    alignBaselines({headline_, resetLine_});
    column->addLayout(titleRow);

    chart_ = new PaintedView(this);
    chart_->setFixedHeight(74);
    // The spec is built from series_ at paint time, so setSeries and applyColors need only
    // chart_->update() to redraw it in the current tint.
    chart_->setPaint([this](QPainter& painter, const QRectF& rect) {
        const WeekMiniChartSpec spec{series_, tintColor(WeekCopy::tint(series_), appearance()), {34, 8, 10}};
        paintWeekMiniChart(painter, rect, spec, appearance());
    });
    column->addWidget(chart_);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        if (i > 0) {
            // The two stats stand at the row's ends, never closer than 4.
            stats->addSpacing(4);
            stats->addStretch(1);
        }
        statValues_[i] = new TextLine(HUDType::chakraFont(12, QFont::Bold), TextLine::Fit::whole, this);
        statLabels_[i] = new TextLine(HUDType::chakraFont(10, QFont::Normal), TextLine::Fit::whole, this);
        statValues_[i]->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        statLabels_[i]->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        stats->addWidget(statValues_[i], 0, Qt::AlignBottom);
        stats->addSpacing(3);
        stats->addWidget(statLabels_[i], 0, Qt::AlignBottom);
        alignBaselines({statValues_[i], statLabels_[i]});
    }
    column->addLayout(stats);
    applyColors();
}

void WeekMiniCard::setSeries(const WeekSeries& series, const platform::TimeZone& zone) {
    // Stored first, since the chart's paint and applyColors read series_ rather than the argument.
    series_ = series;
    const auto compact = WeekCopy::compact(series, zone);
    badge_->setBadge(q(compact.badge), PopoverModel::weekBadgeSeverity(series, compact.standing));
    headline_->setText(q(compact.headline));
    resetLine_->setText(q(compact.resetLine));
    // At most two stats are shown; a list with fewer fills only the slots it has.
    for (std::size_t i = 0; i < 2 && i < compact.stats.size(); ++i) {
        statValues_[i]->setText(q(compact.stats[i].value));
        statLabels_[i]->setText(q(compact.stats[i].label));
    }
    applyColors();
}

void WeekMiniCard::applyColors() {
    const Appearance a = appearance();
    eyebrow_->setColor(Palette::faint(a));
    badge_->setAppearance(a);
    const auto standing = WeekCopy::standing(series_);
    // weekHeadlineInInk chooses between plain ink and a readable form of the week's tint for the
    // headline.
    headline_->setColor(PopoverModel::weekHeadlineInInk(series_, standing)
                            ? Palette::ink(a)
                            : Palette::readable(tintColor(WeekCopy::tint(series_), a), a));
    resetLine_->setColor(secondaryText(a));
    for (int i = 0; i < 2; ++i) {
        statValues_[i]->setColor(Palette::ink(a));
        statLabels_[i]->setColor(secondaryText(a));
    }
    chart_->update();
}

void WeekMiniCard::mouseReleaseEvent(QMouseEvent* event) {
    // Counts as a click only when the left button is released inside the card, so dragging off the
    // card cancels it; an unset callback is skipped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && open_) open_();
}

QString WeekMiniCard::headlineText() const { return headline_->text(); }
QString WeekMiniCard::badgeText() const { return badge_->label(); }
QString WeekMiniCard::resetLineText() const { return resetLine_->text(); }

// ---- FirstRunCard ----

FirstRunCard::FirstRunCard(QWidget* parent) : HudCard(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(9);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    icon_ = new PaintedView(this);
    icon_->setFixedSize(15, 15);
    // The colour is read from appearance() when the icon paints, which is why applyColors ends
    // with icon_->update().
    icon_->setPaint([this](QPainter& painter, const QRectF& rect) {
        paintGlyph(painter, rect, Glyph::uptrend, Palette::accent(appearance()));
    });
    title_ = plainLabel(HUDType::chakraFont(13, QFont::DemiBold), Wrap::no, this);
    header->addWidget(icon_, 0, Qt::AlignVCenter);
    header->addWidget(title_, 1, Qt::AlignVCenter);
    column->addLayout(header);
    body_ = plainLabel(HUDType::chakraFont(11.5, QFont::Normal), Wrap::yes, this);
    column->addWidget(body_);
    button_ = new ChipButton(HUDType::chakraFont(11, QFont::Medium), 10, 5, this);
    button_->setLabel(tr("See a sample week"));
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (sample_) sample_();
    });
    column->addWidget(button_, 0, Qt::AlignLeft);
    applyColors();
}

void FirstRunCard::setReadiness(Readiness readiness) {
    // Only the texts depend on readiness, so no recolour follows.
    const auto texts = PopoverModel::firstRun(readiness);
    title_->setText(q(texts.title));
    body_->setText(q(texts.body));
}

void FirstRunCard::applyColors() {
    const Appearance a = appearance();
    setTextColor(title_, Palette::ink(a));
    setTextColor(body_, secondaryText(a));
    button_->setColor(Palette::accent(a), Palette::readableOnWash(Palette::accent(a), Palette::accent(a), 0.16, a));
    icon_->update();
}

} // namespace brimwell
