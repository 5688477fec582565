/*
 * Tests for the dashboard window and its parts: the week tab's chart, banner, what-if panel and
 * session log, the History calendar, and the view's bindings to a usage store and display options.
 * Most tests build a UsageSnapshot from a chart scene with snapshotOf, hand it to the view, then
 * either render it offscreen and sample pixels or drive the mouse with QTest and read back hover,
 * choice and visibility state. Pixel checks use near, a per-channel tolerance, because painted
 * colours blend with glows and antialiasing. Several tests rely on order: a model or week is set
 * before the widget is shown or rendered, and hover is checked only after a mouse move.
 */
#include "RavenmoorApp/Widgets/DashboardView.hpp"

#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "../Logic/ChartScenes.hpp"
#include "WidgetTestSupport.hpp"
#include "RavenmoorApp/Paint/DashPaint.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Widgets/DashboardPieces.hpp"
#include "RavenmoorApp/Widgets/WeekChartView.hpp"
#include "RavenmoorApp/Widgets/WhatIfPanelView.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

using namespace testing;

// Starts from a warming-up snapshot at the series' own now, then fills the week series, model
// counts and two calendar cells, so every tab has something to draw.
UsageSnapshot snapshotOf(const WeekSeries& s) {
    UsageSnapshot snap = UsageSnapshot::warmingUp(s.now);
    snap.weekSeries = s;
    snap.models.byClass = {{ModelClass::opus, 3}, {ModelClass::sonnet, 1}};
    snap.calendar = {{at(-9), 1, 2}, {at(15), 1, 4}};
    return snap;
}

// Compares red, green and blue separately and ignores alpha; with tolerance 14, (100,100,100)
// against (110,95,100) passes, and (100,100,100) against (115,100,100) fails.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(DashboardView, RendersTheFourWeeksInBothAppearances) {
    for (const auto& scene : chartScenes()) {
        for (Appearance a : {Appearance::dark, Appearance::light}) {
            DashboardView view;
            view.setAppearance(a);
            view.setSnapshot(snapshotOf(scene.series), false);
            // A 900 by 1100 widget at scale 2.0 gives an 1800 by 2200 image, so widget coordinates
            // are doubled below when sampling pixels.
            const QImage image = renderWidget(view, QSize(900, 1100), 2.0);
            const std::string what = scene.name + (a == Appearance::dark ? " dark" : " light");
            ASSERT_EQ(image.size(), QSize(1800, 2200)) << what;
            // The ground fills the window under its faint glows.
            EXPECT_TRUE(near(image.pixelColor(900, 2190), Palette::ground(a), 14)) << what;
            // The headline is in ink for a comfortable capped week, else in the week's tint (as
            // a text, dark enough to read in the light).
            const auto* headline = view.weekBody()->findChildren<QLabel*>().value(2);
            // value(2) yields null when the body has fewer than three labels, so the assert stops
            // the test before the palette is read.
            ASSERT_NE(headline, nullptr);
            const QColor expected = Dashboard::headlineInInk(scene.series)
                                        ? Palette::ink(a)
                                        : Palette::readable(DashPaint::tint(Dashboard::weekTint(scene.series), a), a);
            EXPECT_EQ(headline->palette().color(QPalette::WindowText), expected) << what;
            // The chart is laid out and painted: the readout tick in the week's tint.
            auto* chart = view.weekBody()->chart();
            // A chart under 300 high would mean the layout squeezed it, and the tick position
            // below would not be reliable.
            ASSERT_GE(chart->height(), 300) << what;
            const auto f = WeekChart::frame(scene.series, chart->width(), chart->height());
            // The tick sits three pixels right of the top panel's edge, at the height of the
            // likely end of the cone, and is mapped from chart to view coordinates.
            const QPoint tick = chart->mapTo(&view, QPoint(int(f.top.right() + 3), int(f.topY(scene.series.coneLikelyEnd.used))));
            const QColor tint = DashPaint::tint(Dashboard::weekTint(scene.series), a);
            // Counts matching pixels in the 5 by 5 square, 25 in all, around the doubled point;
            // more than three must be within 40 of the tint.
            int hits = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    hits += near(image.pixelColor(2 * tick.x() + dx, 2 * tick.y() + dy), tint, 40);
            EXPECT_GT(hits, 3) << what;
            // The banner shows only on the typical-weeks scale, and the what-if panel only on the
            // cap-fraction scale when the series carries what-if data.
            EXPECT_EQ(view.weekBody()->banner()->isVisibleTo(&view), scene.series.scale == SeriesScale::typicalWeeks)
                << what;
            EXPECT_EQ(view.weekBody()->whatIfPanel()->isVisibleTo(&view),
                      scene.series.scale == SeriesScale::capFraction && scene.series.whatIf.has_value())
                << what;
        }
    }
}

