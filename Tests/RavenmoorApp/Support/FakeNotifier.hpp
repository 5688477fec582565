#pragma once

#include "RavenmoorApp/Shell/Notifier.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace brimwell::testing {

// What a FakeNotifier was asked and what it answers; shared with the test, which keeps it
// after the coordinator has taken the notifier.
struct FakeNotifierLog {
    NotificationAuthorization answer = NotificationAuthorization::authorized;
    bool answerLater = false; // hold requestAuthorization's answer until release()
    int requests = 0;
    int statusReads = 0;
    std::vector<NotificationRequest> posted;
    std::vector<Notifier::AuthorizationHandler> held;

    // Answers the held permission requests with `answer`.
    void release() {
        auto pending = std::move(held);
        held.clear();
        for (auto& done : pending) done(answer);
    }
};

// A notifier that records instead of showing anything.
class FakeNotifier : public Notifier {
public:
    explicit FakeNotifier(std::shared_ptr<FakeNotifierLog> log) : log_(std::move(log)) {}

    void requestAuthorization(AuthorizationHandler done) override {
        ++log_->requests;
        if (log_->answerLater)
            log_->held.push_back(std::move(done));
        else
            done(log_->answer);
    }
    void authorizationStatus(AuthorizationHandler done) override {
        ++log_->statusReads;
        done(log_->answer);
    }
    void post(const NotificationRequest& request) override { log_->posted.push_back(request); }
    std::vector<std::string> deliveredIdentifiers() const override {
        std::vector<std::string> ids;
        for (const auto& r : log_->posted) ids.push_back(r.identifier);
        return ids;
    }

private:
    std::shared_ptr<FakeNotifierLog> log_;
};

} // namespace brimwell::testing
