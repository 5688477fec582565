#include "RavenmoorApp/Shell/UsageStore.hpp"

#include "Platform/Clock.hpp"
#include "Platform/FileAccess.hpp"
#include "Platform/ScratchFiles.hpp"
#include "RavenmoorApp/Shell/AppBundle.hpp"
#include "RavenmoorApp/Shell/NotificationCoordinator.hpp"
#include "RavenmoorApp/Shell/PassEnding.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"
#include "UsageGauge/GaugeWatcher.hpp"
#include "UsageIngest/IngestStore.hpp"
#include "UsageIngest/LogDiscovery.hpp"
#include "UsageIngest/StoreRoom.hpp"
#include "UsageModel/AppPaths.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/IngestProgress.hpp"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace brimwell {

namespace {

// Time since boot, sleep included.
std::chrono::nanoseconds bootClockNow() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// Runs `work` on the thread that owns `context`, in the order posted.
template <typename F>
void postTo(QObject* context, F&& work) {
    QMetaObject::invokeMethod(context, std::forward<F>(work), Qt::QueuedConnection);
}

} // namespace

// The two worker threads: the database's serial executor and the snapshot computation. Each
// runs its posted work one item at a time; the results hop back to the store's thread.
struct UsageStore::Workers {
    QThread databaseThread;
    QThread computeThread;
    QObject database; // lives on databaseThread: work posted to it runs there
    QObject compute;

    Workers() {
        databaseThread.setObjectName("brimwell-database");
        computeThread.setObjectName("brimwell-snapshot");
        database.moveToThread(&databaseThread);
        compute.moveToThread(&computeThread);
        databaseThread.start();
        computeThread.start(QThread::LowPriority);
    }
    ~Workers() {
        databaseThread.quit();
        computeThread.quit();
        databaseThread.wait();
        computeThread.wait();
    }
};

// What one pass carries from step to step.
struct UsageStore::Pass {
    std::shared_ptr<IngestStore> store;
    std::function<void()> done;
    bool noFiles = false;
    EventList events;
    std::vector<Anchor> anchors;
    std::optional<GaugeReading> gauge; // what gauge.json held, read beside the anchors
    std::optional<Readiness> readiness; // what the ingest found
    std::optional<std::string> error;
    // What of the database waits for room on the disk; said while nothing failed.
    std::optional<std::string> roomNotice;
    // A first sync handed its events over before storing them, with the anchors and the gauge:
    // the pass goes on with them while the database thread stores the rows.
    bool handedOver = false;
    PassEnding ending;
};

UsageStore::Options UsageStore::Options::application() {
    Options o;
    o.support = AppPaths::support();
    if (const auto& bundle = AppBundle::main()) {
        o.hasBundleIdentifier = true;
        // Looked up when asked: a bundle laid out again while the app runs may have gained
        // or lost its helper.
        o.bundledShim = [root = *bundle] { return root.bundledShim(); };
    }
    o.demoGauge = demoGaugeRequested(std::getenv("VRX_DEMO_GAUGE"));
    o.makeNotifier = [] { return makeFreedesktopNotifier(); };
    return o;
}

bool UsageStore::demoGaugeRequested(const char* environmentValue) {
    return environmentValue && std::strcmp(environmentValue, "1") == 0;
}

GaugeReading UsageStore::demoGauge(Date now) {
    const double t = now.secondsSince1970();
    GaugeReading r;
    r.capturedAt = t;
    r.source = "statusLine";
    r.windows["five_hour"] = GaugeWindow{34.0, t + 9000};
    r.windows["seven_day"] = GaugeWindow{58.0, t + 259200};
    r.windows["seven_day_opus"] = GaugeWindow{74.0, t + 259200};
    return r;
}

UsageStore::UsageStore(Options options, QObject* parent) : QObject(parent) {
    build(std::move(options));
    snapshot_ = UsageSnapshot::warmingUp(now());
    installState_ = installer_->state();
    start();
    startGaugeWatch();
}

UsageStore::UsageStore(const UsageSnapshot& preview, StatusLineInstaller::State installState, Readiness readiness,
                       bool sample, Options options, QObject* parent)
    : QObject(parent) {
    build(std::move(options));
    snapshot_ = preview;
    installState_ = installState;
    readiness_ = readiness;
    if (sample) sampleSnapshot_ = preview;
}

UsageStore::~UsageStore() {
    if (gaugeWatcher_) gaugeWatcher_->stop();
    workers_.reset(); // joins the threads before the fields their work refers to go
}

