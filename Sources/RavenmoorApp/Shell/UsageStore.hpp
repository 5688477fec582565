#pragma once

#include "Platform/Date.hpp"
#include "RavenmoorApp/Shell/Notifier.hpp"
#include "UsageEngine/Aggregator.hpp"
#include "UsageGauge/GaugeReader.hpp"
#include "UsageGauge/StatusLineInstaller.hpp"
#include "UsageModel/Anchor.hpp"
#include "UsageModel/EventSeries.hpp"
#include "UsageModel/GaugeReading.hpp"
#include "UsageModel/UsageEvent.hpp"
#include "UsageModel/UsageSnapshot.hpp"

#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimwell {

class GaugeWatcher;
class IngestStore;
class NotificationCoordinator;
class UserDefaults;

// The one object that runs the app: it owns the usage database, the engine, the gauge reader
// and watcher, the status-line installer and the notification coordinator, runs the refresh
// loop (log ingest, engine, publication, notifications) and publishes what every view reads.
// Its state lives on the main thread; each field has its own change signal, emitted only when
// an assignment changes the value. Database work runs on a worker thread of the store's own
// (one at a time, in order) and the snapshot on a second one; their results come back by
// queued calls, so the main thread never waits on either. Passes never overlap: requests
// during a pass collapse into exactly one more pass. A pass whose new lines find no room on
// the disk shows what is stored and says why the rest is not. A database that cannot be
// opened leaves the store warming up with the error's text; the loop tries again every
// interval, and the refresh button at once.
class UsageStore : public QObject {
    Q_OBJECT
public:
    // What the logs and the database held at the last pass.
    enum class Readiness { warmingUp, noLogsFound, noUsageYet, ready };

    // What the snapshot computation is handed on its thread.
    struct SnapshotInput {
        std::shared_ptr<const EventSeries> events;
        std::vector<Anchor> anchors;
        std::optional<GaugeReading> gauge;
        std::optional<double> heldSessionCap;
    };
    using SnapshotFunction = std::function<UsageSnapshot(const SnapshotInput&, Date now)>;

    // Where the store finds its files and parts. application() fills in the application's
    // own; tests and benchmarks fill in their own (a support folder is required).
    struct Options {
        std::filesystem::path support;                    // AppPaths::support()
        std::optional<std::filesystem::path> logsRoot;    // ~/.claude/projects when absent
        std::optional<std::filesystem::path> settingsURL; // Claude Code's settings.json
        // The helper in the app bundle, looked up at each install (none when empty or when
        // the bundle holds none).
        std::function<std::optional<std::filesystem::path>()> bundledShim;
        bool hasBundleIdentifier = false;
        bool demoGauge = false;                           // VRX_DEMO_GAUGE is exactly "1"
        std::function<std::unique_ptr<Notifier>()> makeNotifier;
        UserDefaults* defaults = nullptr;                 // UserDefaults::standard() when null
        std::chrono::milliseconds loopInterval{30'000};
        std::chrono::milliseconds refreshHold{350};
        std::function<Date()> clock;                      // the system clock when empty
        SnapshotFunction computeSnapshot;                 // the aggregator's when empty

        // The application's options: the real support folder, the process's bundle, the
        // session bus, VRX_DEMO_GAUGE from the environment.
        static Options application();
    };

    // The application's store: builds its parts, reads the install state, then starts the
    // loop and the gauge watch. Never throws; failures end up in lastError().
    explicit UsageStore(Options options = Options::application(), QObject* parent = nullptr);
    // A store over a fixed snapshot for the screenshot dumps: starts neither loop nor watch
    // nor threads, so it never changes by itself. With `sample`, sampleSnapshot() is the same
    // snapshot.
    UsageStore(const UsageSnapshot& preview, StatusLineInstaller::State installState, Readiness readiness,
               bool sample, Options options = Options::application(), QObject* parent = nullptr);
    // Stops the watcher and the worker threads (waiting for a running database call).
    ~UsageStore() override;

    // ---- Published state ----
    // The last computed snapshot (the warming-up placeholder before the first pass).
    const UsageSnapshot& snapshot() const { return snapshot_; }
    // A sample shown by the popover and dashboard instead of the real snapshot.
    const std::optional<UsageSnapshot>& sampleSnapshot() const { return sampleSnapshot_; }
    bool isShowingSample() const { return sampleSnapshot_.has_value(); }
    // The sample when one is set, else the real snapshot: what the popover and dashboard draw.
    const UsageSnapshot& shownSnapshot() const { return sampleSnapshot_ ? *sampleSnapshot_ : snapshot_; }
    // warmingUp until the first pass has published its snapshot; then what each pass's ingest
    // found.
    Readiness readiness() const { return readiness_; }
    StatusLineInstaller::State installState() const { return installState_; }
    // The text of the last failure; none after a successful pass or helper action.
    const std::optional<std::string>& lastError() const { return lastError_; }
    // True while a user-requested refresh and its short hold run.
    bool isRefreshing() const { return isRefreshing_; }
    NotificationAuthorization notificationAuthorization() const { return notificationAuthorization_; }

