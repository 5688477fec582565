/*
 * Runs the notification probe against a fake notifier and compares the whole text it writes:
 * authorization lines, one posted and one body line per sample, then the delivered list. runProbe
 * owns the async part, waiting on the completion callback, so each test only sets the fake log's
 * answer, failure or refusal and checks the text and what was posted. describe is tested
 * separately for names and the numeric fallback.
 */
#include "RavenmoorApp/Widgets/NotificationProbe.hpp"

#include "RavenmoorApp/Logic/ProbeText.hpp"
#include "Support/FakeNotifier.hpp"
#include "Support/ShellTestMain.hpp"

#include <QObject>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

namespace brimwell {
namespace {

using namespace std::chrono_literals;

// A fixed moment keeps the sample texts and their times stable.
const Date t0 = Date::since1970(1772546400);

std::string runProbe(testing::FakeNotifierLog& log) {
    // The no-op deleter lets a shared pointer view the caller's log without freeing it, so the
    // test reads the log after the notifier is gone.
    auto shared = std::shared_ptr<testing::FakeNotifierLog>(&log, [](auto*) {});
    testing::FakeNotifier notifier(shared);
    std::ostringstream out;
    QObject context;
    bool done = false;
    // The probe finishes asynchronously; the callback sets done, and the test spins the event loop
    // up to five seconds, with context living only in this frame.
    NotificationProbe::probe(notifier, out, t0, {1ms, 60ms}, &context, [&] { done = true; });
    EXPECT_TRUE(testing::spinUntil([&] { return done; }, 5s));
    return out.str();
}

TEST(NotificationProbe, AuthorizedPostsThreeSamplesAndListsThem) {
    testing::FakeNotifierLog log;
    const std::string out = runProbe(log);
    const auto samples = ProbeText::samples(t0);
    std::string expected = "requestAuthorization granted=true\nauthorizationStatus=authorized\n";
    // Built from ProbeText itself, so the test checks the order and framing rather than each
    // line's wording.
    for (const auto& s : samples) expected += ProbeText::postedLine(s) + "\n" + ProbeText::bodyLine(s, t0) + "\n";
    expected += "delivered and sitting in Notification Center: 3\n"
                "  \u00B7 vrx-probe-session5h-90\n  \u00B7 vrx-probe-weeklyAll-95\n  \u00B7 vrx-probe-weeklyAll-99\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(ProbeText::postedLine(samples[1]).substr(0, 30), "posted 95% weeklyAll (+3s): 95");
    ASSERT_EQ(log.posted.size(), 3u);
    EXPECT_FALSE(log.posted[0].critical);
    EXPECT_FALSE(log.posted[1].critical);
    // Of the three samples only the last is posted as critical.
    EXPECT_TRUE(log.posted[2].critical);
}

TEST(NotificationProbe, DeniedPostsNothing) {
    testing::FakeNotifierLog log;
    log.answer = NotificationAuthorization::denied;
    EXPECT_EQ(runProbe(log),
              "requestAuthorization granted=false\nauthorizationStatus=denied\n"
              "not authorized \u2014 no banners will be posted\n");
    EXPECT_TRUE(log.posted.empty());
}

// The desktop's refusals are said as such: a banner it refused was not posted.
TEST(NotificationProbe, RefusalsAreSaid) {
    struct Case {
        const char* name;
        std::optional<std::string> authorizationFailure;
        std::optional<std::string> refusal;
        NotificationAuthorization answer;
        std::string expected;
    };
    // One case has the desktop refuse each banner, so every post is reported FAILED and none is
    // delivered; the other has authorization fail outright, reported before the denied status.
    const Case cases[] = {
        {"banners refused", std::nullopt, "Too many banners", NotificationAuthorization::authorized,
         "requestAuthorization granted=true\nauthorizationStatus=authorized\n"
         "FAILED 90% session5h: Too many banners\nFAILED 95% weeklyAll: Too many banners\n"
         "FAILED 99% weeklyAll: Too many banners\ndelivered and sitting in Notification Center: 0\n"},
        {"permission unknown", "Not connected to D-Bus server", std::nullopt, NotificationAuthorization::denied,
         "requestAuthorization failed: Not connected to D-Bus server\nauthorizationStatus=denied\n"
         "not authorized \u2014 no banners will be posted\n"},
    };
    for (const auto& c : cases) {
        // Names the failing case in the test output.
        SCOPED_TRACE(c.name);
        testing::FakeNotifierLog log;
        log.answer = c.answer;
        log.authorizationFailure = c.authorizationFailure;
        log.refusal = c.refusal;
        EXPECT_EQ(runProbe(log), c.expected);
    }
}

TEST(NotificationProbe, Describe) {
    EXPECT_EQ(NotificationProbe::describe(NotificationAuthorization::notDetermined), "notDetermined");
    EXPECT_EQ(NotificationProbe::describe(NotificationAuthorization::provisional), "provisional");
    EXPECT_EQ(NotificationProbe::describe(NotificationAuthorization::ephemeral), "ephemeral");
    // noService has no name of its own and prints its number, just as an out-of-range value does.
    EXPECT_EQ(NotificationProbe::describe(NotificationAuthorization::noService), "unknown(5)");
    EXPECT_EQ(NotificationProbe::describe(static_cast<NotificationAuthorization>(9)), "unknown(9)");
}

} // namespace
} // namespace brimwell
