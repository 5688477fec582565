#include "RavenmoorApp/Logic/LaunchOptions.hpp"

#include <clocale>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace brimwell {
namespace {

struct ParseCase {
    std::vector<std::string> arguments; // after the program's path
    LaunchMode mode;
    std::string value;
    double scale;
};

std::vector<std::string> commandLine(const std::vector<std::string>& rest) {
    std::vector<std::string> all{"/opt/Brimwell.app/Contents/MacOS/Brimwell"};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

TEST(LaunchOptions, CommandLines) {
    using M = LaunchMode;
    const ParseCase cases[] = {
        {{}, M::application, "", 4},
        {{"--dump-meter", "m.png"}, M::dumpMeter, "m.png", 4},
        {{"--dump-meter"}, M::application, "", 4}, // last argument: no value, absent
        {{"--dump-menubar", "bar.png"}, M::dumpMenuBar, "bar.png", 4},
        {{"--dump-chart", "charts"}, M::dumpChart, "charts", 4},
        {{"--dump-iconset", "icons"}, M::dumpIconset, "icons", 4},
        {{"--notify-test"}, M::notifyTest, "", 4},
        {{"--dump-chart-live", "live"}, M::dumpChartLive, "live", 4},
        {{"--dump-ui", "shots"}, M::dumpUI, "shots", 4},
        // The fixed order decides, not the position.
        {{"--dump-meter", "m.png", "--dump-chart", "c"}, M::dumpMeter, "m.png", 4},
        {{"--dump-chart", "c", "--dump-meter", "m.png"}, M::dumpMeter, "m.png", 4},
        {{"--dump-ui", "u", "--dump-chart-live", "l"}, M::dumpChartLive, "l", 4},
        {{"--dump-iconset", "i", "--dump-chart", "c"}, M::dumpChart, "c", 4},
        // --notify-test stands after the first four and before the last two.
        {{"--dump-chart", "c", "--notify-test"}, M::dumpChart, "c", 4},
        {{"--notify-test", "--dump-chart", "c"}, M::dumpChart, "c", 4},
        {{"--notify-test", "--dump-ui", "u"}, M::notifyTest, "", 4},
        {{"--dump-ui", "u", "--notify-test"}, M::notifyTest, "", 4},
        {{"--dump-chart-live", "l", "--notify-test", "x"}, M::notifyTest, "", 4},
        // An option whose only occurrence is last counts as absent; the next one is tested.
        {{"--dump-ui", "u", "--dump-meter"}, M::dumpUI, "u", 4},
        {{"--dump-chart-live", "l", "--dump-iconset"}, M::dumpChartLive, "l", 4},
        // The first occurrence alone counts: its value is the next element, a later one is never read.
        {{"--dump-meter", "a.png", "--dump-meter", "b.png"}, M::dumpMeter, "a.png", 4},
        {{"--dump-chart", "--dump-chart"}, M::dumpChart, "--dump-chart", 4},
        // The value is whatever follows, even another option.
        {{"--dump-ui", "--scale"}, M::dumpUI, "--scale", 4},
        {{"--dump-ui", "--dump-meter"}, M::dumpUI, "--dump-meter", 4},
        {{"--dump-ui", "--notify-test"}, M::notifyTest, "", 4},
        {{"--dump-iconset", ""}, M::dumpIconset, "", 4},
        // Joined, misspelt or differently cased options are not the option.
        {{"--dump-meter=m.png"}, M::application, "", 4},
        {{"--Dump-Meter", "m.png"}, M::application, "", 4},
        {{"-dump-meter", "m.png"}, M::application, "", 4},
        {{"--dump-meter ", "m.png"}, M::application, "", 4},
        {{"--NOTIFY-TEST"}, M::application, "", 4},
        {{"--notify-test=1"}, M::application, "", 4},
        {{"m.png", "--dump-chart-live="}, M::application, "", 4},
        // --scale belongs to the menu-bar strip, wherever it stands.
        {{"--dump-menubar", "b.png", "--scale", "2"}, M::dumpMenuBar, "b.png", 2},
        {{"--scale", "2", "--dump-menubar", "b.png"}, M::dumpMenuBar, "b.png", 2},
        {{"--dump-menubar", "b.png", "--scale"}, M::dumpMenuBar, "b.png", 4},
        {{"--dump-menubar", "b.png", "--scale", "two"}, M::dumpMenuBar, "b.png", 4},
        {{"--dump-menubar", "b.png", "--scale", "2.5"}, M::dumpMenuBar, "b.png", 2.5},
        {{"--dump-menubar", "b.png", "--scale", "3", "--scale", "5"}, M::dumpMenuBar, "b.png", 3},
        {{"--dump-menubar", "b.png", "--scale", "-1"}, M::dumpMenuBar, "b.png", -1},
        {{"--dump-menubar", "b.png", "--scale", " 2"}, M::dumpMenuBar, "b.png", 4},
        {{"--dump-menubar", "b.png", "--scale", "2 "}, M::dumpMenuBar, "b.png", 4},
        {{"--dump-menubar", "b.png", "--scale", "2,5"}, M::dumpMenuBar, "b.png", 4},
        {{"--dump-menubar", "b.png", "--scale", ""}, M::dumpMenuBar, "b.png", 4},
        {{"--dump-menubar", "b.png", "--scale=2"}, M::dumpMenuBar, "b.png", 4},
        {{"--dump-menubar", "--scale", "2"}, M::dumpMenuBar, "--scale", 2},
        {{"--scale", "2", "--dump-chart", "c"}, M::dumpChart, "c", 4}, // no other mode takes a scale
        {{"--dump-menubar"}, M::application, "", 4},
        {{"--scale", "2"}, M::application, "", 4},
    };
    for (const auto& c : cases) {
        const auto line = commandLine(c.arguments);
        std::string shown;
        for (const auto& a : c.arguments) {
            shown += "[" + a + "] ";
        }
        EXPECT_EQ(LaunchOptions::parse(line), (LaunchChoice{c.mode, c.value, c.scale})) << shown;
    }
}

TEST(LaunchOptions, TheProgramPathIsPartOfTheList) {
    // A one-element list has no value for anything, even when the program is named like an option.
    EXPECT_EQ(LaunchOptions::parse({"--dump-meter"}), LaunchChoice{});
    EXPECT_EQ(LaunchOptions::parse({}), LaunchChoice{});
    EXPECT_EQ(LaunchOptions::parse({"--notify-test"}).mode, LaunchMode::notifyTest);
}

TEST(LaunchOptions, ScaleNumbersAreReadInTheCLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // A comma locale must not turn "2,5" into a number or "2.5" into 2.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(LaunchOptions::number("2.5"), 2.5);
    EXPECT_EQ(LaunchOptions::number("2,5"), std::nullopt);
    std::setlocale(LC_NUMERIC, saved.c_str());

    EXPECT_EQ(LaunchOptions::number("1e1"), 10.0);
    EXPECT_EQ(LaunchOptions::number("+3"), 3.0);
    EXPECT_EQ(LaunchOptions::number("0x10"), 16.0);
    EXPECT_EQ(LaunchOptions::number("inf"), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(*LaunchOptions::number("nan")));
    for (const char* bad : {"", " ", "\t2", "2\n", "2x", "x2", "1e", "--1", "2.5.1"}) {
        EXPECT_EQ(LaunchOptions::number(bad), std::nullopt) << "[" << bad << "]";
    }
}

TEST(LaunchOptions, ValuesBecomePathsFromTheWorkingFolder) {
    EXPECT_EQ(LaunchOptions::resolvedPath("out/shots", "/home/u"), "/home/u/out/shots");
    EXPECT_EQ(LaunchOptions::resolvedPath("/tmp/x.png", "/home/u"), "/tmp/x.png");
    EXPECT_EQ(LaunchOptions::resolvedPath("../x", "/home/u"), "/home/u/../x");
    EXPECT_EQ(LaunchOptions::resolvedPath("", "/home/u"), "/home/u/");
}

} // namespace
} // namespace brimwell
