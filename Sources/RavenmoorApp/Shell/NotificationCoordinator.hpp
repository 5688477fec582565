#pragma once

#include "Platform/Date.hpp"
#include "RavenmoorApp/Shell/Notifier.hpp"
#include "UsageEngine/NotificationFSM.hpp"
#include "UsageEngine/ThresholdAlerts.hpp"
#include "UsageModel/UsageSnapshot.hpp"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimwell {

class UserDefaults;

// Turns every new snapshot into the pace banner and the 90/95/99 % alerts, and keeps the two
// alert state machines across launches in notification-state.json. The pace machine advances
// at every snapshot, the threshold machine at every snapshot while threshold alerts are on;
// both also while nothing may be posted, and what they decide then counts as fired.
// The one exception is the start-up: snapshots handled while the first permission request
// is still unanswered keep their banners until the answer, so nothing decided in the first
// pass is lost to the race. Owns the notifier. Main thread only; reports no error.
class NotificationCoordinator : public QObject {
    Q_OBJECT
public:
    // The persisted state: the pace machine and the threshold episodes.
    struct PersistedState {
        NotificationFSM fsm{1800, 86400};
        ThresholdAlerts thresholds{ThresholdAlerts::defaultThresholds()};
        bool operator==(const PersistedState&) const = default;
    };

    // notifier: where banners go. hasBundleIdentifier: the process runs inside the app
    // bundle; without it nothing is asked or posted. stateFile: notification-state.json.
    // defaults: where "thresholdAlertsEnabled" is read at every pass. Loads the state file
    // and, inside the bundle, asks for permission. Never throws.
    NotificationCoordinator(std::unique_ptr<Notifier> notifier, bool hasBundleIdentifier,
                            std::filesystem::path stateFile, const UserDefaults& defaults,
                            QObject* parent = nullptr);
    ~NotificationCoordinator() override;

    // Advances the pace machine with the snapshot, and the threshold machine while threshold
    // alerts are on; replaces the state file when that changed either machine (or the file is
    // gone) and posts the due banners (only inside the bundle with permission). Never throws.
    void handle(const UsageSnapshot& snapshot);

    // Re-reads the permission into authorization() (outside the bundle it stays as it is)
    // and then calls `done`, which may be empty.
    void refreshAuthorization(std::function<void()> done = {});

    // What became of the test banner: none when the desktop took it, else the words that
    // say why it did not (the permission is read again first).
    using TestOutcome = std::function<void(const std::optional<std::string>& failure)>;
    // Posts the test banner (a 90 % weekly alert resetting in two days) at `now`, whether
    // or not permission was given; `done` (may be empty) learns what became of it.
    void sendTestNotification(Date now, TestOutcome done = {});

    // The last permission read; notDetermined until the first answer.
    NotificationAuthorization authorization() const { return authorization_; }
    // The two machines as the last pass left them.
    const PersistedState& state() const { return state_; }
    // The notifier banners go to (the probe and the tests reach it here).
    Notifier& notifier() { return *notifier_; }

    // The state in `file`: the two-key form, else the bare pace machine with default
    // threshold state, else the defaults. Never throws.
    static PersistedState load(const std::filesystem::path& file);
    // The compact two-key JSON text of `state`.
    static std::string encode(const PersistedState& state);

    // "notification-state.json", and the prefix of the temporary file each write renames
    // over it.
    static constexpr std::string_view stateFileName = "notification-state.json";
    static constexpr std::string_view temporaryPrefix = ".notification-state.";
    // Whether a folder entry `name` is the state file or one of its temporary files: the
    // coordinator's own writes, which the folder watcher must not take for news.
    static bool isStateFileEntry(std::string_view name);

    // The banners a snapshot's decisions make (identifiers, texts and urgency as posted).
    static NotificationRequest paceBanner(const UsageSnapshot& snapshot, AlertLevel level);
    static NotificationRequest thresholdBanner(const ThresholdAlert& alert, Date generatedAt);

signals:
    void authorizationChanged();

private:
    // Whether the pace banner due for `snapshot` would only say again that its window's
    // limit is reached, which the alert for that reading says (or said) already.
    bool reachAlreadySaid(const UsageSnapshot& snapshot) const;
    void setAuthorization(NotificationAuthorization value);
    void writeState();
    void post(const std::vector<NotificationRequest>& requests);

    std::unique_ptr<Notifier> notifier_;
    bool hasBundleIdentifier_;
    std::filesystem::path stateFile_;
    const UserDefaults& defaults_;
    PersistedState state_;
    std::string lastWritten_; // the bytes this process last put in the state file, or read at its start
    NotificationAuthorization authorization_ = NotificationAuthorization::notDetermined;
    bool awaitingFirstAnswer_ = false;
    std::vector<NotificationRequest> heldUntilAnswer_;
};

} // namespace brimwell
