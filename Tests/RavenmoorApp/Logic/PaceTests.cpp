#include "RavenmoorApp/Logic/Pace.hpp"

#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "Support/ForeignNumericLocale.hpp"

namespace brimwell {
namespace {

struct StatusCase {
    double tokens;
    double time;
    const char* label;
    double ratio;
    Severity severity;
};

TEST(Pace, StatusThresholds) {
    const StatusCase cases[] = {
        {0.5, 0.0, "On pace", 1.0, Severity::green},     // warm-up: nothing divided
        {0.5, -0.2, "On pace", 1.0, Severity::green},
        {0.9, 0.059, "On pace", 1.0, Severity::green},
        {0.03, 0.06, "Under pace", 0.5, Severity::green}, // 0.06 leaves the warm-up
        {0.0, 0.5, "Under pace", 0.0, Severity::green},
        {0.45, 0.5, "On pace", 0.9, Severity::green},
        {0.525, 0.5, "On pace", 1.05, Severity::green},
        {0.625, 0.5, "Over pace", 1.25, Severity::amber},
        {0.63, 0.5, "Overusing", 1.26, Severity::red},
        {1.2, 0.1, "Overusing", 12.0, Severity::red},
    };
    for (const auto& c : cases) {
        const auto s = Pace::status(c.tokens, c.time);
        EXPECT_EQ(s.label, c.label) << c.tokens << " / " << c.time;
        EXPECT_NEAR(s.ratio, c.ratio, 1e-12) << c.tokens << " / " << c.time;
        EXPECT_EQ(s.severity, c.severity) << c.tokens << " / " << c.time;
    }
    // A rate that is not a number, from either share, is "Under pace"; only a time share
    // below 0.06 is the warm-up.
    for (const auto& [tokens, time] : {std::pair{std::nan(""), 0.5}, std::pair{0.5, std::nan("")}}) {
        const auto nan = Pace::status(tokens, time);
        EXPECT_EQ(nan.label, "Under pace") << tokens << " / " << time;
        EXPECT_TRUE(std::isnan(nan.ratio)) << tokens << " / " << time;
        EXPECT_EQ(nan.severity, Severity::green);
    }
}

TEST(Pace, Explanation) {
    EXPECT_EQ(Pace::explanation(0.3, 0.05),
              "Only 5.0% into the session \u2014 too early to read a rate. One large turn in the first "
              "few minutes divides by almost nothing and would read as a runaway. This settles shortly.");
    EXPECT_EQ(Pace::explanation(0.0, 0.5),
              "Burn rate = tokens spent \u00F7 session elapsed\n0.0% \u00F7 50.0% \u2248 0.0\u00D7\n\n"
              "Below 1.0\u00D7, so tokens are running out slower than the session is.");
    EXPECT_EQ(Pace::explanation(1.2, 0.1),
              "Burn rate = tokens spent \u00F7 session elapsed\n120.0% \u00F7 10.0% \u2248 9.9\u00D7\n\n"
              "Above 1.0\u00D7, so tokens are running out faster than the session is.");
    // Tokens short of the cap never read as the cap spent; the time share is no limit.
    EXPECT_EQ(Pace::explanation(0.9996, 0.9996).substr(0, 59),
              "Burn rate = tokens spent \u00F7 session elapsed\n99.9% \u00F7 100.0%");
    // The sentence's bands are narrower than the status bands; their edges read "At".
    for (double tokens : {0.51, 0.49, 0.5}) {
        EXPECT_NE(Pace::explanation(tokens, 0.5).find("\n\nAt 1.0\u00D7"), std::string::npos) << tokens;
    }
    EXPECT_NE(Pace::explanation(0.52, 0.5).find("\n\nAbove"), std::string::npos);
}

TEST(Pace, ExplanationIgnoresTheProcessLocale) {
    for (const char* point : {"<U002C>", "<U066B>"}) { // a German and a Pashto desktop
        const testing::ForeignNumericLocale locale(point);
        if (!locale.active()) GTEST_SKIP() << "localedef cannot build a locale here";
        EXPECT_NE(Pace::explanation(0.6, 0.5).find("60.0% \u00F7 50.0% \u2248 1.2\u00D7"), std::string::npos)
            << point;
        EXPECT_NE(Pace::explanation(0.3, 0.05).find("Only 5.0% into"), std::string::npos) << point;
    }
}

} // namespace
} // namespace brimwell
