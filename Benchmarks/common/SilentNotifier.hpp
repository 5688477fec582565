#pragma once
// A notifier that is never allowed to post, for benchmarks of the usage store: passes cost what
// they cost without a session bus.

#include "RavenmoorApp/Shell/Notifier.hpp"

namespace brimwell::bench {

class SilentNotifier : public Notifier {
public:
    void requestAuthorization(RequestHandler done) override { done({NotificationAuthorization::denied, {}}); }
    void authorizationStatus(AuthorizationHandler done) override { done(NotificationAuthorization::denied); }
    void post(const NotificationRequest&, PostHandler) override {}
    std::vector<std::string> deliveredIdentifiers() const override { return {}; }
};

} // namespace brimwell::bench
