/*
 * Builds the dashboard window's content. DashboardView holds a tab widget with the This Week
 * column inside a scroll area, plus the Models and History tabs, and passes each snapshot,
 * appearance and set of display flags on to them. WeekBodyView creates all its children once in
 * its constructor. setWeek, setChoice, setZone and setAppearance each store state and then call
 * refresh, which rebuilds every text, tint, tile set, chart model, legend and log from the stored
 * week. The what-if panel's choice comes back through setChoice, so pressing a chip re-renders the
 * whole column. bindStore and bindDisplayOptions connect signals to these setters and apply them
 * once right away.
 */
#include "RavenmoorApp/Widgets/DashboardView.hpp"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "RavenmoorApp/Logic/DashboardModel.hpp"
#include "RavenmoorApp/Logic/WeekCopy.hpp"
#include "RavenmoorApp/Paint/DashPaint.hpp"
#include "RavenmoorApp/Paint/DashboardPaint.hpp"
#include "RavenmoorApp/Paint/HUDSurface.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Shell/DisplayOptions.hpp"
#include "RavenmoorApp/Shell/UsageStore.hpp"
#include "RavenmoorApp/Widgets/DashboardPieces.hpp"
#include "RavenmoorApp/Widgets/WeekChartView.hpp"
#include "RavenmoorApp/Widgets/WhatIfPanelView.hpp"

namespace brimwell {
namespace {

// The labels are plain text, so strings from the snapshot are never read as rich text. They
// word-wrap and ignore selection and clicks.
QLabel* plainLabel(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// Both WindowText and ButtonText are set, so the same call colours both the labels and the session
// log's tool button.
void setTextColor(QWidget* w, const QColor& color) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    w->setPalette(palette);
}

// Maps a stat's standing to a tile tint: comfortable gives cyan, close gives warn, over gives
// crit, and no standing gives no tint.
std::optional<Dashboard::Tint> standingTint(const std::optional<WeekCopy::Standing>& s) {
    if (!s) return std::nullopt;
    switch (*s) {
    case WeekCopy::Standing::comfortable: return Dashboard::Tint::cyan;
    case WeekCopy::Standing::close: return Dashboard::Tint::warn;
    case WeekCopy::Standing::over: break;
    }
    // This return sits after the switch, so over, and any value the switch does not name, ends as
    // crit.
    return Dashboard::Tint::crit;
}

// A tab's icon drawn for the appearance, at the screen's pixel ratio.
QIcon tabIcon(TabGlyph glyph, Appearance a, double dpr) {
    // The pixmap is sized in device pixels (32×32 at ratio 2) but painted in 16×16 logical
    // coordinates, which keeps the icon sharp.
    QPixmap pixmap(QSize(16, 16) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintTabGlyph(p, QRectF(0, 0, 16, 16), glyph, DashPaint::primary(a));
    return QIcon(pixmap);
}

} // namespace

WeekBodyView::WeekBodyView(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(16);

    empty_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch();
    // The empty state and the week column share the outer layout, and refresh keeps exactly one of
    // them visible.
    emptyMark_ = new SymbolView(Glyph::gauge, 40, empty_);
    emptyLayout->addWidget(emptyMark_, 0, Qt::AlignHCenter);
    emptyLayout->addSpacing(6);
    emptyTitle_ = plainLabel(empty_, HUDType::chakraFont(17, QFont::DemiBold));
    emptyTitle_->setText(QString::fromUtf8(Dashboard::emptyTitle));
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyText_ = plainLabel(empty_, HUDType::chakraFont(12.5, QFont::Normal));
    emptyText_->setText(QString::fromUtf8(Dashboard::emptyDescription));
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyTitle_);
    emptyLayout->addWidget(emptyText_);
    emptyLayout->addStretch();
    // Stretch factor 1 lets the empty state fill the height, so its two stretches centre the
    // message vertically.
    outer->addWidget(empty_, 1);