    // ---- Actions ----
    // The popover sets a sample week and clears it again (none).
    void setSampleSnapshot(std::optional<UsageSnapshot> sample);
    // The refresh button: ignored while an earlier press runs; re-reads the install state;
    // refreshes (or, with no open database, starts a new loop that opens it again); the
    // refreshing flag clears a moment after the pass it asked for has ended (without a database, a
    // moment after the new loop starts). Returns at once.
    void refreshNow();
    // One refresh pass, or, while one runs, one more after it. Returns at once; `done` (may
    // be empty) is called on the store's thread once the pass it asked for has ended: the one
    // it started, or the one after the pass under way, which may serve other calls too. A pass
    // ends by publishing its snapshot, by failing (its error in lastError()), or at once with
    // no open database. A store destroyed first calls none.
    void refresh(std::function<void()> done = {});
    // Installs the status-line helper from the app bundle; the outcome shows in
    // installState() and lastError(). Never throws.
    void installShim();
    // Removes the helper again; same reporting. Never throws.
    void uninstallShim();
    // Re-reads the notification permission into notificationAuthorization(); `done` (may be
    // empty) follows.
    void refreshNotificationAuthorization(std::function<void()> done = {});
    // Posts the settings window's test banner; `done` (may be empty) learns why it was not
    // shown, or none when it was.
    void sendTestNotification(std::function<void(const std::optional<std::string>& failure)> done = {});

    // ---- For the process entry and tests ----
    NotificationCoordinator& notifications() { return *notifier_; }
    // The gauge reading last decoded and the session cap held between passes.
    const std::optional<GaugeReading>& lastGoodGauge() const { return lastGoodGauge_; }
    std::optional<double> heldSessionCap() const { return heldSessionCap_; }
    // Whether the database is open, and whether a pass runs now.
    bool hasDatabase() const { return store_ != nullptr; }
    bool isRefreshInFlight() const { return isRefreshInFlight_; }

    // The fixed demo reading (34 / 58 / 74 %, resets 2.5 h and 3 days ahead) at `now`.
    static GaugeReading demoGauge(Date now);
    // Whether a VRX_DEMO_GAUGE value asks for the demo reading: exactly "1".
    static bool demoGaugeRequested(const char* environmentValue);

signals:
    void snapshotChanged();
    void sampleSnapshotChanged();
    void readinessChanged();
    void installStateChanged();
    void lastErrorChanged();
    void isRefreshingChanged();
    void notificationAuthorizationChanged();
    // Every pass that ends, whether it succeeded or failed (tests and benchmarks wait on it).
    void passFinished();

private:
    struct Workers;

    void build(Options options);
    void start();
    void openDatabase(std::uint64_t generation);
    void loopTick(std::uint64_t generation);
    void waitThen(std::uint64_t generation, std::chrono::nanoseconds bootClockDeadline, std::function<void()> next);
    // Runs one pass for `waiting`, then one more while calls came during it.
    void drain(std::vector<std::function<void()>> waiting);
    struct Pass;
    void runRefresh(std::function<void()> done);
    void afterIngest(std::shared_ptr<Pass> pass);
    void afterAnchors(std::shared_ptr<Pass> pass);
    void publish(std::shared_ptr<Pass> pass, UsageSnapshot snapshot);
    void failPass(const std::shared_ptr<Pass>& pass, const std::string& text);
    // The rows of events a pass was handed before they were stored are in, or `error` says why not.
    void afterStoring(const std::shared_ptr<Pass>& pass, std::optional<std::string> error);
    void startGaugeWatch();
    Date now() const;

    void setSnapshot(UsageSnapshot value);
    void setReadiness(Readiness value);
    void setInstallState(StatusLineInstaller::State value);
    void setLastError(std::optional<std::string> value);
    void setIsRefreshing(bool value);
    void setNotificationAuthorization(NotificationAuthorization value);

    Options options_;
    UsageSnapshot snapshot_;
    std::optional<std::string> lastError_;
    Readiness readiness_ = Readiness::warmingUp;
    std::optional<UsageSnapshot> sampleSnapshot_;
    StatusLineInstaller::State installState_ = StatusLineInstaller::State::notInstalled;
    bool isRefreshing_ = false;
    bool isRefreshInFlight_ = false;
    bool refreshPending_ = false;
    std::vector<std::function<void()>> waitingForNext_; // the `done`s of the calls that set refreshPending_
    bool hasPublished_ = false; // a pass has replaced the placeholder snapshot
    NotificationAuthorization notificationAuthorization_ = NotificationAuthorization::notDetermined;

    std::shared_ptr<IngestStore> store_; // used on the database thread only
    std::unique_ptr<Aggregator> aggregator_;
    std::unique_ptr<GaugeReader> gaugeReader_;
    std::unique_ptr<StatusLineInstaller> installer_;
    NotificationCoordinator* notifier_ = nullptr; // a child of the store
    std::unique_ptr<GaugeWatcher> gaugeWatcher_;
    std::optional<GaugeReading> lastGoodGauge_;
    std::optional<double> heldSessionCap_;

    std::uint64_t loopGeneration_ = 0;   // a new loop start leaves older loops' callbacks idle
    std::unique_ptr<Workers> workers_; // from the first open on
};

} // namespace brimwell
