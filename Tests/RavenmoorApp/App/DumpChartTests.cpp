// The week pictures in process: what each one is composed of, and the lines of a picture
// that cannot be drawn (the live one's included, whatever stops it).
#include "Support/ScratchFolder.hpp"

#include "RavenmoorApp/Logic/ChartScenarios.hpp"
#include "RavenmoorApp/Widgets/DumpChart.hpp"
#include "RavenmoorApp/Widgets/WeekChartView.hpp"
#include "RavenmoorApp/Widgets/WeekPictureView.hpp"
#include "RavenmoorApp/Widgets/WhatIfPanelView.hpp"

#include <gtest/gtest.h>

#include <new>
#include <sstream>

namespace brimwell {
namespace {

using testing::ScratchFolder;

// Tuesday 2026-03-10 14:00 UTC.
const Date now = Date::since1970(1'773'151'200);

// One "over" snapshot is drawn under three picture names. Each name gets a chart and a what-if
// panel, but only "over" puts a factor into the chart's model.
TEST(DumpChart, OnlyTheOverWeekShowsAWhatIfChoice) {
    const auto zone = platform::TimeZone::utc();
    const auto over = ChartScenarios::snapshot(*ChartScenarios::named("over"), now, zone);
    ASSERT_TRUE(over.weekSeries);
    ASSERT_TRUE(over.weekSeries->whatIf);
    // Each name is a std::string, so name == "over" compares text rather than pointers.
    for (const std::string name : {"over", "live", "track"}) {
        WeekPictureView picture(*over.weekSeries, name, Appearance::dark);
        const auto* chart = picture.findChild<WeekChartView*>();
        ASSERT_NE(chart, nullptr) << name;
        EXPECT_EQ(chart->size(), QSize(860, 340)) << name;
        ASSERT_NE(picture.findChild<WhatIfPanelView*>(), nullptr) << name;
        if (name == "over") {
            // The expected factor is the what-if space's factor for sonnet at medium effort.
            EXPECT_EQ(chart->model().whatIfFactor,
                      over.weekSeries->whatIf->factor(ModelClass::sonnet, EffortLevel::medium));
        } else {
            EXPECT_FALSE(chart->model().whatIfFactor) << name;
        }
    }
    // A week without a what-if space has no panel.
    WeekSeries bare = *over.weekSeries;
    // The copy is changed, so the shared snapshot keeps its what-if space.
    bare.whatIf.reset();
    WeekPictureView picture(bare, "over", Appearance::light);
    EXPECT_EQ(picture.findChild<WhatIfPanelView*>(), nullptr);
    // Even under the name "over", a week without a what-if space leaves the chart's factor empty.
    EXPECT_FALSE(picture.findChild<WeekChartView*>()->model().whatIfFactor);
}

TEST(DumpChart, ASnapshotWithoutAWeekIsNamedAndNotDrawn) {
    ScratchFolder folder;
    std::ostringstream out;
    // The output folder is two levels deep, so render must create the intermediate folder as well.
    DumpChart::render(UsageSnapshot::warmingUp(now), "live", folder / "a/b", out);
    EXPECT_EQ(out.str(), "no weekSeries for live\n");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b")); // made before the week is looked at
    EXPECT_TRUE(std::filesystem::is_empty(folder / "a/b"));
}

// Each case gives renderLive a different failing source: one that throws bad_alloc, one that
// reports its own error and returns nullopt, and one that returns a snapshot without a week.
TEST(DumpChart, ALiveWeekThatCannotBeMadeSaysWhyAndDrawsNothing) {
    struct Case {
        const char* name;
        DumpChart::LiveSource live;
        const char* lines;
    };
    const Case cases[] = {
        {"out of memory", [](std::ostream&) -> std::optional<UsageSnapshot> { throw std::bad_alloc(); },
         "could not write week-live-light.png: out of memory\ncould not write week-live-dark.png: out of memory\n"},
        {"database failed",
         [](std::ostream& out) -> std::optional<UsageSnapshot> {
             // This line is the whole expected output, so renderLive adds nothing of its own when
             // the source returns nullopt.
             out << "live dump failed: SQLite error 26: file is not a database\n";
             return std::nullopt;
         },
         "live dump failed: SQLite error 26: file is not a database\n"},
        {"no week", [](std::ostream&) -> std::optional<UsageSnapshot> { return UsageSnapshot::warmingUp(now); },
         "no weekSeries for live\n"},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        std::ostringstream out;
        DumpChart::renderLive(folder / "live", out, c.live);
        // For bad_alloc the expected text has one line per picture, light then dark, so the
        // failure is reported for each file.
        EXPECT_EQ(out.str(), c.lines) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder / "live" / "week-live-light.png")) << c.name;
    }
}

} // namespace
} // namespace brimwell