TEST(DashboardView, ASampleWeekOnTypicalWeeksKeepsTheBannerAndNoPanel) {
    auto s = chartScenes()[3].series; // no gauge
    // Scene 0's what-if data is grafted on, so the hidden panel is due to the scale and not to
    // missing data.
    s.whatIf = chartScenes()[0].series.whatIf;
    DashboardView view;
    view.setSnapshot(snapshotOf(s), true);
    renderWidget(view, QSize(900, 1100));
    EXPECT_TRUE(view.weekBody()->banner()->isVisibleTo(&view));
    EXPECT_FALSE(view.weekBody()->whatIfPanel()->isVisibleTo(&view));
    // The banner leads with the gauge symbol in warn.
    const auto* mark = view.weekBody()->banner()->findChild<SymbolView*>();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->color(), Palette::warn(view.appearance()));
    EXPECT_EQ(mark->size(), QSize(14, 14));
}

TEST(DashboardView, NoWeekShowsTheEmptyStateAndOtherTabsStillDraw) {
    DashboardView view;
    auto snap = UsageSnapshot::warmingUp(at(0));
    snap.models.byClass = {{ModelClass::opus, 1}};
    view.setSnapshot(snap, false);
    // No week series here, and the image matches the widget size because no scale factor is
    // passed.
    const QImage image = renderWidget(view, QSize(700, 600));
    EXPECT_EQ(image.size(), QSize(700, 600));
    EXPECT_FALSE(view.weekBody()->chart()->isVisibleTo(&view));
    // The empty state shows the gauge symbol over its title.
    int symbols = 0;
    // Each bool adds 0 or 1, counting only the symbols visible within the view.
    for (auto* symbol : view.weekBody()->findChildren<SymbolView*>()) symbols += symbol->isVisibleTo(&view);
    EXPECT_EQ(symbols, 1);
    // The History tab at index 2 is the one the calendar test switches to.
    EXPECT_EQ(view.tabs()->count(), 3);
    EXPECT_EQ(view.tabs()->tabText(2), "History");
}

TEST(WeekChartView, HoverFollowsTheMouseAndTheTooltipIsNotClippedByTheChart) {
    const auto s = chartScenes()[0].series;
    QWidget window;
    window.resize(1000, 500);
    // The chart sits at (20, 100) inside a larger window, so a tooltip parented to the window can
    // spill past the chart's own bounds.
    auto* chart = new WeekChartView(&window);
    chart->setGeometry(20, 100, 860, 340);
    WeekChartModel m;
    m.series = s;
    m.zone = utc();
    chart->setModel(m);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The frame is computed at the chart's own size, so its coordinates are chart-local and match
    // the points given to mouseMove on the chart.
    const auto f = WeekChart::frame(s, 860, 340);
    // Below the time of at(62), in the middle of the bar panel, lies the third session.
    QTest::mouseMove(chart, QPoint(int(f.px(at(62))), int(f.bottom.midY())));
    ASSERT_TRUE(chart->hoverTarget());
    EXPECT_EQ(chart->hoverTarget()->kind, WeekChart::HoverTarget::Kind::session);
    EXPECT_EQ(chart->hoverTarget()->session, s.sessions[2]);
    ASSERT_NE(chart->tooltip(), nullptr);
    EXPECT_EQ(chart->tooltip()->parentWidget(), &window); // stands over the chart's neighbours

    QTest::mouseMove(chart, QPoint(int(f.px(at(120))), int(f.top.midY())));
    ASSERT_TRUE(chart->hoverTarget());
    EXPECT_EQ(chart->hoverTarget()->kind, WeekChart::HoverTarget::Kind::curve);
    // Near the right edge the card flips to the pointer's left.
    const QPoint right(int(f.top.right()) - 5, 40);
    QTest::mouseMove(chart, right);
    ASSERT_NE(chart->tooltip(), nullptr);
    EXPECT_LT(chart->tooltip()->x(), chart->mapTo(&window, right).x());

    // The gap above the bar panel, between bars: nothing.
    QTest::mouseMove(chart, QPoint(int(f.px(at(50))), int(f.bottom.y - 8)));
    EXPECT_FALSE(chart->hoverTarget());
    EXPECT_EQ(chart->tooltip(), nullptr);

    QTest::mouseMove(chart, QPoint(int(f.px(at(120))), int(f.top.midY())));
    ASSERT_TRUE(chart->hoverTarget());
    QWidget* card = chart->tooltip();
    ASSERT_NE(card, nullptr);
    // After the leave event, hover and the tooltip accessor clear at once, while the kept pointer
    // lets the test watch the card itself hide within two seconds.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chart, &leave);
    EXPECT_FALSE(chart->hoverTarget());
    EXPECT_EQ(chart->tooltip(), nullptr);
    // The card fades out, then is gone.
    EXPECT_TRUE(QTest::qWaitFor([card] { return card->isHidden(); }, 2000));
}

