/*
 * Checks the popover's own choices: which body and cards a snapshot gets, the confidence chip, the
 * first-run texts, the time-left and clock strings, each card's token and time shares with its
 * pace badge, and the week card's colours. Each test builds a UsageSnapshot from the warming-up
 * placeholder with hand-set meters through meter and withMeters. Where the model needs a store it
 * wraps the snapshot in a PopoverModel::StoreView, then compares the output with tabled cases.
 * ICU's default locale is process-wide state; ClocksAndWeekCardColours changes it and puts it back
 * within one block.
 */
#include "RavenmoorApp/Logic/PopoverModel.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include <unicode/locid.h>

namespace brimwell {
namespace {

using PopoverModel::Body;
using PopoverModel::Card;
using State = StatusLineInstaller::State;

constexpr double kNow = 1772442000; // Monday 2026-03-02 09:00 UTC

// Sets only the kind and the anchored flag; every other field keeps its default, so tests that
// need used, resetsAt or elapsedFraction set those themselves.
WindowState meter(WindowKind kind, bool anchored = false) {
    WindowState m;
    m.kind = kind;
    m.confidence.anchored = anchored;
    return m;
}

// The result differs from the warming-up placeholder only in its meters and binding kind. The
// default binding is weeklyAll, which is why only a weeklyAll meter counts as the binding meter in
// the chip cases.
UsageSnapshot withMeters(std::vector<WindowState> meters, WindowKind binding = WindowKind::weeklyAll) {
    UsageSnapshot s = UsageSnapshot::warmingUp(Date::since1970(kNow));
    s.meters = std::move(meters);
    s.binding = binding;
    return s;
}

// A given sample always yields cards, even when the sample is the placeholder. Without one,
// warmingUp readiness yields warming even over live meters. Otherwise live meters give cards, and
// no meters give the first-run card whatever the readiness.
TEST(PopoverModel, BodyChoice) {
    const auto placeholder = UsageSnapshot::warmingUp(Date::since1970(kNow));
    const auto live = withMeters({meter(WindowKind::session5h)});
    struct Case {
        const UsageSnapshot* snapshot;
        const UsageSnapshot* sample;
        Readiness readiness;
        Body expected;
    } cases[] = {
        {&placeholder, nullptr, Readiness::warmingUp, Body::warming},
        {&placeholder, nullptr, Readiness::noLogsFound, Body::firstRun},
        {&placeholder, nullptr, Readiness::noUsageYet, Body::firstRun},
        {&placeholder, nullptr, Readiness::ready, Body::firstRun}, // ready, but no meters yet
        {&live, nullptr, Readiness::ready, Body::cards},
        {&live, nullptr, Readiness::warmingUp, Body::warming},
        {&placeholder, &live, Readiness::noLogsFound, Body::cards}, // the sample wins
        {&placeholder, &placeholder, Readiness::warmingUp, Body::cards},
    };
    for (const auto& c : cases) {
        // The second field is the sample pointer; the installer state is held at notInstalled for
        // every case.
        PopoverModel::StoreView store{c.snapshot, c.sample, c.readiness, State::notInstalled};
        EXPECT_EQ(PopoverModel::body(store), c.expected) << static_cast<int>(c.readiness);
    }
}

// The session meter gives sessionWindow and the weeklyAll meter gives weekWindow, while a
// weeklyOpus meter alone gives no card. Once weekSeries and recommendation are present, weekMini
// replaces weekWindow and a recommendation card follows.
TEST(PopoverModel, CardsChoice) {
    auto session = meter(WindowKind::session5h);
    auto weekly = meter(WindowKind::weeklyAll);
    auto opus = meter(WindowKind::weeklyOpus);
    auto all = withMeters({session, weekly, opus});
    EXPECT_EQ(PopoverModel::cards(all), (std::vector<Card>{Card::sessionWindow, Card::weekWindow}));
    // Default-constructed values are enough to change the list, so what these cases test is
    // presence.
    all.weekSeries = WeekSeries{};
    all.recommendation = Recommendation{};
    EXPECT_EQ(PopoverModel::cards(all), (std::vector<Card>{Card::sessionWindow, Card::weekMini, Card::recommendation}));
    EXPECT_EQ(PopoverModel::cards(withMeters({session, opus})), (std::vector<Card>{Card::sessionWindow}));
    EXPECT_EQ(PopoverModel::cards(withMeters({opus})), (std::vector<Card>{}));
}

// As tabled, notInstalled and conflict give "Connect gauge" and installed gives "Estimated". There
// is no chip for noLogsFound, or for a snapshot whose binding meter is anchored.
TEST(PopoverModel, ConfidenceChip) {
    const auto placeholder = UsageSnapshot::warmingUp(Date::since1970(kNow));
    const auto anchored = withMeters({meter(WindowKind::weeklyAll, true)});
    // The anchored session meter is not the binding meter, so the chip still says "Estimated" when
    // the installer is present.
    const auto estimated = withMeters({meter(WindowKind::weeklyAll, false), meter(WindowKind::session5h, true)});
    struct Case {
        const UsageSnapshot* snapshot;
        Readiness readiness;
        State install;
        std::optional<std::string> chip;
    } cases[] = {
        {&placeholder, Readiness::warmingUp, State::notInstalled, "Connect gauge"},
        {&placeholder, Readiness::warmingUp, State::installed, "Estimated"},
        {&placeholder, Readiness::noLogsFound, State::notInstalled, std::nullopt},
        {&anchored, Readiness::ready, State::notInstalled, std::nullopt},
        {&estimated, Readiness::ready, State::installed, "Estimated"}, // only the binding meter counts
        {&estimated, Readiness::ready, State::conflict, "Connect gauge"},
        {&placeholder, Readiness::noUsageYet, State::conflict, "Connect gauge"},
    };
    for (const auto& c : cases) {
        PopoverModel::StoreView store{c.snapshot, nullptr, c.readiness, c.install};
        EXPECT_EQ(PopoverModel::confidenceChip(store), c.chip);
    }
}

// Only noLogsFound gets the nothing-to-measure card; every other readiness, warmingUp included,
// shares the waiting text.
TEST(PopoverModel, FirstRunTexts) {
    EXPECT_EQ(PopoverModel::firstRun(Readiness::noLogsFound).title, "Nothing to measure yet");
    EXPECT_EQ(PopoverModel::firstRun(Readiness::noLogsFound).body,
              "Brimwell reads the logs Claude Code already writes to ~/.claude/projects. There aren't any on this "
              "computer yet \u2014 start a session and the meter fills in seconds after your first turn.");
    for (auto r : {Readiness::noUsageYet, Readiness::ready, Readiness::warmingUp}) {
        EXPECT_EQ(PopoverModel::firstRun(r).title, "Waiting for your first turn");
        EXPECT_EQ(PopoverModel::firstRun(r).body,
                  "Claude Code is here, but hasn't billed a token yet. Send it something and Brimwell starts "
                  "drawing your week.");
    }
}

// Worked cases: 59.4 s gives 0m and 59.9 s gives 1m. 3599.5 s rounds up into the hour form, 91800
// s (1 day 1.5 h) reads 1d 1h, and 59 extra seconds vanish in 2d 5h. Negative and zero times read
// 0m, and no reset reads a dash.
TEST(PopoverModel, TimeLeftTable) {
    const Date now = Date::since1970(kNow);
    struct Case {
        std::optional<double> secondsAhead;
        const char* text;
    } cases[] = {
        {std::nullopt, "\u2014"}, {-50, "0m"},         {59.4, "0m"},          {0, "0m"},
        // The seconds round as the "resets in" durations round them; the minutes truncate.
        {59.9, "1m"},             {3599.4, "59m"},     {3599.5, "1h 00m"},    {3600, "1h 00m"},
        {4 * 3600 + 7 * 60, "4h 07m"},
        {86400, "1d 0h"},         {91800, "1d 1h"},    {2 * 86400 + 5 * 3600 + 59, "2d 5h"},
    };
    for (const auto& c : cases) {
        std::optional<Date> reset;
        // Adding seconds to a Date moves it that far past now; an empty secondsAhead leaves reset
        // empty.
        if (c.secondsAhead) reset = now + *c.secondsAhead;
        EXPECT_EQ(PopoverModel::timeLeft(now, reset), c.text) << c.secondsAhead.value_or(-1);
    }
}

TEST(PopoverModel, ACardReadsNoShareItDoesNotKnowNorPaceFromIt) {
    const auto reset = Date::since1970(kNow + 3600);
    struct Case {
        WindowKind kind;
        bool anchored;
        std::optional<double> sessionCap;
        std::optional<Date> resetsAt;
        double used;
        std::optional<double> tokens; // absent: unknown
        bool elapsedKnown;
        std::optional<std::string> badge;
    } cases[] = {
        // The engine takes an unknown window as the length before now: elapsed 1, a full window.
        {WindowKind::session5h, true, std::nullopt, std::nullopt, 0.4, 0.4, false, std::nullopt},
        {WindowKind::session5h, true, std::nullopt, std::nullopt, 1.3, 1.3, false, std::nullopt},
        {WindowKind::session5h, true, std::nullopt, reset, 0.4, 0.4, true, "Under pace"},
        {WindowKind::session5h, true, std::nullopt, reset, 1.3, 1.3, true, "Overusing"},
        // Before the first reading the session's figure is the raw log measure.
        {WindowKind::session5h, false, std::nullopt, reset, 0.05, std::nullopt, true, std::nullopt},
        {WindowKind::session5h, false, 0.0, reset, 0.46, std::nullopt, true, std::nullopt},
        // A learned cap makes it a share of the limit; it scales the session window only.
        {WindowKind::session5h, false, 2.5, reset, 0.46, 0.46, true, "Under pace"},
        {WindowKind::weeklyAll, false, 2.5, reset, 0.46, std::nullopt, true, std::nullopt},
        {WindowKind::weeklyAll, true, std::nullopt, reset, 0.46, 0.46, true, "Under pace"},
    };
    for (const auto& c : cases) {
        auto m = meter(c.kind, c.anchored);
        m.resetsAt = c.resetsAt;
        // The 1.0 cases must still report the time share as unknown, so the elapsed fraction by
        // itself does not make elapsed known.
        m.elapsedFraction = c.resetsAt ? 0.8 : 1.0;
        m.used = c.used;
        auto snapshot = withMeters({m});
        snapshot.sessionCapInLogUnits = c.sessionCap;
        const auto reading = PopoverModel::cardReading(snapshot, m);
        SCOPED_TRACE(std::to_string(c.used) + (c.anchored ? " anchored" : "") +
                     (c.sessionCap ? " cap " + std::to_string(*c.sessionCap) : ""));
        // NaN marks an unknown share in the reading; it is mapped to nullopt here to compare with
        // the table.
        EXPECT_EQ(std::isnan(reading.tokensUsed) ? std::nullopt : std::optional(reading.tokensUsed), c.tokens);
        EXPECT_EQ(!std::isnan(reading.timeUsed), c.elapsedKnown);
        if (c.elapsedKnown) {
            EXPECT_EQ(reading.timeUsed, m.elapsedFraction);
        }
        const auto badge = PopoverModel::paceBadge(reading);
        EXPECT_EQ(badge ? std::optional(badge->label) : std::nullopt, c.badge);
    }
}

TEST(PopoverModel, ClocksAndWeekCardColours) {
    const auto utc = platform::TimeZone::utc();
    const Date t = Date::since1970(kNow + 5 * 3600 + 35 * 60); // 2:35 PM
    EXPECT_EQ(PopoverModel::clock(t, false, utc), "2:35 PM");
    EXPECT_EQ(PopoverModel::clock(t, true, utc), "Mon 2 PM");
    EXPECT_EQ(PopoverModel::clock(std::nullopt, true, utc), "\u2014");
    EXPECT_EQ(PopoverModel::updatedText(t, utc), "updated 2:35 PM");
    {
        // The footer follows the locale's own short time; the card clocks keep their pattern.
        const icu::Locale before = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        // Changes the process-wide default; the restore below runs even if the expectation fails,
        // since EXPECT_EQ does not return early.
        icu::Locale::setDefault(icu::Locale("de_DE"), status);
        EXPECT_EQ(PopoverModel::updatedText(t, utc), "updated 14:35");
        icu::Locale::setDefault(before, status);
    }

    // A typicalWeeks series stays amber with a muted headline even when comfortable. A
    // default-constructed series colours by standing: green when comfortable, amber when close,
    // red when over, with the headline in ink only when comfortable.
    WeekSeries typical;
    typical.scale = SeriesScale::typicalWeeks;
    WeekSeries capped;
    using WeekCopy::Standing;
    EXPECT_EQ(PopoverModel::weekBadgeSeverity(typical, Standing::comfortable), Severity::amber);
    EXPECT_FALSE(PopoverModel::weekHeadlineInInk(typical, Standing::comfortable));
    EXPECT_EQ(PopoverModel::weekBadgeSeverity(capped, Standing::comfortable), Severity::green);
    EXPECT_TRUE(PopoverModel::weekHeadlineInInk(capped, Standing::comfortable));
    EXPECT_EQ(PopoverModel::weekBadgeSeverity(capped, Standing::close), Severity::amber);
    EXPECT_EQ(PopoverModel::weekBadgeSeverity(capped, Standing::over), Severity::red);
    EXPECT_FALSE(PopoverModel::weekHeadlineInInk(capped, Standing::over));
}

} // namespace
} // namespace brimwell
