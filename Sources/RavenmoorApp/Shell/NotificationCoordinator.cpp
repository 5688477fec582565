#include "RavenmoorApp/Shell/NotificationCoordinator.hpp"

#include "Platform/FileAccess.hpp"
#include "RavenmoorApp/Shell/AppSettings.hpp"
#include "UsageGauge/FileReplace.hpp"
#include "UsageModel/WindowKind.hpp"

#include <nlohmann/json.hpp>

#include <QPointer>

#include <cmath>
#include <cstdint>
#include <system_error>

namespace brimwell {

namespace {

// Whole units toward zero, in decimal; 0 for a value that is not a finite number.
std::string whole(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18) return "0";
    return std::to_string(static_cast<std::int64_t>(std::trunc(value)));
}

// The state that `bytes` spell, as load() reads them.
NotificationCoordinator::PersistedState decodeState(std::string_view bytes) {
    using PersistedState = NotificationCoordinator::PersistedState;
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return {};
    try {
        PersistedState state;
        state.fsm = json.at("fsm").get<NotificationFSM>();
        state.thresholds = json.at("thresholds").get<ThresholdAlerts>();
        return state;
    } catch (const std::exception&) {
    }
    try {
        PersistedState state;
        state.fsm = json.get<NotificationFSM>();
        return state;
    } catch (const std::exception&) {
    }
    return {};
}

} // namespace

NotificationCoordinator::NotificationCoordinator(std::unique_ptr<Notifier> notifier, bool hasBundleIdentifier,
                                                 std::filesystem::path stateFile, const UserDefaults& defaults,
                                                 QObject* parent)
    : QObject(parent),
      notifier_(std::move(notifier)),
      hasBundleIdentifier_(hasBundleIdentifier),
      stateFile_(std::move(stateFile)),
      defaults_(defaults) {
    // What was read is what the file holds: a first pass that changes neither machine need
    // not write it again.
    const auto read = platform::readRegularFile(stateFile_);
    if (read.bytes) {
        state_ = decodeState(*read.bytes);
        lastWritten_ = *read.bytes;
    }
    // A run killed between writing and renaming leaves its temporary file behind for good.
    FileReplace::removeTemporariesOfGoneProcesses(stateFile_, temporaryPrefix);
    if (!hasBundleIdentifier_) return;
    // Until the first answer comes, handle() keeps what it would post instead of dropping it:
    // the first pass may well finish before the desktop answers.
    awaitingFirstAnswer_ = true;
    QPointer<NotificationCoordinator> self(this);
    notifier_->requestAuthorization([self](const Notifier::AuthorizationAnswer&) {
        if (!self) return;
        self->refreshAuthorization([self] {
            if (!self) return;
            self->awaitingFirstAnswer_ = false;
            auto held = std::move(self->heldUntilAnswer_);
            self->heldUntilAnswer_.clear();
            if (allowsPosting(self->authorization_)) self->post(held);
        });
    });
}

NotificationCoordinator::~NotificationCoordinator() = default;

void NotificationCoordinator::handle(const UsageSnapshot& snapshot) {
    const Date now = snapshot.generatedAt;
    std::optional<double> secondsToEmpty;
    if (snapshot.bindingProjection.likelyEmpty) secondsToEmpty = *snapshot.bindingProjection.likelyEmpty - now;
    // A breach of the raw log measure is a forecast of a share of nothing: like the threshold
    // alerts, the pace banner speaks only of a window whose limit is known.
    const auto binding = snapshot.bindingMeter();
    const bool breaching =
        snapshot.bindingProjection.willBreachBeforeReset && binding && snapshot.limitKnown(*binding);
    const auto decision =
        state_.fsm.update(breaching ? Breaching::yes : Breaching::no,
                          snapshot.verdict.severity, secondsToEmpty, now, snapshot.verdict.consequence);
    std::vector<ThresholdAlert> alerts;
    if (AppSettings::thresholdAlertsEnabled(defaults_))
        alerts = state_.thresholds.update(snapshot.meters, now, state_.fsm.snoozeUntil);
    writeState();

    if (!hasBundleIdentifier_) return;
    std::vector<NotificationRequest> due;
    if (decision.fireBanner && !reachAlreadySaid(snapshot)) due.push_back(paceBanner(snapshot, decision.level));
    for (const auto& alert : alerts) due.push_back(thresholdBanner(alert, now));
    if (awaitingFirstAnswer_) {
        heldUntilAnswer_.insert(heldUntilAnswer_.end(), due.begin(), due.end());
        return;
    }
    if (!allowsPosting(authorization_)) return;
    post(due);
}