TEST(WeekChartView, HoverSurvivesANewSnapshot) {
    const auto s = chartScenes()[0].series;
    WeekChartView chart;
    chart.resize(860, 340);
    WeekChartModel m;
    m.series = s;
    m.zone = utc();
    chart.setModel(m);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    const auto f = WeekChart::frame(s, 860, 340);
    QTest::mouseMove(&chart, QPoint(int(f.px(at(120))), int(f.top.midY())));
    ASSERT_TRUE(chart.hoverTarget());
    // Only usedNow changes, so the hover target is expected to outlast a model that keeps the same
    // week.
    m.series.usedNow = 0.55;
    chart.setModel(m);
    EXPECT_TRUE(chart.hoverTarget());
}

TEST(WeekBodyView, WhatIfChoiceSurvivesUpdatesAndClearsWithANewWeek) {
    const auto s = chartScenes()[0].series;
    WeekBodyView body;
    body.resize(900, 1200);
    body.setWeek(s, false);
    auto* panel = body.whatIfPanel();
    // setWeek wires the panel's callback; without it a chip press would reach nothing.
    ASSERT_TRUE(panel->onChoice);
    body.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&body));

    // Press the Sonnet chip as a person would.
    const auto layout = panel->layout();
    const auto sonnet = std::find_if(layout.modelChips.begin(), layout.modelChips.end(),
                                     [](const auto& c) { return c.first == ModelClass::sonnet; });
    ASSERT_NE(sonnet, layout.modelChips.end());
    QTest::mouseClick(panel, Qt::LeftButton, {}, sonnet->second.center().toPoint());
    EXPECT_EQ(body.choice().model, ModelClass::sonnet);
    EXPECT_TRUE(body.chart()->model().whatIfFactor);
    EXPECT_TRUE(panel->panel().changed);

    auto later = s;
    later.usedNow = 0.55;
    // Same window with new numbers keeps the Sonnet choice.
    body.setWeek(later, false);
    EXPECT_EQ(body.choice().model, ModelClass::sonnet); // same week, new numbers

    auto next = s;
    next.windowStart = s.windowStart + kWeek;
    next.windowEnd = s.windowEnd + kWeek;
    // This update moves the window by kWeek and passes true; afterwards the choice is back to its
    // default and the chart has no what-if factor.
    body.setWeek(next, true);
    EXPECT_EQ(body.choice(), WhatIf::Choice{});
    EXPECT_FALSE(body.chart()->model().whatIfFactor);
}

TEST(WhatIfPanelView, AChipActsOnlyWhenPressedAndReleasedOnIt) {
    const auto s = chartScenes()[0].series;
    WhatIfPanelView panel;
    std::vector<WhatIf::Choice> chosen;
    panel.onChoice = [&](const WhatIf::Choice& c) { chosen.push_back(c); };
    panel.setInputs(s, *s.whatIf, {}, utc());
    // Sized to the panel's height for 860, so every chip is laid out inside the widget.
    panel.resize(860, panel.heightForWidth(860));
    const auto layout = panel.layout();
    ASSERT_GE(layout.modelChips.size(), 2u);
    const QPoint first = layout.modelChips[0].second.center().toPoint();
    const QPoint second = layout.modelChips[1].second.center().toPoint();

    // Pressed on one chip, released on another (or beside the chips): nothing.
    QTest::mousePress(&panel, Qt::LeftButton, {}, first);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, second);
    QTest::mousePress(&panel, Qt::LeftButton, {}, first);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(2, 2));
    // A release without its press: nothing.
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, second);
    EXPECT_TRUE(chosen.empty());

    // A press and release on the same chip counts once, with that chip's model class.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, second);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].model, layout.modelChips[1].first);
}

