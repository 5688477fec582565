/*
 * Tests for the popover's window and week cards and the pace views. Each test fills a widget from
 * a hand-built WindowState or a preview snapshot, then reads back its texts, rail values,
 * accessible names or laid-out baselines. WindowCard tests go through show(), which wraps the one
 * meter in a UsageSnapshot and lets PopoverModel::cardReading derive the reading, so the card gets
 * the same reading the popover would give it. Layout tests show the widget off screen at 316
 * pixels wide before measuring. Times are read against fixedNow() in UTC.
 */
#include "RavenmoorApp/Widgets/PopoverCards.hpp"

#include "RavenmoorApp/Logic/PaceRailsModel.hpp"
#include "RavenmoorApp/Logic/PreviewData.hpp"
#include "RavenmoorApp/Widgets/HudParts.hpp"

#include "WidgetTestSupport.hpp"

#include <QLayout>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace brimwell {
namespace {

using testing::fixedNow;
using testing::utcZone;

// Builds an anchored five-hour session meter with a fixed start, so between tests only the used
// share, the elapsed share and the reset vary.
WindowState meter(double used, double elapsed, std::optional<Date> resetsAt) {
    WindowState m;
    m.kind = WindowKind::session5h;
    m.used = used;
    m.elapsedFraction = elapsed;
    m.windowStart = Date::since1970(1772532000); // Tuesday 10:00 AM UTC
    m.resetsAt = resetsAt;
    m.confidence.anchored = true;
    return m;
}

// The card as the popover fills it, from a snapshot of the one meter.
void show(WindowCard& card, const WindowState& m) {
    UsageSnapshot snapshot;
    snapshot.meters = {m};
    card.setMeter(m, PopoverModel::cardReading(snapshot, m), fixedNow(), utcZone());
}

TEST(WindowCard, TextsOfASessionAndAWeek) {
    WindowCard session(QStringLiteral("Current session"), false);
    // 0.6 spent against 0.5 of the window is a rate of 1.2, hence over pace. The 10% overspent
    // expected below matches 0.6 minus 0.5 in points.
    show(session, meter(0.6, 0.5, fixedNow() + 4 * 3600 + 7 * 60 + 30));
    EXPECT_EQ(session.badgeText(), "Over pace");
    // The reset is 4 h 7 min 30 s away, and the seconds are dropped rather than rounded up to 08m.
    EXPECT_EQ(session.timeLeftText(), "4h 07m");
    EXPECT_EQ(session.resetText(), "resets 6:07 PM");
    EXPECT_EQ(session.overspendText(), "10% overspent");
    ASSERT_TRUE(session.rails().axis);
    EXPECT_EQ(session.rails().axis->first, "10:00 AM");
    EXPECT_EQ(session.rails().axis->second, "6:07 PM");

    WindowCard week(QStringLiteral("This week"), true);
    // 91800 s is 25 h 30 min. The week card counts it to whole hours as 1d 1h, and it names the
    // reset by weekday and hour only.
    show(week, meter(0.4, 0.5, fixedNow() + 91800));
    EXPECT_EQ(week.badgeText(), "Under pace");
    EXPECT_EQ(week.timeLeftText(), "1d 1h");
    EXPECT_EQ(week.resetText(), "resets Wed 3 PM");
    EXPECT_EQ(week.overspendText(), "");
    EXPECT_EQ(week.rails().axis->first, "Tue 10 AM");
}

TEST(WindowCard, AWindowWithoutAResetReadsNoPaceFromAFullWindow) {
    // A reading without a reset time: the engine spans the window back from now (elapsed 1).
    WindowCard session(QStringLiteral("Current session"), false);
    // With elapsed at 1.0 and no reset, the time rail is NaN and the badge stays empty, while the
    // token share of 0.6 is still shown.
    show(session, meter(0.6, 1.0, std::nullopt));
    EXPECT_EQ(session.timeLeftText(), "\u2014");
    EXPECT_EQ(session.resetText(), "resets \u2014");
    EXPECT_EQ(session.badgeText(), "");
    EXPECT_EQ(session.overspendText(), "");
    EXPECT_TRUE(std::isnan(session.rails().timeUsed));
    EXPECT_EQ(session.rails().tokensUsed, 0.6);
    ASSERT_TRUE(session.rails().axis);
    EXPECT_EQ(session.rails().axis->second, "\u2014");
}

TEST(WindowCard, BeforeTheFirstReadingTheSessionShowsNoShareOfItsLimit) {
    // The raw log measure, 46 % of nothing: the tray shows a dash, and so does the card.
    auto raw = meter(0.46, 0.5, fixedNow() + 3600);
    // Unknown confidence means there is no limit reading yet, so the token share turns NaN and the
    // badge and overspend note stay empty.
    raw.confidence = Confidence::unknown();
    WindowCard session(QStringLiteral("Current session"), false);
    show(session, raw);
    EXPECT_EQ(session.badgeText(), "");
    EXPECT_EQ(session.overspendText(), "");
    EXPECT_TRUE(std::isnan(session.rails().tokensUsed));
    EXPECT_EQ(PaceRailsModel::tokensPercent(session.rails().tokensUsed), "\u2014");
    EXPECT_EQ(session.timeLeftText(), "1h 00m"); // the clock is known all the same
    EXPECT_EQ(session.rails().timeUsed, 0.5);
}

// Returns the first TextLine under root that would be visible once root is shown and whose text
// matches exactly, or nullptr when none does.
TextLine* lineWithText(QWidget& root, const QString& text) {
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        auto* line = dynamic_cast<TextLine*>(widget);
        if (line && line->isVisibleTo(&root) && line->text() == text) return line;
    }
    return nullptr;
}

