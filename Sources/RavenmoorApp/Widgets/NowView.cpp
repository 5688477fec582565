/*
 * Builds the popover once in the constructor and then changes only what each part shows. setState
 * maps a PopoverState onto the parts: PopoverModel picks the snapshot to show, the body (cards,
 * warming row or first-run card) and which cards appear, and this code toggles visibility and
 * feeds each part its values. Colours depend on appearance_ and statusIsError_, so applyColors
 * runs after every state or appearance change. refit then lays out every nested layout and fixes
 * the height for the fixed width, so the popover has its size before it is shown. Every click
 * leaves as one of the class's signals.
 */
#include "RavenmoorApp/Widgets/NowView.hpp"

#include "Platform/Clock.hpp"
#include "RavenmoorApp/Paint/HUDSurface.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Widgets/HudParts.hpp"
#include "RavenmoorApp/Widgets/PopoverCards.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace brimwell {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The header chips' text: amber over their amber wash, dark enough to read in the light.
QColor headerChipText(Appearance a) { return Palette::readableOnWash(Palette::warn(a), Palette::warn(a), 0.16, a); }

// Returns the first meter of `kind`, or null when the snapshot has none; the pointer points into
// snap.meters, so it is valid only while that snapshot is.
const WindowState* findMeter(const UsageSnapshot& snap, WindowKind kind) {
    for (const auto& m : snap.meters)
        if (m.kind == kind) return &m;
    return nullptr;
}

} // namespace

