/*
 * Checks WindowKind's derived key, label and nominal length for each kind. It also checks Anchor's
 * asserted fraction per anchor kind, its JSON round trip with and without optional fields, and its
 * whole-value equality.
 */
#include "UsageModel/Anchor.hpp"
#include "UsageModel/WindowKind.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace brimwell {
namespace {

TEST(WindowKind, DerivedMembers) {
    const struct {
        WindowKind kind;
        const char* key;
        const char* display;
        double duration;
    } rows[] = {
        {WindowKind::session5h, "five_hour", "Session \u00B7 5h", 18'000},
        {WindowKind::weeklyAll, "seven_day", "Weekly \u00B7 all", 604'800},
        {WindowKind::weeklyOpus, "seven_day_opus", "Opus \u00B7 weekly", 604'800},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(rawValue(r.kind));
        EXPECT_EQ(statusLineKey(r.kind), r.key);
        EXPECT_EQ(displayName(r.kind), r.display);
        // Durations are in seconds: 18,000 = 5 × 3,600 and 604,800 = 7 × 86,400.
        EXPECT_EQ(nominalDuration(r.kind), r.duration);
    }
}

TEST(Anchor, AssertedFraction) {
    const struct {
        AnchorKind kind;
        std::optional<double> used;
        double expected;
    } rows[] = {
        {AnchorKind::ceiling, std::nullopt, 1.0},
        {AnchorKind::ceiling, 0.8, 1.0},
        {AnchorKind::ceiling, 0.0, 1.0},
        {AnchorKind::percentage, std::nullopt, 0.0},
        {AnchorKind::percentage, 0.42, 0.42},
        {AnchorKind::percentage, 1.3, 1.3},
    };
    for (const auto& r : rows) {
        const Anchor a{Date::since1970(100), AnchorSource::syntheticLog, WindowKind::weeklyAll, r.kind, r.used, {}};
        EXPECT_EQ(a.assertedFraction(), r.expected) << rawValue(r.kind) << ' ' << r.used.value_or(-1);
    }
}

TEST(Anchor, JsonFormLeavesOutAbsentOptionals) {
    const Anchor full{Date::since2001(1'000.5), AnchorSource::oauth, WindowKind::weeklyOpus,
                      AnchorKind::percentage, 0.25, Date::since2001(2'000)};
    const auto j = nlohmann::json(full);
    // "ts" is written as the since2001 count. "window" uses the enum's case name, not its
    // statusLineKey.
    EXPECT_EQ(j, nlohmann::json::parse(R"({"ts":1000.5,"source":"oauth","window":"weeklyOpus",)"
                                       R"("kind":"percentage","usedFraction":0.25,"resetsAt":2000})"));
    EXPECT_EQ(j.get<Anchor>(), full);

    const Anchor bare{Date::since2001(-5), AnchorSource::syntheticLog, WindowKind::session5h, AnchorKind::ceiling, {}, {}};
    const auto k = nlohmann::json(bare);
    // Absent optionals are left out of the JSON rather than written as null, and reading back
    // without them still restores an equal Anchor.
    EXPECT_EQ(k, nlohmann::json::parse(R"({"ts":-5,"source":"syntheticLog","window":"session5h","kind":"ceiling"})"));
    EXPECT_EQ(k.get<Anchor>(), bare);

    auto unknown = j;
    // The statusLineKey spelling is not accepted when reading a window, so reading throws a json
    // exception.
    unknown["window"] = "five_hour";
    EXPECT_THROW(unknown.get<Anchor>(), nlohmann::json::exception);
}

TEST(Anchor, EqualityIsWholeValue) {
    const Anchor a{Date::since1970(1), AnchorSource::statusLine, WindowKind::weeklyAll, AnchorKind::percentage, 0.5, {}};
    auto b = a;
    EXPECT_EQ(a, b);
    b.resetsAt = Date::since1970(2);
    EXPECT_NE(a, b);
    auto nan = a;
    nan.usedFraction = std::numeric_limits<double>::quiet_NaN();
    // A NaN usedFraction makes even an exact copy unequal, since the fields are compared with ==
    // and NaN never equals itself.
    EXPECT_NE(nan, Anchor(nan));
}

} // namespace
} // namespace brimwell