// The baselines of two texts in `root`'s coordinates, once laid out as on screen.
std::pair<double, double> baselines(QWidget& root, const QString& first, const QString& second) {
    // Showing off screen gives real geometry without opening a window, and the 316-pixel width
    // with the hinted height lays the widget out as the popover does.
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.resize(316, root.sizeHint().height());
    root.show();
    // Activates the layout now so that the children have their final positions before mapTo reads
    // them.
    root.layout()->activate();
    TextLine* a = lineWithText(root, first);
    TextLine* b = lineWithText(root, second);
    // The sentinels are one apart, so an EXPECT_NEAR with a tolerance of 0.01 fails when either
    // text is missing.
    if (!a || !b) return {-1, -2};
    return {a->mapTo(&root, QPoint(0, 0)).y() + a->baseline(), b->mapTo(&root, QPoint(0, 0)).y() + b->baseline()};
}

// Texts of two sizes side by side share their first baseline.
TEST(WindowCard, TimeLeftAndItsWordShareABaseline) {
    WindowCard card(QStringLiteral("Current session"), false);
    show(card, meter(0.6, 0.5, fixedNow() + 4 * 3600 + 7 * 60 + 30));
    const auto [time, word] = baselines(card, QStringLiteral("4h 07m"), QStringLiteral("left"));
    EXPECT_NEAR(time, word, 0.01);
}

TEST(WeekMiniCard, HeadlineResetLineAndStatsShareBaselines) {
    const auto snapshot = PreviewData::overPace(fixedNow(), utcZone());
    ASSERT_TRUE(snapshot.weekSeries);
    WeekMiniCard card;
    card.setSeries(*snapshot.weekSeries, utcZone());
    // The card's texts come from WeekCopy::compact, so the test asks it for the same strings and
    // looks for them on the card.
    const auto compact = WeekCopy::compact(*snapshot.weekSeries, utcZone());
    const auto [headline, reset] = baselines(card, QString::fromStdString(compact.headline),
                                             QString::fromStdString(compact.resetLine));
    EXPECT_NEAR(headline, reset, 0.01);
    const auto [value, label] = baselines(card, QString::fromStdString(compact.stats[0].value),
                                          QString::fromStdString(compact.stats[0].label));
    EXPECT_NEAR(value, label, 0.01);
}