// Every part is parented to this view, so Qt deletes them with it; the constructor ends by showing
// a warming state, so the view is complete before any setState.
NowView::NowView(QWidget* parent)
    : QWidget(parent), clock_(platform::systemNow), zone_(platform::TimeZone::current()) {
    setWindowTitle(QStringLiteral("Brimwell"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(7);
    wordmark_ = new PaintedView(this);
    // Hint and fixed size are the same, the wordmark's size at 11 plus 2 each way, so the layout
    // can neither grow nor shrink it.
    wordmark_->setHint(Wordmark::size(11).toSize() + QSize(2, 2));
    wordmark_->setFixedSize(Wordmark::size(11).toSize() + QSize(2, 2));
    wordmark_->setAccessibleName(QString::fromUtf8(Wordmark::accessibleName));
    // The paint reads appearance_ when it draws, so an appearance change only needs the repaint in
    // applyColors.
    wordmark_->setPaint([this](QPainter& painter, const QRectF& rect) { Wordmark::paint(painter, rect, 11, appearance_); });
    sampleChip_ = new HeaderChip(this);
    exit_ = new ChipButton(HUDType::chakraFont(10.5, QFont::DemiBold), 0, 0, this);
    exit_->setWash(false);
    exit_->setLabel(tr("Exit"));
    confidenceChip_ = new HeaderChip(this);
    header->addWidget(wordmark_, 0, Qt::AlignVCenter);
    // The stretch keeps the wordmark at the left and pushes the chips and the exit button to the
    // right edge.
    header->addStretch(1);
    header->addWidget(sampleChip_, 0, Qt::AlignVCenter);
    header->addWidget(exit_, 0, Qt::AlignVCenter);
    header->addWidget(confidenceChip_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    session_ = new WindowCard(tr("Current session"), false, this);
    weekMini_ = new WeekMiniCard(this);
    weekWindow_ = new WindowCard(tr("This week"), true, this);
    recommendation_ = new RecommendationRow(this);
    column->addWidget(session_);
    column->addWidget(weekMini_);
    column->addWidget(weekWindow_);
    column->addWidget(recommendation_);

    warming_ = new QWidget(this);
    auto* warmingRow = new QHBoxLayout(warming_);
    warmingRow->setContentsMargins(0, 18, 0, 18);
    warmingRow->setSpacing(8);
    warmingSpinner_ = new Spinner(14, warming_);
    warmingText_ = new TextLine(HUDType::chakraFont(12.5, QFont::Normal), TextLine::Fit::elide, warming_);
    warmingRow->addWidget(warmingSpinner_, 0, Qt::AlignVCenter);
    warmingRow->addWidget(warmingText_, 1, Qt::AlignVCenter);
    column->addWidget(warming_);

    firstRun_ = new FirstRunCard(this);
    column->addWidget(firstRun_);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(0);
    status_ = new TextLine(HUDType::chakraFont(10.5, QFont::Normal), TextLine::Fit::pathsInMiddle, this);
    status_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    footer->addWidget(status_, 0, Qt::AlignVCenter);
    footer->addSpacing(5);
    refresh_ = new GlyphButton(Glyph::refresh, 12, 2, this);
    refresh_->setFixedSize(16, 16);
    refresh_->setToolTip(tr("Refresh now"));
    refresh_->setAccessibleName(tr("Refresh now"));
    // refresh_ and refreshing_ take the same 16 by 16 slot; setState shows exactly one of them, by
    // isRefreshing.
    refreshing_ = new Spinner(10, this);
    refreshing_->setFixedSize(16, 16);
    footer->addWidget(refresh_, 0, Qt::AlignVCenter);
    footer->addWidget(refreshing_, 0, Qt::AlignVCenter);
    // However long an error, the buttons keep the standard 8 apart from it.
    footer->addSpacing(8);
    footer->addStretch(1);
    dashboard_ = new GlyphButton(Glyph::chart, 15, 0, this);
    settings_ = new GlyphButton(Glyph::gear, 15, 14, this);
    quit_ = new GlyphButton(Glyph::power, 15, 14, this);
    dashboard_->setAccessibleName(tr("Dashboard"));
    settings_->setAccessibleName(tr("Settings"));
    quit_->setAccessibleName(tr("Quit"));
    footer->addWidget(dashboard_, 0, Qt::AlignVCenter);
    footer->addWidget(settings_, 0, Qt::AlignVCenter);
    footer->addWidget(quit_, 0, Qt::AlignVCenter);
    column->addLayout(footer);

    connect(exit_, &QAbstractButton::clicked, this, &NowView::exitSampleRequested);
    connect(refresh_, &QAbstractButton::clicked, this, &NowView::refreshRequested);
    connect(dashboard_, &QAbstractButton::clicked, this, &NowView::dashboardRequested);
    connect(settings_, &QAbstractButton::clicked, this, &NowView::settingsRequested);
    connect(quit_, &QAbstractButton::clicked, this, &NowView::quitRequested);
    weekMini_->onOpenDashboard([this] { emit dashboardRequested(); });
    firstRun_->onSample([this] { emit sampleRequested(); });

    // clock_ is read only here, so a clock passed to setClock later changes nothing already shown;
    // the zone it brings is used by the next setState.
    setState(PopoverState{UsageSnapshot::warmingUp(clock_()), std::nullopt, Readiness::warmingUp,
                          StatusLineInstaller::State::notInstalled, std::nullopt, false});
    applyColors();
}

void NowView::setClock(std::function<Date()> clock, platform::TimeZone zone) {
    clock_ = std::move(clock);
    zone_ = std::move(zone);
}

void NowView::setState(const PopoverState& state) {
    // The store view holds pointers into `state`, so it and `snap` must not outlive this call.
    const PopoverModel::StoreView store{&state.snapshot, state.sample ? &*state.sample : nullptr, state.readiness,
                                        state.installState};
    // Every card below reads this one snapshot, whichever PopoverModel::shown picks from the
    // store.
    const UsageSnapshot& snap = PopoverModel::shown(store);
    // Every text on the popover counts from the snapshot's one moment: the tip's "resets in"
    // and the week card were worded then, and a card that read the clock a little later
    // would put "2h 14m left" beside them.
    const Date now = snap.generatedAt;
    const bool sample = state.sample.has_value();

    sampleChip_->setVisible(sample);
    exit_->setVisible(sample);
    if (sample)
        sampleChip_->setChip(QStringLiteral("SAMPLE"), Palette::warn(appearance_), headerChipText(appearance_));
    // The sample chip and the confidence chip never show together: with a sample, the confidence
    // chip is not even asked for.
    const auto chip = sample ? std::nullopt : PopoverModel::confidenceChip(store);
    confidenceChip_->setVisible(chip.has_value());
    if (chip) confidenceChip_->setChip(q(*chip), Palette::warn(appearance_), headerChipText(appearance_));

    body_ = PopoverModel::body(store);
    // Outside the cards body the list stays empty, so has() is false for every card and all four
    // are hidden.
    const auto cards = body_ == PopoverModel::Body::cards ? PopoverModel::cards(snap) : std::vector<PopoverModel::Card>{};
    auto has = [&](PopoverModel::Card card) { return std::find(cards.begin(), cards.end(), card) != cards.end(); };

    session_->setVisible(has(PopoverModel::Card::sessionWindow));
    // A window card is fed only when it is listed and its meter exists; a listed card without its
    // meter is shown but keeps its previous reading.
    if (const auto* m = findMeter(snap, WindowKind::session5h); m && has(PopoverModel::Card::sessionWindow))
        session_->setMeter(*m, PopoverModel::cardReading(snap, *m), now, zone_);
    weekMini_->setVisible(has(PopoverModel::Card::weekMini));
    if (snap.weekSeries && has(PopoverModel::Card::weekMini)) weekMini_->setSeries(*snap.weekSeries, zone_);
    weekWindow_->setVisible(has(PopoverModel::Card::weekWindow));
    if (const auto* m = findMeter(snap, WindowKind::weeklyAll); m && has(PopoverModel::Card::weekWindow))
        weekWindow_->setMeter(*m, PopoverModel::cardReading(snap, *m), now, zone_);
    recommendation_->setVisible(has(PopoverModel::Card::recommendation));
    // The recommendation is handed over whenever the snapshot has one, even while its row is
    // hidden.
    if (snap.recommendation) recommendation_->setRecommendation(*snap.recommendation);

    warming_->setVisible(body_ == PopoverModel::Body::warming);
    // The warming row's text and spinner depend only on whether there is a last error, not on the
    // readiness.
    const auto warmingRow = PopoverModel::warmingRow(state.lastError.has_value());
    warmingText_->setText(q(warmingRow.text));
    warmingSpinner_->setVisible(warmingRow.turning);
    firstRun_->setVisible(body_ == PopoverModel::Body::firstRun);
    firstRun_->setReadiness(state.readiness);

    // Kept for applyColors, which picks the error colour for the status line from it.
    statusIsError_ = state.lastError.has_value();
    if (state.lastError) {
        // An error uses the smaller 9 point face, against 10.5 for the update time, so more of a
        // long message fits.
        status_->setFont(HUDType::chakraFont(9, QFont::Normal));
        status_->setText(q(*state.lastError));
        // A long error takes the free space; a path in it gives way before its reason does.
        status_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        status_->setFont(HUDType::chakraFont(10.5, QFont::Normal));
        // The "updated" time is the shown snapshot's moment in zone_, not the time of this call.
        status_->setText(q(PopoverModel::updatedText(snap.generatedAt, zone_)));
        status_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    refresh_->setVisible(!state.isRefreshing);
    refreshing_->setVisible(state.isRefreshing);
    // Colours first, then refit: refit measures the final texts and fonts, and the status line's
    // colour depends on statusIsError_, set just above.
    applyColors();
    refit();
}

void NowView::setAppearance(Appearance appearance, DisplayFlags flags) {
    appearance_ = appearance;
    flags_ = flags;
    for (HudCard* card : std::initializer_list<HudCard*>{session_, weekMini_, weekWindow_, recommendation_, firstRun_})
        card->setAppearance(appearance, flags);
    // Only chips that would show are tinted again, keeping their label; a hidden chip gets the new
    // appearance the next time setState sets it.
    for (HeaderChip* chip : {sampleChip_, confidenceChip_})
        if (chip->isVisibleTo(this))
            chip->setChip(chip->label(), Palette::warn(appearance), headerChipText(appearance));
    applyColors();
    update();
}

void NowView::applyColors() {
    exit_->setColor(Palette::accent(appearance_), Palette::readable(Palette::accent(appearance_), appearance_));
    warmingSpinner_->setColor(secondaryText(appearance_));
    warmingText_->setColor(secondaryText(appearance_));
    status_->setColor(statusIsError_ ? Palette::readable(Palette::crit(appearance_), appearance_)
                                  : tertiaryText(appearance_));
    refresh_->setColor(secondaryText(appearance_));
    refreshing_->setColor(secondaryText(appearance_));
    for (GlyphButton* button : {dashboard_, settings_, quit_}) button->setColor(secondaryText(appearance_));
    // The wordmark draws with appearance_ inside its paint function, so a repaint is all it needs.
    wordmark_->update();
}

void NowView::refit() {
    setFixedWidth(fixedWidth);
    // While the popover is hidden, a part that changes only marks its card's outer layout
    // stale: the rows nested in it keep their cached sizes (a wrapped label that got its text
    // still counts as one line), until the card is laid out on screen, which is too late for
    // a popover sized before it opens. So every card is laid out here, innermost first.
    const auto parts = findChildren<QWidget*>();
    // Walked backwards, so every nested layout is activated before the layouts that contain it, as
    // the comment above needs.
    for (auto part = parts.crbegin(); part != parts.crend(); ++part) {
        if (QLayout* inner = (*part)->layout()) {
            inner->invalidate();
            inner->activate();
        }
    }
    auto* column = layout();
    column->invalidate();
    column->activate();
    // With wrapped text in it, the column reports a height for the fixed width; otherwise its size
    // hint's height is used.
    const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(fixedWidth)
                                                   : column->totalSizeHint().height();
    setFixedHeight(height);
}

// Only the HUD ground is painted here; every child paints itself over it.
void NowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintHudGround(painter, QRectF(rect()), appearance_, flags_);
}

// isVisibleTo(this) reads the chips' own flags, so the answer holds while the popover is hidden;
// with neither chip it is empty.
QString NowView::chipText() const {
    if (sampleChip_->isVisibleTo(this)) return sampleChip_->label();
    return confidenceChip_->isVisibleTo(this) ? confidenceChip_->label() : QString();
}

QString NowView::statusText() const { return status_->text(); }
// text() is the whole message, shownText() what the line draws at its width after shortening.
QString NowView::statusShown() const { return status_->shownText(); }
QString NowView::warmingText() const { return warmingText_->text(); }
QAbstractButton* NowView::refreshButton() const { return refresh_; }
QAbstractButton* NowView::exitButton() const { return exit_; }
QAbstractButton* NowView::dashboardButton() const { return dashboard_; }
QAbstractButton* NowView::settingsButton() const { return settings_; }
QAbstractButton* NowView::quitButton() const { return quit_; }

} // namespace brimwell
