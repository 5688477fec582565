#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace brimwell {

// One Brimwell per home folder on a session bus: two would show two tray meters and read the
// same logs into the same database twice over. The first start owns a well-known name made
// from a hash of its canonical home folder; a later start with the same home asks it to show
// itself and ends. Starts with other homes (the tests run several on one bus) get other
// names and stay apart. Without a session bus nothing is coordinated and every start runs.
// Main thread only.
class SingleInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.brimwell.Brimwell")
public:
    // What the running app showed when asked.
    enum class Shown { popover, window };

    struct Claim {
        enum class Outcome {
            first,      // this start is the app for its home
            handedOver, // another start runs for this home and showed itself
            unanswered, // another start owns the name but did not answer
        };
        Outcome outcome = Outcome::first;
        std::string line; // what this start says before it ends; empty for `first`
    };

    // The instance for `home` on `bus`; claims nothing until claim().
    SingleInstance(const QDBusConnection& bus, const std::filesystem::path& home, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the home's name, or hands over to the start that holds it (waiting up to
    // `answerWithinMs` for its answer). Call once; never throws.
    Claim claim(int answerWithinMs = 10'000);

    // What a later start's request does here: show the popover or the window, and say
    // which. Requests that came before it are answered when it is set.
    void setPresenter(std::function<Shown()> presenter);

    // "io.brimwell.Brimwell.home_" and 32 hex digits of the SHA-256 of the canonical home
    // folder (symbolic links resolved as far as the folder exists).
    static QString busName(const std::filesystem::path& home);
    // "Brimwell is already running; its popover was shown." (or "its window").
    static std::string handOverLine(Shown shown);

public slots:
    // The bus method a later start calls: shows the app and answers "popover" or "window".
    Q_SCRIPTABLE QString Show();

private:
    QString present();

    QDBusConnection bus_;
    QString name_;
    bool exported_ = false;
    bool ownsName_ = false;
    std::function<Shown()> present_;
    std::vector<QDBusMessage> waiting_;
};

} // namespace brimwell
