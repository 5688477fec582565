/*
 * Checks that GaugeReader turns a gauge JSON file into a reading and its anchors, and yields
 * neither when the file is not a usable reading.
 */
#include "UsageGauge/GaugeReader.hpp"

#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace brimwell {
namespace {

// Only seven_day carries a percentage, so one anchor results. usedPercentage 130 becomes 1.3, not
// capped at 1. five_hour, having only a reset, yields no anchor, and the fractional capturedAt is
// kept as written.
TEST(GaugeReader, ReadsWhatTheHelperWroteHoweverOld) {
    testing::ScratchFolder scratch;
    // Several days before any plausible now: age is the engine's business, not the reader's.
    testing::writeFile(scratch / "gauge.json",
                       R"({"windows":{"seven_day":{"usedPercentage":130},"five_hour":{"resetsAt":1765731600}},)"
                       R"("source":"statusLine","capturedAt":1765000000.5})");
    GaugeReader reader(scratch / "gauge.json");

    auto reading = reader.read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->capturedAt, 1765000000.5);
    const std::vector<Anchor> expected = {
        {Date::since1970(1765000000.5), AnchorSource::statusLine, WindowKind::weeklyAll, AnchorKind::percentage, 1.3,
         std::nullopt},
    };
    EXPECT_EQ(reader.anchors(), expected);
}

// Each case must give no reading and no anchors instead of throwing. The pipe case also requires
// that read() does not wait for a writer, or the test would hang.
TEST(GaugeReader, NothingFromAFileThatIsNoReading) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"missing", [](const fs::path&) {}},
        {"folder in its place", [](const fs::path& p) { fs::create_directories(p); }},
        {"empty", [](const fs::path& p) { testing::writeFile(p, ""); }},
        {"named pipe without a writer", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"cut short", [](const fs::path& p) { testing::writeFile(p, R"({"capturedAt":1765000000,"sou)"); }},
        {"window of the wrong type",
         [](const fs::path& p) {
             // One window that is a number instead of an object makes the whole file refused, not
             // just that window.
             testing::writeFile(p, R"({"capturedAt":1765000000,"source":"statusLine","windows":{"seven_day":41}})");
         }},
        {"no source",
         [](const fs::path& p) {
             testing::writeFile(p, R"({"capturedAt":1765000000,"windows":{"seven_day":{"usedPercentage":41}}})");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchFolder scratch;
        c.make(scratch / "gauge.json");
        GaugeReader reader(scratch / "gauge.json");
        EXPECT_FALSE(reader.read());
        EXPECT_TRUE(reader.anchors().empty());
    }
}

} // namespace
} // namespace brimwell