void UsageStore::build(Options options) {
    options_ = std::move(options);
    if (!options_.defaults) options_.defaults = &UserDefaults::standard();
    if (!options_.makeNotifier) options_.makeNotifier = [] { return makeFreedesktopNotifier(); };
    aggregator_ = std::make_unique<Aggregator>(CategoryWeights::priors(1e-7), platform::TimeZone::current());
    gaugeReader_ = std::make_unique<GaugeReader>(options_.support / "gauge.json");
    // Claude Code ends its status-line helper when it likes; one ended between writing its
    // reading and renaming it leaves a scratch file that nothing else would ever remove.
    platform::removeScratchFilesOfGoneProcesses(options_.support, ".gauge.", ".tmp");
    installer_ = std::make_unique<StatusLineInstaller>(options_.settingsURL, options_.support);
    installer_->removeScratchFilesOfGoneInstalls();
    notifier_ = new NotificationCoordinator(options_.makeNotifier(), options_.hasBundleIdentifier,
                                            options_.support / NotificationCoordinator::stateFileName, *options_.defaults, this);
    notificationAuthorization_ = notifier_->authorization();
    connect(notifier_, &NotificationCoordinator::authorizationChanged, this,
            [this] { setNotificationAuthorization(notifier_->authorization()); });
}

Date UsageStore::now() const { return options_.clock ? options_.clock() : platform::systemNow(); }

// ---- The loop ----

void UsageStore::start() { openDatabase(++loopGeneration_); }

void UsageStore::openDatabase(std::uint64_t generation) {
    const auto path = options_.support / "usage.db";
    // Every other use of the threads follows an open; a preview store never opens, so starts none.
    if (!workers_) workers_ = std::make_unique<Workers>();
    postTo(&workers_->database, [this, path, generation] {
        std::shared_ptr<IngestStore> opened;
        std::string error;
        try {
            // SQLite would open a pipe or device in the database's place and fail only later,
            // less plainly; it is not touched at all.
            if (const auto why = platform::whyNotRegularOrAbsent(path); why == platform::notRegularFile())
                error = "cannot open " + path.string() + ": " + why.message();
            else
                opened = std::make_shared<IngestStore>(path);
        } catch (const std::exception& e) {
            error = e.what();
        }
        postTo(this, [this, opened, error, generation] {
            if (generation != loopGeneration_) return; // a newer loop took over
            if (!opened) {
                setLastError(error);
                // A folder or disk that was not ready at launch must not leave the app dead
                // until someone presses refresh: the loop tries again at its own pace.
                waitThen(generation, bootClockNow() + options_.loopInterval,
                         [this, generation] { openDatabase(generation); });
                return;
            }
            store_ = opened;
            loopTick(generation);
        });
    });
}

void UsageStore::loopTick(std::uint64_t generation) {
    if (generation != loopGeneration_) return;
    refresh([this, generation] {
        // The wait starts when the tick's pass has ended, so a slow pass never shortens it.
        waitThen(generation, bootClockNow() + options_.loopInterval, [this, generation] { loopTick(generation); });
    });
}

// Qt's timers stop counting while the machine sleeps; the loop's wait must not, or the first
// pass after a long sleep would come up to 30 s late. The wait is taken in short steps
// against a clock that counts through sleep.
void UsageStore::waitThen(std::uint64_t generation, std::chrono::nanoseconds deadline, std::function<void()> next) {
    if (generation != loopGeneration_) return;
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - bootClockNow());
    if (remaining <= std::chrono::milliseconds::zero()) {
        next();
        return;
    }
    QTimer::singleShot(std::min<std::chrono::milliseconds>(remaining, std::chrono::seconds(5)), Qt::PreciseTimer, this,
                       [this, generation, deadline, next = std::move(next)]() mutable {
                           waitThen(generation, deadline, std::move(next));
                       });
}

void UsageStore::startGaugeWatch() {
    gaugeWatcher_ = std::make_unique<GaugeWatcher>(
        options_.support / "gauge.json",
        [this] {
            // On the watcher's thread: only hop. The destructor stops the watcher before the
            // store goes, so `this` is alive here.
            postTo(this, [this] { refresh(); });
        },
        // The coordinator replaces its state file after a pass that changed an alert machine.
        &NotificationCoordinator::isStateFileEntry);
    gaugeWatcher_->start();
}

// ---- One refresh ----

