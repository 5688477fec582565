#pragma once

#include <string>
#include <string_view>

namespace brimwell {

// What the desktop lets the app do with notifications. A server that answers on the session
// bus is `authorized`; a bus with no server on it (or no bus at all) is `noService`, which is
// not the user's refusal; `notDetermined` until someone asked. `denied` is a refusal, or a
// bus that would not say.
enum class NotificationAuthorization { notDetermined, denied, authorized, provisional, ephemeral, noService };

// True for the two answers under which banners are posted: authorized and provisional.
constexpr bool allowsPosting(NotificationAuthorization a) {
    return a == NotificationAuthorization::authorized || a == NotificationAuthorization::provisional;
}

// True where the user can do something about it in the desktop's notification settings:
// banners are blocked, or nothing is there to show them.
constexpr bool offersNotificationSettings(NotificationAuthorization a) {
    return a == NotificationAuthorization::denied || a == NotificationAuthorization::noService;
}

// The words the settings window uses for notifications, as plain text.
namespace NotificationWords {

// The permission badge: "Allowed", "Blocked in the desktop's settings", "No notification
// service is running" or "Not yet granted".
std::string permission(NotificationAuthorization authorization);

// Why the test banner did not reach the screen: the permission read again right after the
// refusal tells a missing service from a server that turned the banner down (`refusal` is
// what it said).
std::string testFailure(NotificationAuthorization authorization, std::string_view refusal);

} // namespace NotificationWords

} // namespace brimwell
