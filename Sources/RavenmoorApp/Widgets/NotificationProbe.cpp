#include "RavenmoorApp/Widgets/NotificationProbe.hpp"

#include "Platform/Clock.hpp"
#include "RavenmoorApp/Logic/ProbeText.hpp"
#include "RavenmoorApp/Shell/AppBundle.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <iostream>
#include <memory>

namespace brimwell {
namespace NotificationProbe {

std::string describe(NotificationAuthorization authorization) {
    switch (authorization) {
    case NotificationAuthorization::notDetermined: return "notDetermined";
    case NotificationAuthorization::denied: return "denied";
    case NotificationAuthorization::authorized: return "authorized";
    case NotificationAuthorization::provisional: return "provisional";
    case NotificationAuthorization::ephemeral: return "ephemeral";
    }
    return "unknown(" + std::to_string(static_cast<int>(authorization)) + ")";
}

void probe(Notifier& notifier, std::ostream& out, Date now, Timing timing, QObject* context,
           std::function<void()> done) {
    QPointer<QObject> guard(context);
    notifier.requestAuthorization([&notifier, &out, now, timing, guard, done](NotificationAuthorization answer) {
        out << ProbeText::grantedLine(allowsPosting(answer)) << '\n';
        notifier.authorizationStatus([&notifier, &out, now, timing, guard, done](NotificationAuthorization status) {
            out << "authorizationStatus=" << describe(status) << '\n';
            if (!allowsPosting(status)) {
                out << ProbeText::notAuthorizedLine << '\n' << std::flush;
                if (done) done();
                return;
            }
            if (!guard) return;
            for (const auto& sample : ProbeText::samples(now)) {
                const NotificationRequest request{sample.identifier, sample.alert.title(), sample.alert.body(now),
                                                  sample.alert.isCritical()};
                // The desktop has no delayed delivery: the banner is handed over when its delay
                // is up, inside the pause below.
                if (sample.delaySeconds <= 0) {
                    notifier.post(request);
                } else {
                    QTimer::singleShot(timing.unit * sample.delaySeconds, Qt::PreciseTimer, guard.data(),
                                       [&notifier, request] { notifier.post(request); });
                }
                out << ProbeText::postedLine(sample) << '\n' << ProbeText::bodyLine(sample, now) << '\n';
            }
            out << std::flush;
            QTimer::singleShot(timing.settle, Qt::PreciseTimer, guard.data(), [&notifier, &out, done] {
                for (const auto& line : ProbeText::deliveredLines(notifier.deliveredIdentifiers())) out << line << '\n';
                out << std::flush;
                if (done) done();
            });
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