void UsageStore::refresh(std::function<void()> done) {
    if (isRefreshInFlight_) {
        // The pass under way may have read the logs before what this call asks about: it waits
        // for the next one.
        refreshPending_ = true;
        if (done) waitingForNext_.push_back(std::move(done));
        return;
    }
    isRefreshInFlight_ = true;
    std::vector<std::function<void()>> waiting;
    if (done) waiting.push_back(std::move(done));
    drain(std::move(waiting));
}

void UsageStore::drain(std::vector<std::function<void()>> waiting) {
    refreshPending_ = false;
    runRefresh([this, waiting = std::move(waiting)] {
        // The next pass starts before this one's waiters run, so one that asks for a pass
        // queues behind it instead of starting one beside it.
        if (refreshPending_) drain(std::exchange(waitingForNext_, {}));
        else isRefreshInFlight_ = false;
        for (const auto& waiter : waiting) waiter();
    });
}

void UsageStore::runRefresh(std::function<void()> done) {
    if (!store_) {
        done();
        return;
    }
    auto pass = std::make_shared<Pass>();
    pass->store = store_;
    pass->done = std::move(done);
    const auto logsRoot = options_.logsRoot;
    // Discovery walks thousands of folders; it runs beside the database work so the main
    // thread stays free.
    postTo(&workers_->database, [this, pass, logsRoot] {
        bool handedOver = false;
        // A first sync over a long history stores its rows for far longer than it takes to read
        // the logs; the pass shows the events it read meanwhile. Nothing here touches the pass
        // once it is posted on.
        auto handOver = [&](const EventList& events, const std::vector<Anchor>& anchors) {
            pass->events = events;
            pass->anchors = anchors;
            try {
                pass->gauge = gaugeReader_->read();
            } catch (const std::exception& e) {
                pass->error = e.what();
            }
            pass->handedOver = handedOver = true;
            pass->ending = PassEnding::storingBehind();
            postTo(this, [this, pass] { afterIngest(pass); });
        };
        try {
            const auto files = LogDiscovery(logsRoot).discover();
            pass->noFiles = files.empty();
            std::optional<std::string> notStored;
            try {
                pass->store->sync(files, {}, handOver);
            } catch (const NoRoomError& e) {
                if (handedOver) throw;
                // What did not fit waits in the logs, read again once there is room; the pass
                // shows what is stored and says why the rest is not.
                notStored = e.what();
            }
            if (!handedOver) {
                pass->events = pass->store->allEvents();
                pass->roomNotice = notStored ? notStored : pass->store->roomNotice();
            }
        } catch (const std::exception& e) {
            if (handedOver) {
                // The events shown were never stored; the next pass reads the logs again.
                postTo(this, [this, pass, text = std::string(e.what())] { afterStoring(pass, text); });
                return;
            }
            pass->error = e.what();
        }
        if (handedOver) {
            postTo(this, [this, pass] { afterStoring(pass, std::nullopt); });
            try {
                // What the first sync left for later, done while nothing waits on it.
                pass->store->finishFirstSync();
            } catch (const std::exception&) {
                // Stored all the same; the next sync builds it again first and reports a failure.
            }
            return;
        }
        postTo(this, [this, pass] { afterIngest(pass); });
    });
}

void UsageStore::afterIngest(std::shared_ptr<Pass> pass) {
    if (pass->error) return failPass(pass, *pass->error);
    pass->readiness = pass->noFiles            ? Readiness::noLogsFound
                      : pass->events->empty() ? Readiness::noUsageYet
                                              : Readiness::ready;
    // Until a first snapshot is out, "ready" beside the placeholder would show the first-run
    // card for as long as the engine takes; the warming row stays until both are there.
    if (hasPublished_) setReadiness(*pass->readiness);
    if (pass->handedOver) return afterAnchors(pass);
    // The gauge file is read here too: the main thread never waits on a disk for it.
    postTo(&workers_->database, [this, pass] {
        try {
            pass->anchors = pass->store->anchors();
            pass->gauge = gaugeReader_->read();
        } catch (const std::exception& e) {
            pass->error = e.what();
        }
        postTo(this, [this, pass] { afterAnchors(pass); });
    });
}

