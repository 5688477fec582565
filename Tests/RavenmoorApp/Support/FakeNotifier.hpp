#pragma once

#include "RavenmoorApp/Shell/Notifier.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimwell::testing {

// What a FakeNotifier was asked and what it answers; shared with the test, which keeps it
// after the coordinator has taken the notifier.
struct FakeNotifierLog {
    NotificationAuthorization answer = NotificationAuthorization::authorized;
    bool answerLater = false; // hold requestAuthorization's answer until release()
    std::optional<std::string> authorizationFailure; // why a permission request could not be answered
    std::optional<std::string> refusal;              // refuse every banner with this reason
    int requests = 0;
    int statusReads = 0;
    std::vector<NotificationRequest> posted; // every banner handed over, refused ones too
    std::vector<Notifier::RequestHandler> held;

    // Answers the held permission requests with `answer`.
    void release() {
        auto pending = std::move(held);
        held.clear();
        for (auto& done : pending) done({answer, authorizationFailure});
    }
};

// A notifier that records instead of showing anything.
class FakeNotifier : public Notifier {
public:
    explicit FakeNotifier(std::shared_ptr<FakeNotifierLog> log) : log_(std::move(log)) {}

    void requestAuthorization(RequestHandler done) override {
        ++log_->requests;
        if (log_->answerLater)
            log_->held.push_back(std::move(done));
        else
            done({log_->answer, log_->authorizationFailure});
    }
    void authorizationStatus(AuthorizationHandler done) override {
        ++log_->statusReads;
        done(log_->answer);
    }
    void post(const NotificationRequest& request, PostHandler done = {}) override {
        log_->posted.push_back(request);
        if (done) done(log_->refusal);
    }
    std::vector<std::string> deliveredIdentifiers() const override {
        std::vector<std::string> ids;
        if (log_->refusal) return ids;
        for (const auto& r : log_->posted) ids.push_back(r.identifier);
        return ids;
    }

private:
    std::shared_ptr<FakeNotifierLog> log_;
};

} // namespace brimwell::testing
