/*
 * Turns a notification authorization into the settings window's badge text and the test banner's
 * failure sentence.
 */
#include "RavenmoorApp/Logic/NotificationPermission.hpp"

namespace brimwell::NotificationWords {

std::string permission(NotificationAuthorization authorization) {
    if (allowsPosting(authorization)) return "Allowed";
    switch (authorization) {
    case NotificationAuthorization::denied: return "Blocked in the desktop's settings";
    case NotificationAuthorization::noService: return "No notification service is running";
    default: return "Not yet granted";
    }
}

std::string testFailure(NotificationAuthorization authorization, std::string_view refusal) {
    std::string text = "The test notification was not shown";
    if (authorization == NotificationAuthorization::noService) {
        text += ": no notification service is running";
    } else if (!refusal.empty()) {
        text += ": ";
        text += refusal;
    }
    // A period is added only when the text does not already end in one, so a refusal that ends in
    // a period is not doubled.
    if (text.back() != '.') text += '.';
    return text;
}

} // namespace brimwell::NotificationWords