void UsageStore::afterAnchors(std::shared_ptr<Pass> pass) {
    if (pass->error) return failPass(pass, *pass->error);
    if (pass->gauge) lastGoodGauge_ = std::move(pass->gauge);
    std::optional<GaugeReading> gauge = lastGoodGauge_;
    if (!gauge && options_.demoGauge) gauge = demoGauge(now());

    auto input = std::make_shared<SnapshotInput>();
    input->events = pass->events;
    input->anchors = std::move(pass->anchors);
    input->gauge = std::move(gauge);
    input->heldSessionCap = heldSessionCap_;
    const Aggregator aggregator = *aggregator_;
    const SnapshotFunction compute = options_.computeSnapshot;
    const auto clock = options_.clock;
    postTo(&workers_->compute, [this, pass, input, aggregator, compute, clock] {
        const Date at = clock ? clock() : platform::systemNow();
        auto snapshot = compute ? compute(*input, at)
                                : aggregator.snapshot(*input->events, input->anchors, input->gauge, at,
                                                      IngestProgress::idle(), input->heldSessionCap);
        auto shared = std::make_shared<UsageSnapshot>(std::move(snapshot));
        postTo(this, [this, pass, shared] { publish(pass, std::move(*shared)); });
    });
}

void UsageStore::publish(std::shared_ptr<Pass> pass, UsageSnapshot snapshot) {
    if (snapshot.sessionCapInLogUnits) heldSessionCap_ = snapshot.sessionCapInLogUnits;
    setSnapshot(std::move(snapshot));
    hasPublished_ = true;
    if (pass->readiness) setReadiness(*pass->readiness);
    // A failure to store outranks what waits for room on the disk.
    if (const auto outcome = pass->ending.published()) setLastError(outcome->error ? outcome->error : pass->roomNotice);
    notifier_->handle(snapshot_);
    emit passFinished();
    pass->done();
}

void UsageStore::afterStoring(const std::shared_ptr<Pass>& pass, std::optional<std::string> error) {
    if (const auto outcome = pass->ending.stored(std::move(error))) setLastError(outcome->error);
}

void UsageStore::failPass(const std::shared_ptr<Pass>& pass, const std::string& text) {
    setLastError(text);
    emit passFinished();
    pass->done();
}

// ---- User actions ----

void UsageStore::refreshNow() {
    if (isRefreshing_) return;
    setIsRefreshing(true);
    setInstallState(installer_->state());
    auto release = [this] {
        QTimer::singleShot(options_.refreshHold, Qt::PreciseTimer, this, [this] { setIsRefreshing(false); });
    };
    if (store_) {
        refresh(release);
    } else {
        start();
        release();
    }
}

void UsageStore::installShim() {
    const auto source = options_.bundledShim ? options_.bundledShim() : std::nullopt;
    if (!source) {
        setLastError(std::string("Shim not found — build the app with Scripts/make-app"));
        return;
    }
    try {
        installer_->install(*source, now());
    } catch (const std::exception& e) {
        setLastError("Install failed: " + std::string(e.what()));
        return;
    }
    setInstallState(installer_->state());
    setLastError(std::nullopt);
}

void UsageStore::uninstallShim() {
    try {
        installer_->uninstall();
    } catch (const std::exception& e) {
        setLastError("Uninstall failed: " + std::string(e.what()));
        return;
    }
    setInstallState(installer_->state());
    setLastError(std::nullopt);
}

void UsageStore::refreshNotificationAuthorization(std::function<void()> done) {
    notifier_->refreshAuthorization([this, done = std::move(done)] {
        setNotificationAuthorization(notifier_->authorization());
        if (done) done();
    });
}

void UsageStore::sendTestNotification(std::function<void(const std::optional<std::string>& failure)> done) {
    notifier_->sendTestNotification(now(), std::move(done));
}

// ---- Published fields: always stored, announced only when changed ----

namespace {

template <typename T>
bool assign(T& field, T value) {
    const bool changed = !(field == value);
    field = std::move(value);
    return changed;
}

} // namespace

void UsageStore::setSampleSnapshot(std::optional<UsageSnapshot> sample) {
    if (assign(sampleSnapshot_, std::move(sample))) emit sampleSnapshotChanged();
}
void UsageStore::setSnapshot(UsageSnapshot value) {
    if (assign(snapshot_, std::move(value))) emit snapshotChanged();
}
void UsageStore::setReadiness(Readiness value) {
    if (assign(readiness_, value)) emit readinessChanged();
}
void UsageStore::setInstallState(StatusLineInstaller::State value) {
    if (assign(installState_, value)) emit installStateChanged();
}
void UsageStore::setLastError(std::optional<std::string> value) {
    if (assign(lastError_, std::move(value))) emit lastErrorChanged();
}
void UsageStore::setIsRefreshing(bool value) {
    if (assign(isRefreshing_, value)) emit isRefreshingChanged();
}
void UsageStore::setNotificationAuthorization(NotificationAuthorization value) {
    if (assign(notificationAuthorization_, value)) emit notificationAuthorizationChanged();
}

} // namespace brimwell