    week_ = new QWidget(this);
    auto* column = new QVBoxLayout(week_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    headline_ = plainLabel(week_, DashPaint::tracked(HUDType::chakraFont(22, QFont::DemiBold), -0.3));
    body_ = plainLabel(week_, HUDType::chakraFont(12.5, QFont::Normal));
    words->addWidget(headline_);
    words->addWidget(body_);
    header->addLayout(words, 1);
    header->addSpacing(12);
    chip_ = new WeekChipView(week_);
    header->addWidget(chip_, 0, Qt::AlignTop);
    column->addLayout(header);

    banner_ = new BannerView(week_);
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(11, 11, 11, 11);
    bannerRow->setSpacing(12);
    bannerMark_ = new SymbolView(Glyph::gauge, 14, banner_);
    auto* bannerText = plainLabel(banner_, HUDType::chakraFont(12, QFont::Normal));
    bannerText->setText(QString::fromUtf8(Dashboard::bannerText));
    // The object name is how setAppearance finds this label again, since no member points to it.
    bannerText->setObjectName("bannerText");
    settings_ = new QPushButton("Open Settings", banner_);
    settings_->setFont(HUDType::chakraFont(11.5, QFont::DemiBold));
    connect(settings_, &QPushButton::clicked, this, [this] {
        // The callback may be unset, in which case the button does nothing.
        if (onOpenSettings) onOpenSettings();
    });
    bannerRow->addWidget(bannerMark_);
    bannerRow->addWidget(bannerText, 1);
    bannerRow->addSpacing(8);
    bannerRow->addWidget(settings_);
    column->addWidget(banner_);

    whatIf_ = new WhatIfPanelView(week_);
    // Chip presses come back through setChoice, which ignores a repeated choice and otherwise
    // refreshes the column.
    whatIf_->onChoice = [this](const WhatIf::Choice& c) { setChoice(c); };
    column->addWidget(whatIf_);

    tiles_ = new StatTilesView(week_);
    column->addWidget(tiles_);

    chart_ = new WeekChartView(week_);
    auto* chartBox = new QVBoxLayout;
    chartBox->setContentsMargins(0, 4, 0, 4);
    chartBox->addWidget(chart_);
    column->addLayout(chartBox);

    legend_ = new LegendView(week_);
    column->addWidget(legend_);

    logToggle_ = new QToolButton(week_);
    logToggle_->setText("Session log");
    logToggle_->setArrowType(Qt::RightArrow);
    logToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    logToggle_->setAutoRaise(true);
    logToggle_->setFont(HUDType::chakraFont(11.5, QFont::DemiBold));
    log_ = new SessionRowsView(week_);
    log_->setVisible(false);
    // A disclosure, not a toggle button: the open log shows in the arrow, never as a pressed
    // button.
    connect(logToggle_, &QToolButton::clicked, this, [this] {
        // isHidden is read before anything changes, so a hidden log opens and an open one closes.
        const bool open = log_->isHidden();
        logToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        log_->setVisible(open);
    });
    column->addWidget(logToggle_, 0, Qt::AlignLeft);
    column->addWidget(log_);
    column->addStretch();
    outer->addWidget(week_);

    // Sets the dark colours and runs a first refresh, which shows the empty state because series_
    // is still empty.
    setAppearance(Appearance::dark);
}

QWidget* WeekBodyView::banner() const { return banner_; }

void WeekBodyView::setZone(const platform::TimeZone& zone) {
    zone_ = zone;
    refresh();
}

void WeekBodyView::setWeek(const std::optional<WeekSeries>& series, bool showingSample) {
    // A new week or a switch between weeks that start apart clears the choice; the first
    // week shown keeps it (there is none yet).
    const auto startOf = [](const std::optional<WeekSeries>& s) { return s ? std::optional<Date>(s->windowStart) : std::nullopt; };
    // The first call never clears the choice. Later, going from the live week to a sample with a
    // different windowStart clears it, and so does going from a week to none, because nullopt
    // differs from any start.
    if (hasShownWeek_ && startOf(series) != startOf(series_)) choice_ = {};
    hasShownWeek_ = true;
    series_ = series;
    showingSample_ = showingSample;
    refresh();
}

void WeekBodyView::setChoice(const WhatIf::Choice& choice) {
    if (choice == choice_) return;
    choice_ = choice;
    refresh();
}

void WeekBodyView::setAppearance(Appearance a) {
    appearance_ = a;
    setTextColor(emptyTitle_, DashPaint::primary(a));
    setTextColor(emptyText_, DashPaint::secondary(a));
    setTextColor(body_, DashPaint::secondary(a));
    setTextColor(logToggle_, DashPaint::secondary(a));
    // The banner's text label is found by the object name set in the constructor.
    setTextColor(banner_->findChild<QLabel*>("bannerText"), DashPaint::primary(a));
    bannerMark_->setColor(Palette::warn(a));
    emptyMark_->setColor(DashPaint::secondary(a));
    banner_->setAppearance(a);
    whatIf_->setAppearance(a);
    chart_->setAppearance(a);
    // The refresh re-derives the headline colour and passes the appearance to the chip, tiles,
    // legend and log, which take it along with their values.
    refresh();
}

void WeekBodyView::setDisplayFlags(DisplayFlags flags) {
    banner_->setDisplayFlags(flags);
    whatIf_->setDisplayFlags(flags);
    tiles_->setDisplayFlags(flags);
}

void WeekBodyView::refresh() {
    // Without a series only the empty state is shown; the hidden children keep the last week's
    // values until a new week arrives.
    empty_->setVisible(!series_);
    week_->setVisible(series_.has_value());
    if (!series_) return;
    const WeekSeries& s = *series_;
    const auto copy = WeekCopy::content(s, zone_);
    const auto tint = Dashboard::weekTint(s);

    headline_->setText(QString::fromStdString(copy.headline));
    body_->setText(QString::fromStdString(copy.body));
    // The headline uses ink when headlineInInk says so; otherwise it uses a readable form of the
    // week's tint for this appearance.
    setTextColor(headline_, Dashboard::headlineInInk(s)
                                ? Palette::ink(appearance_)
                                : Palette::readable(DashPaint::tint(tint, appearance_), appearance_));
    chip_->setChip(Dashboard::chipText(s, showingSample_), appearance_);

    // At the typical-weeks scale the banner shows and the what-if panel never does. Otherwise the
    // panel shows only when the series has what-if data.
    const bool typical = s.scale == SeriesScale::typicalWeeks;
    banner_->setVisible(typical);
    const bool panel = !typical && s.whatIf.has_value();
    whatIf_->setVisible(panel);
    // The panel gets new inputs only while it is visible.
    if (panel) whatIf_->setInputs(s, *s.whatIf, choice_, zone_);

    std::vector<StatTile> tiles;
    for (const auto& stat : copy.stats) tiles.push_back({stat.value, stat.unit, stat.label, standingTint(stat.standing)});
    tiles_->setTiles(std::move(tiles), appearance_);

    // The factor is worked out once from the choice and used for both the chart and the legend, so
    // the legend's what-if lines match the chart.
    const auto factor = WhatIf::dashboardFactor(s, choice_);
    // Starting from the chart's current model keeps every field that this method does not set.
    WeekChartModel model = chart_->model();
    model.series = s;
    model.tint = tint;
    model.whatIfFactor = factor;
    model.zone = zone_;
    chart_->setModel(std::move(model));

    legend_->setLegend(Dashboard::legendLines(s, factor.has_value()), Dashboard::drawnBuckets(s), tint, appearance_);
    log_->setRows(Dashboard::sessionLog(s, zone_), appearance_);
}

DashboardView::DashboardView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(680, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    tabs_->setFocusPolicy(Qt::NoFocus);

    weekScroll_ = new QScrollArea(tabs_);
    weekScroll_->setWidgetResizable(true);
    weekScroll_->setFrameShape(QFrame::NoFrame);
    // The vertical bar is always shown and the horizontal one never, so the column takes the
    // viewport's width and its labels wrap to it.
    weekScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    weekScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; setWidget gives the scroll area ownership of it.
    weekBody_ = new WeekBodyView;
    weekScroll_->setWidget(weekBody_);
    // Auto-fill is turned off on the viewport and the body, so the ground painted by DashboardView
    // shows through.
    weekScroll_->viewport()->setAutoFillBackground(false);
    weekBody_->setAutoFillBackground(false);
    models_ = new ModelsTabView(tabs_);
    history_ = new CalendarTabView(tabs_);
    tabs_->addTab(weekScroll_, "This Week");
    tabs_->addTab(models_, "Models");
    tabs_->addTab(history_, "History");
    layout->addWidget(tabs_);
    // Also sets the tab icons, which need the tabs to exist, so it runs after all three addTab
    // calls.
    setAppearance(Appearance::dark);
}

void DashboardView::setSnapshot(const UsageSnapshot& snapshot, bool showingSample) {
    weekBody_->setWeek(snapshot.weekSeries, showingSample);
    models_->setModels(snapshot.models, appearance_);
    // The zone is read again for each snapshot, so the calendar follows a change of the local time
    // zone.
    history_->setDays(snapshot.calendar, platform::TimeZone::current(), appearance_);
}

void DashboardView::bindStore(UsageStore& store) {
    // The lambda keeps a reference to the store, so the store must stay alive while these
    // connections exist.
    const auto show = [this, &store] { setSnapshot(store.shownSnapshot(), store.isShowingSample()); };
    connect(&store, &UsageStore::snapshotChanged, this, show);
    connect(&store, &UsageStore::sampleSnapshotChanged, this, show);
    // Runs once now, so the view shows the current snapshot without waiting for a change signal.
    show();
}

void DashboardView::bindDisplayOptions(DisplayOptions& options) {
    const auto apply = [this, &options] { setDisplayFlags(options.flags()); };
    connect(&options, &DisplayOptions::reduceTransparencyChanged, this, apply);
    connect(&options, &DisplayOptions::increaseContrastChanged, this, apply);
    // Runs once now, so the current options are drawn before any change arrives.
    apply();
}

void DashboardView::setDisplayFlags(DisplayFlags flags) {
    flags_ = flags;
    weekBody_->setDisplayFlags(flags);
    models_->setDisplayFlags(flags);
    history_->setDisplayFlags(flags);
    update();
}

void DashboardView::setAppearance(Appearance a) {
    appearance_ = a;
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, DashPaint::primary(a));
    palette.setColor(QPalette::Window, Palette::ground(a));
    palette.setColor(QPalette::Base, Palette::ground(a));
    palette.setColor(QPalette::Button, Palette::card(a));
    palette.setColor(QPalette::ButtonText, DashPaint::primary(a));
    palette.setColor(QPalette::Text, DashPaint::primary(a));
    setPalette(palette);
    weekBody_->setAppearance(a);
    history_->setAppearance(a);
    // The icons are rendered at the current pixel ratio and are rebuilt only when setAppearance
    // runs.
    const double dpr = devicePixelRatioF();
    tabs_->setTabIcon(0, tabIcon(TabGlyph::week, a, dpr));
    tabs_->setTabIcon(1, tabIcon(TabGlyph::models, a, dpr));
    tabs_->setTabIcon(2, tabIcon(TabGlyph::history, a, dpr));
    models_->setAppearance(a);
    update();
}

void DashboardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The ground is painted here behind the tabs; the scroll area's viewport lets it show through.
    paintHudGround(p, QRectF(0, 0, width(), height()), appearance_, flags_);
}

void DashboardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Nothing in the dashboard starts focused: Qt hands the first focusable child (the
    // settings button, the session log's toggle) the focus when the window opens, so take it
    // back once the window has settled. The timer belongs to this view, so a closed window
    // is never called back.
    QTimer::singleShot(0, this, [this] {
        // Focus is cleared only when it sits inside this view; a focused widget elsewhere in the
        // window is left alone.
        if (QWidget* focused = window()->focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    });
}

} // namespace brimwell