TEST(WindowCard, WithoutAResetEveryClockIsADash) {
    WindowCard card(QStringLiteral("Current session"), false);
    show(card, meter(0.05, 0.03, std::nullopt));
    EXPECT_EQ(card.timeLeftText(), "\u2014");
    EXPECT_EQ(card.resetText(), "resets \u2014");
    EXPECT_EQ(card.rails().axis->first, "\u2014"); // the start is as unknown as the reset
    EXPECT_EQ(card.rails().axis->second, "\u2014");
    EXPECT_EQ(card.badgeText(), ""); // no pace is read without a reset, not even the warm-up
}

TEST(WeekMiniCard, TextsAndClick) {
    const auto snapshot = PreviewData::overPace(fixedNow(), utcZone());
    ASSERT_TRUE(snapshot.weekSeries);
    WeekMiniCard card;
    card.setSeries(*snapshot.weekSeries, utcZone());
    const auto compact = WeekCopy::compact(*snapshot.weekSeries, utcZone());
    EXPECT_EQ(card.headlineText().toStdString(), compact.headline);
    EXPECT_EQ(card.badgeText().toStdString(), compact.badge);
    EXPECT_EQ(card.resetLineText().toStdString(), compact.resetLine);
    EXPECT_EQ(card.toolTip(), "Open the full week view");

    int opened = 0;
    card.onOpenDashboard([&] { ++opened; });
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.resize(316, 200);
    card.show();
    // A left click near the middle of the card must call the open-dashboard callback exactly once.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_EQ(opened, 1);
}

} // namespace
} // namespace brimwell

#include "RavenmoorApp/Widgets/PaceViews.hpp"

namespace brimwell {
namespace {

// The three pace views as the interface dump lays them out: half-way through a window.
TEST(PaceViews, HalfTimeReadings) {
    // Each case spends rate × 0.5 of the tokens against 0.5 of the window and lists the expected
    // overspend note, ratio label and rails label.
    struct Case {
        double rate;
        const char* note;
        const char* label;
        const char* railsLabel;
    } cases[] = {
        {0.35, "", "Burn rate 0.3 times, Under pace", "18% of tokens spent against 50% of the window"},
        {1.0, "", "Burn rate 1.0 times, On pace", "50% of tokens spent against 50% of the window"},
        {1.15, "7% overspent", "Burn rate 1.1 times, Over pace", "57% of tokens spent against 50% of the window"},
        {1.6, "30% overspent", "Burn rate 1.6 times, Overusing", "80% of tokens spent against 50% of the window"},
    };
    for (const auto& c : cases) {
        PaceRatioView ratio;
        PaceOverspendNoteView note;
        PaceRailsView rails;
        ratio.setReading(c.rate * 0.5, 0.5);
        note.setReading(c.rate * 0.5, 0.5);
        rails.setSpec({c.rate * 0.5, 0.5, 12, 7, std::nullopt});
        EXPECT_EQ(ratio.accessibleName(), c.label) << c.rate;
        EXPECT_TRUE(ratio.toolTip().startsWith("Burn rate = tokens spent")) << c.rate;
        EXPECT_EQ(note.text(), c.note) << c.rate;
        // The note hides itself exactly when it has no text, which here is for rates of 1.0 and
        // below.
        EXPECT_EQ(note.isHidden(), std::string(c.note).empty()) << c.rate;
        // The rails view keeps a height of 37 whatever the reading.
        EXPECT_EQ(rails.height(), 37);
        EXPECT_EQ(rails.accessibleName(), c.railsLabel) << c.rate;
    }
}

} // namespace
} // namespace brimwell
