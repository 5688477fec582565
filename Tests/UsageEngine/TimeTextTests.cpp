#include "UsageEngine/TimeText.hpp"

#include "EngineTestSupport.hpp"

#include <unicode/locid.h>

#include <cmath>
#include <limits>

using namespace brimwell;
using namespace brimwell::testing;

namespace {

// The clock texts are checked in English whatever the machine's locale; the formatters
// take the default locale when first used, which happens after this runs.
class EnglishLocale : public ::testing::Environment {
public:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
};
const auto* const kEnglish = ::testing::AddGlobalTestEnvironment(new EnglishLocale);

TEST(TimeText, DurationTable) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {-30, "1m"},      {0, "1m"},        {0.4, "1m"},     {-5, "1m"},      {59, "1m"},     {119, "1m"},
        {120, "2m"},      {3599, "59m"},    {3599.5, "1h"},  {3600, "1h"},    {3659, "1h"},   {3660, "1h 1m"},
        {7259, "2h"},     {7260, "2h 1m"},  {21599, "5h 59m"}, {21600, "6h"}, {22000, "6h"},  {86399, "23h"},
        {86400, "1d"},    {89999, "1d"},    {90000, "1d 1h"}, {200000, "2d 7h"},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeText::duration(c.seconds), c.text) << c.seconds;
}

TEST(TimeText, DurationOutsideTheWholeSecondRangeIsDefined) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(TimeText::duration(std::nan("")), "\u2014");
    EXPECT_EQ(TimeText::duration(inf), "\u2014");
    EXPECT_EQ(TimeText::duration(1e30), "\u2014");
    EXPECT_EQ(TimeText::duration(9.3e18), "\u2014");
    // Negative spans read as none, however large.
    EXPECT_EQ(TimeText::duration(-inf), "1m");
    EXPECT_EQ(TimeText::duration(-1e30), "1m");
    // The largest spans that still have a whole-second reading.
    EXPECT_EQ(TimeText::duration(9.2e18), "106481481481481d 11h");
}

TEST(TimeText, Until) {
    Date from = Date::since1970(1'000'000);
    EXPECT_EQ(TimeText::until(from, std::nullopt), "\u2014");
    EXPECT_EQ(TimeText::until(from, from + 7260), "2h 1m");
    EXPECT_EQ(TimeText::until(from, from - 100), "1m");
}

TEST(TimeText, ClockTextsFollowTheGivenZone) {
    // Tuesday 2026-03-10 14:05 in New York (EDT, two days after the spring change).
    Date instant = at(newYork(), 2026, 3, 10, 14, 5);
    std::string ny = TimeText::clock(instant, newYork());
    std::string kol = TimeText::clock(instant, kolkata());
    std::string lh = TimeText::clock(instant, lordHowe());
    EXPECT_EQ(ny, "2:05 PM");
    EXPECT_EQ(kol, "11:35 PM");          // +5:30
    EXPECT_EQ(lh, "5:05 AM");            // +11 in southern summer
    // A later call in another zone leaves the earlier text as it was.
    EXPECT_EQ(ny, "2:05 PM");
    EXPECT_EQ(TimeText::shortStamp(instant, newYork()), "Tue 2:05 PM");
    EXPECT_EQ(TimeText::dayAndTime(instant, newYork()), "Tuesday at 2:05 PM");
    EXPECT_EQ(TimeText::dayAndTime(instant, lordHowe()), "Wednesday at 5:05 AM");
}

TEST(TimeText, ClockTextsAcrossAFallBackHour) {
    // 2026-11-01: 1:30 happens twice in New York; both readings show the wall clock.
    auto ny = newYork();
    Date first = at(ny, 2026, 11, 1, 1, 30);
    EXPECT_EQ(TimeText::clock(first, ny), "1:30 AM");
    EXPECT_EQ(TimeText::clock(first + kHour, ny), "1:30 AM");
    EXPECT_EQ(TimeText::clock(first + 2 * kHour, ny), "2:30 AM");
}

} // namespace