void NotificationCoordinator::refreshAuthorization(std::function<void()> done) {
    if (!hasBundleIdentifier_) {
        if (done) done();
        return;
    }
    QPointer<NotificationCoordinator> self(this);
    notifier_->authorizationStatus([self, done = std::move(done)](NotificationAuthorization status) {
        if (!self) return;
        self->setAuthorization(status);
        if (done) done();
    });
}

void NotificationCoordinator::sendTestNotification(Date now, TestOutcome done) {
    const ThresholdAlert test{WindowKind::weeklyAll, 90, 0.9, now + 172800};
    NotificationRequest request{"vrx-test-" + whole(now.secondsSince1970()), test.title(), test.body(now), false};
    QPointer<NotificationCoordinator> self(this);
    notifier_->post(request, [self, done = std::move(done)](const std::optional<std::string>& refusal) {
        if (!self) return;
        if (!refusal) {
            if (done) done(std::nullopt);
            return;
        }
        // The permission shown was read when the window opened; a refusal may mean the
        // service has gone since, which the badge should say as well as the failure.
        const std::string why = *refusal;
        self->refreshAuthorization([self, done, why] {
            if (self && done) done(NotificationWords::testFailure(self->authorization_, why));
        });
    });
}

bool NotificationCoordinator::reachAlreadySaid(const UsageSnapshot& snapshot) const {
    const auto& projection = snapshot.bindingProjection;
    // A pace banner goes with a breach, and the verdict of a breach says "… limit reached"
    // exactly when the binding window's likely empty moment has come and a reading stands
    // behind its meter, which is also when its alert says so (reachAnnounced).
    if (!projection.willBreachBeforeReset || !projection.likelyEmpty ||
        !(*projection.likelyEmpty <= snapshot.generatedAt))
        return false;
    for (const auto& meter : snapshot.meters)
        if (meter.kind == projection.window) return state_.thresholds.reachAnnounced(meter);
    return false;
}

NotificationRequest NotificationCoordinator::paceBanner(const UsageSnapshot& snapshot, AlertLevel level) {
    return {"vrx-pace-" + whole(snapshot.generatedAt.secondsSince1970()), snapshot.verdict.headline,
            snapshot.verdict.subtext, level == AlertLevel::critical};
}

NotificationRequest NotificationCoordinator::thresholdBanner(const ThresholdAlert& alert, Date generatedAt) {
    std::string identifier = "vrx-level-" + std::string(rawValue(alert.window)) + "-" +
                             std::to_string(alert.threshold) + "-" + whole(generatedAt.secondsSince1970() / 3600);
    return {std::move(identifier), alert.title(), alert.body(generatedAt), alert.isCritical()};
}

void NotificationCoordinator::post(const std::vector<NotificationRequest>& requests) {
    for (const auto& request : requests) notifier_->post(request);
}

void NotificationCoordinator::setAuthorization(NotificationAuthorization value) {
    if (value == authorization_) return;
    authorization_ = value;
    emit authorizationChanged();
}

// ---- The state file ----

NotificationCoordinator::PersistedState NotificationCoordinator::load(const std::filesystem::path& file) {
    const auto read = platform::readRegularFile(file);
    return read.bytes ? decodeState(*read.bytes) : PersistedState{};
}

std::string NotificationCoordinator::encode(const PersistedState& state) {
    nlohmann::json j = nlohmann::json::object();
    j["fsm"] = state.fsm;
    j["thresholds"] = state.thresholds;
    return j.dump();
}

void NotificationCoordinator::writeState() {
    std::error_code ignored;
    std::filesystem::create_directories(stateFile_.parent_path(), ignored);
    std::string bytes;
    try {
        bytes = encode(state_);
    } catch (const std::exception&) {
        return;
    }
    // Most passes change neither machine: the file already on disk holds these bytes (this
    // process wrote them, or read them at its start), and writing them again would cost two
    // flushes on the main thread every 30 seconds.
    if (lastWritten_ == bytes && std::filesystem::is_regular_file(stateFile_, ignored)) return;
    // Written beside and renamed over, so a crash at any moment leaves the old state or the
    // new one: a torn or empty file would read back as the defaults and repeat every alert.
    // For the same reason it stays readable by its owner even when it was not (mode 000).
    // The folder watcher ignores both names (isStateFileEntry), so this write wakes no pass.
    try {
        FileReplace::replaceOwnFile(stateFile_, temporaryPrefix, bytes);
        lastWritten_ = std::move(bytes);
    } catch (const std::exception&) {
        // A failed write (a full disk, a pipe in the file's place) leaves the file as it
        // was; the state in memory stays and the next pass writes again.
    }
}

bool NotificationCoordinator::isStateFileEntry(std::string_view name) {
    return name == stateFileName ||
           (name.starts_with(temporaryPrefix) && name.ends_with(".tmp"));
}

} // namespace brimwell