// A week at its cap offers its chips as off: a click on one chooses nothing.
TEST(WhatIfPanelView, AWeekAtItsCapTakesNoPress) {
    auto s = chartScenes()[0].series;
    // A used fraction of 1.0 puts the week at its cap.
    s.usedNow = 1.0;
    WhatIfPanelView panel;
    std::vector<WhatIf::Choice> chosen;
    panel.onChoice = [&](const WhatIf::Choice& c) { chosen.push_back(c); };
    panel.setInputs(s, *s.whatIf, {}, utc());
    panel.resize(860, panel.heightForWidth(860));
    const auto layout = panel.layout();
    ASSERT_GE(layout.modelChips.size(), 2u);
    ASSERT_FALSE(layout.effortChips.empty());
    QTest::mouseClick(&panel, Qt::LeftButton, {}, layout.modelChips[1].second.center().toPoint());
    // Both a model chip and an effort chip are tried, so neither row takes the press.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, layout.effortChips[0].second.center().toPoint());
    EXPECT_TRUE(chosen.empty());
}

TEST(WeekBodyView, SessionLogOpensOnItsToggle) {
    const auto s = chartScenes()[0].series;
    WeekBodyView body;
    body.setWeek(s, false);
    auto* rows = body.sessionLog();
    ASSERT_NE(rows, nullptr);
    // One log row per session; the log starts closed.
    EXPECT_EQ(rows->rows().size(), s.sessions.size());
    EXPECT_FALSE(rows->isVisibleTo(&body));
    body.sessionLogToggle()->click();
    EXPECT_TRUE(rows->isVisibleTo(&body));
    EXPECT_EQ(body.sessionLogToggle()->arrowType(), Qt::DownArrow);
    // The toggle flips the arrow between right and down while staying unchecked.
    EXPECT_FALSE(body.sessionLogToggle()->isChecked()); // a disclosure, never a pressed button
    body.sessionLogToggle()->click();
    EXPECT_FALSE(rows->isVisibleTo(&body));
    EXPECT_EQ(body.sessionLogToggle()->arrowType(), Qt::RightArrow);
}

TEST(CalendarTabView, ABogus1970DayMakesNoWidgetsPerWeek) {
    DashboardView view;
    auto snap = snapshotOf(chartScenes()[1].series);
    // Inserted first, a cell at the 1970 epoch stretches the grid to thousands of weeks.
    snap.calendar.insert(snap.calendar.begin(), DayCell{Date::since1970(0), 1, 3});
    view.setSnapshot(snap, false);
    view.tabs()->setCurrentIndex(2);
    const auto before = view.findChildren<QWidget*>().size();
    const QImage image = renderWidget(view, QSize(700, 600));
    EXPECT_EQ(image.size(), QSize(700, 600));
    EXPECT_GT(view.history()->grid().weeks(), 2900);
    // The widget count before and after rendering is the same and stays under 120, so the weeks
    // are drawn, not built one widget each.
    EXPECT_EQ(view.findChildren<QWidget*>().size(), before);
    EXPECT_LT(before, 120);
    // Opened on the newest weeks; the wheel scrolls back in time.
    auto* bar = view.history()->scrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    // A vertical angle delta of 120 is one wheel notch; it moves the bar 15 below its maximum,
    // back toward older weeks.
    QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.history(), &wheel);
    EXPECT_EQ(bar->value(), bar->maximum() - 15);
}

} // namespace
} // namespace brimwell

#include "RavenmoorApp/Shell/UsageStore.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"
#include "Support/FakeNotifier.hpp"
#include "Support/ScratchFolder.hpp"

