#include "RavenmoorApp/Logic/NotificationPermission.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

using Auth = NotificationAuthorization;

// A missing notification service is told apart from a block: the badge says which, and both
// offer the desktop's notification settings.
TEST(NotificationWords, PermissionBadgeForEveryAnswer) {
    const struct {
        Auth authorization;
        const char* badge;
        bool posts;
        bool offersSettings;
    } cases[] = {
        {Auth::authorized, "Allowed", true, false},
        {Auth::provisional, "Allowed", true, false},
        {Auth::denied, "Blocked in the desktop's settings", false, true},
        {Auth::noService, "No notification service is running", false, true},
        {Auth::notDetermined, "Not yet granted", false, false},
        {Auth::ephemeral, "Not yet granted", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.badge);
        EXPECT_EQ(NotificationWords::permission(c.authorization), c.badge);
        EXPECT_EQ(allowsPosting(c.authorization), c.posts);
        EXPECT_EQ(offersNotificationSettings(c.authorization), c.offersSettings);
    }
}

// Without a service the bus's own error ("... was not provided by any .service files") is
// not what the user reads; a server's refusal is passed on in its words.
TEST(NotificationWords, TestBannerFailure) {
    const struct {
        Auth authorization;
        const char* refusal;
        const char* text;
    } cases[] = {
        {Auth::noService, "The name org.freedesktop.Notifications was not provided by any .service files",
         "The test notification was not shown: no notification service is running."},
        {Auth::noService, "", "The test notification was not shown: no notification service is running."},
        {Auth::authorized, "Notifications are turned off",
         "The test notification was not shown: Notifications are turned off."},
        {Auth::authorized, "Do not disturb is on.", "The test notification was not shown: Do not disturb is on."},
        {Auth::denied, "", "The test notification was not shown."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NotificationWords::testFailure(c.authorization, c.refusal), c.text);
    }
}

} // namespace
} // namespace brimwell
