#include "RavenmoorApp/Widgets/NotificationProbe.hpp"

#include "Platform/Clock.hpp"
#include "RavenmoorApp/Logic/ProbeText.hpp"
#include "RavenmoorApp/Shell/AppBundle.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

namespace brimwell {
namespace NotificationProbe {

std::string describe(NotificationAuthorization authorization) {
    switch (authorization) {
    case NotificationAuthorization::notDetermined: return "notDetermined";
    case NotificationAuthorization::denied: return "denied";
    case NotificationAuthorization::authorized: return "authorized";
    case NotificationAuthorization::provisional: return "provisional";
    case NotificationAuthorization::ephemeral: return "ephemeral";
    // The probe's status line names the five statuses a notification center reports; a bus
    // without a notification service reads like any other status it does not name.
    case NotificationAuthorization::noService: break;
    }
    return "unknown(" + std::to_string(static_cast<int>(authorization)) + ")";
}

namespace {

// One probe's run through its samples: each banner is handed over when its delay is up and
// only after the previous one was answered, and its line says what the desktop answered.
struct SampleRun {
    Notifier& notifier;
    std::ostream& out;
    Date now;
    Timing timing;
    QPointer<QObject> guard;
    std::function<void()> done;
    std::vector<ProbeText::Sample> samples;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    // The time left until `offset` after the start, none once it has passed.
    std::chrono::milliseconds until(std::chrono::milliseconds offset) const {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return std::max(offset - elapsed, std::chrono::milliseconds(0));
    }
};

void finish(const std::shared_ptr<SampleRun>& run) {
    // The desktop has no delayed delivery: the banners were handed over inside this pause,
    // which counts from the start as a system with scheduled banners would.
    QTimer::singleShot(run->until(run->timing.settle), Qt::PreciseTimer, run->guard.data(), [run] {
        for (const auto& line : ProbeText::deliveredLines(run->notifier.deliveredIdentifiers()))
            run->out << line << '\n';
        run->out << std::flush;
        if (run->done) run->done();
    });
}

void postFrom(const std::shared_ptr<SampleRun>& run, std::size_t index) {
    if (index == run->samples.size()) {
        finish(run);
        return;
    }
    const auto due = run->until(run->timing.unit * run->samples[index].delaySeconds);
    QTimer::singleShot(due, Qt::PreciseTimer, run->guard.data(), [run, index] {
        const auto& sample = run->samples[index];
        const NotificationRequest request{sample.identifier, sample.alert.title(), sample.alert.body(run->now),
                                          sample.alert.isCritical()};
        QPointer<QObject> guard = run->guard;
        run->notifier.post(request, [run, index, guard](const std::optional<std::string>& refusal) {
            if (!guard) return;
            const auto& answered = run->samples[index];
            if (refusal)
                run->out << ProbeText::failedLine(answered, *refusal) << '\n';
            else
                run->out << ProbeText::postedLine(answered) << '\n' << ProbeText::bodyLine(answered, run->now) << '\n';
            run->out << std::flush;
            postFrom(run, index + 1);
        });
    });
}

} // namespace

void probe(Notifier& notifier, std::ostream& out, Date now, Timing timing, QObject* context,
           std::function<void()> done) {
    QPointer<QObject> guard(context);
    notifier.requestAuthorization([&notifier, &out, now, timing, guard,
                                   done](const Notifier::AuthorizationAnswer& answer) {
        if (answer.failure)
            out << ProbeText::authorizationFailedLine(*answer.failure) << '\n';
        else
            out << ProbeText::grantedLine(allowsPosting(answer.authorization)) << '\n';
        notifier.authorizationStatus([&notifier, &out, now, timing, guard, done](NotificationAuthorization status) {
            out << "authorizationStatus=" << describe(status) << '\n';
            if (!allowsPosting(status)) {
                out << ProbeText::notAuthorizedLine << '\n' << std::flush;
                if (done) done();
                return;
            }
            if (!guard) return;
            auto run = std::make_shared<SampleRun>(SampleRun{notifier, out, now, timing, guard, done,
                                                             ProbeText::samples(now)});
            postFrom(run, 0);
        });
    });
}

} // namespace NotificationProbe

int runNotificationProbe(int& argc, char** argv) {
    if (!AppBundle::main()) {
        std::cout << ProbeText::notBundledLine << std::endl;
        return 0;
    }
    QCoreApplication app(argc, argv);
    const auto notifier = makeFreedesktopNotifier();
    const Date now = platform::systemNow();
    QTimer::singleShot(0, &app, [&] {
        NotificationProbe::probe(*notifier, std::cout, now, {}, &app, [] { QCoreApplication::quit(); });
    });
    app.exec();
    return 0;
}

} // namespace brimwell