namespace brimwell {
namespace {

TEST(DashboardView, FollowsTheStoresShownSnapshotAndClearsTheChoiceWithTheWeek) {
    testing::ScratchFolder scratch;
    UserDefaults defaults{scratch / "config" / "defaults.json"};
    UsageStore::Options o;
    o.support = scratch / "support";
    o.logsRoot = scratch / "projects";
    o.settingsURL = scratch / "claude" / "settings.json";
    // Every notifier the store makes writes to the one log created with this lambda.
    o.makeNotifier = [log = std::make_shared<testing::FakeNotifierLog>()] {
        return std::make_unique<testing::FakeNotifier>(log);
    };
    o.defaults = &defaults;
    const auto live = snapshotOf(testing::chartScenes()[0].series);
    UsageStore store(live, StatusLineInstaller::State::installed, UsageStore::Readiness::ready, false, o);

    DashboardView view;
    view.bindStore(store);
    // Setting a choice directly gives the chart a what-if factor, which the sample must then
    // clear.
    view.weekBody()->setChoice({ModelClass::sonnet, std::nullopt});
    ASSERT_TRUE(view.weekBody()->chart()->model().whatIfFactor);

    // A sample week starting elsewhere replaces the live one and clears the choice.
    auto sample = live;
    // The sample's window starts 3600 earlier, so it counts as a different week.
    sample.weekSeries->windowStart = live.weekSeries->windowStart - 3600;
    store.setSampleSnapshot(sample);
    EXPECT_EQ(view.weekBody()->chart()->model().series.windowStart, sample.weekSeries->windowStart);
    EXPECT_EQ(view.weekBody()->choice(), WhatIf::Choice{});
    // Clearing the sample sends the view back to the live week.
    store.setSampleSnapshot(std::nullopt);
    EXPECT_EQ(view.weekBody()->chart()->model().series.windowStart, live.weekSeries->windowStart);
}

} // namespace
} // namespace brimwell

#include "RavenmoorApp/Shell/DisplayOptions.hpp"

namespace brimwell {
namespace {

TEST(DashboardView, ReducedTransparencyDrawsAFlatGround) {
    DisplayOptions options;
    DashboardView view;
    view.setAppearance(Appearance::light);
    view.bindDisplayOptions(options);
    view.setSnapshot(snapshotOf(testing::chartScenes()[1].series), false);
    // Samples near the bottom of an 800 by 900 render, where glows colour the ground.
    const auto corner = [&] { return renderWidget(view, QSize(800, 900)).pixelColor(400, 890); };
    const QColor glowing = corner();
    // After this the pixel equals the plain ground exactly, where before it did not.
    options.apply({true, false});
    const QColor flat = corner();
    EXPECT_EQ(flat, Palette::ground(Appearance::light));
    EXPECT_NE(glowing, flat);
}

} // namespace
} // namespace brimwell

#include "RavenmoorApp/Logic/ChartScenarios.hpp"

namespace brimwell {
namespace {

// The four weeks of the chart pictures, through the real engine, drawn by the dashboard.
TEST(DashboardView, RendersTheEnginesChartScenarios) {
    const Date now = testing::at(84);
    for (const auto& scenario : ChartScenarios::all()) {
        // The real engine builds each snapshot at the same now and in UTC.
        const auto snapshot = ChartScenarios::snapshot(scenario, now, testing::utc());
        ASSERT_TRUE(snapshot.weekSeries) << scenario.name;
        const auto& s = *snapshot.weekSeries;
        for (Appearance a : {Appearance::dark, Appearance::light}) {
            DashboardView view;
            view.setAppearance(a);
            view.setSnapshot(snapshot, false);
            // No scale factor here, so the tick is sampled without doubling and more than two hits
            // suffice.
            const QImage image = renderWidget(view, QSize(900, 1100));
            ASSERT_EQ(image.size(), QSize(900, 1100)) << scenario.name;
            auto* chart = view.weekBody()->chart();
            const auto f = WeekChart::frame(s, chart->width(), chart->height());
            const QColor tint = DashPaint::tint(Dashboard::weekTint(s), a);
            const QPoint tick = chart->mapTo(&view, QPoint(int(f.top.right() + 3), int(f.topY(s.coneLikelyEnd.used))));
            int hits = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) hits += near(image.pixelColor(tick.x() + dx, tick.y() + dy), tint, 40);
            EXPECT_GT(hits, 2) << scenario.name;
        }
    }
}

} // namespace
} // namespace brimwell
