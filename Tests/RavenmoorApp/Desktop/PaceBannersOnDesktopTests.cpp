// The pace banners of the real app from its bundle, as the tests' notification server receives
// them: a session heading over is announced, and when later in the same stretch the week binds,
// due to lock out within the hour, its banner comes as well; a limit reached is one banner that
// says so. Needs the Xvfb session and the private bus of Scripts/test.
#include "Support/ScratchFolder.hpp"
#include "Support/ShellTestMain.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace brimwell {
namespace {

using namespace std::chrono_literals;
using testing::spinUntil;

namespace fs = std::filesystem;

std::string stamp(double secondsSince1970) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(secondsSince1970 * 1000), Qt::UTC)
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

// Nine weeks of a user who works around the clock, a Sonnet turn every ten minutes up to a
// minute ago: every weekday and hour is known, so the week's forecast follows this rhythm
// however the clock stands when the test runs.
void writeSteadyLogs(const fs::path& file, double now) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file);
    int turn = 0;
    for (double t = now - 63 * 86400.0; t < now - 60; t += 600, ++turn) {
        const std::string n = std::to_string(turn);
        out << R"({"sessionId":"steady","message":{"model":"claude-sonnet-4-5","id":"msg_)" << n
            << R"(","content":[{"type":"text","text":"ok"}],"usage":{"input_tokens":1000,)"
            << R"("cache_creation_input_tokens":2000,"cache_read_input_tokens":10000,"output_tokens":500}},)"
            << R"("requestId":"req_)" << n << R"(","type":"assistant","timestamp":")" << stamp(t) << "\"}\n";
    }
}

// Puts a reading in gauge.json as the status-line helper does: written beside, renamed over.
void writeGauge(const fs::path& support, double capturedAt, double session, double sessionReset, double week,
                double weekReset) {
    const nlohmann::json reading{
        {"capturedAt", capturedAt},
        {"source", "statusLine"},
        {"windows",
         {{"five_hour", {{"usedPercentage", session}, {"resetsAt", sessionReset}}},
          {"seven_day", {{"usedPercentage", week}, {"resetsAt", weekReset}}}}},
    };
    fs::create_directories(support);
    const fs::path temporary = support / ".gauge.test.tmp";
    std::ofstream(temporary) << reading.dump();
    fs::rename(temporary, support / "gauge.json");
}

// The summaries of the banners the server received, in order, without the 90/95/99 % alerts.
QStringList paceBanners(const fs::path& record, QStringList* bodies = nullptr) {
    QStringList summaries;
    for (const QString& line : QString::fromStdString(testing::readFile(record)).split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject banner = QJsonDocument::fromJson(line.toUtf8()).object();
        const QString summary = banner.value("summary").toString();
        if (summary.contains("% of your ")) continue;
        summaries << summary;
        if (bodies) *bodies << banner.value("body").toString();
    }
    return summaries;
}

// Every banner the server received, in order, as "summary / body".
QStringList allBanners(const fs::path& record) {
    QStringList banners;
    for (const QString& line : QString::fromStdString(testing::readFile(record)).split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject banner = QJsonDocument::fromJson(line.toUtf8()).object();
        banners << banner.value("summary").toString() + " / " + banner.value("body").toString();
    }
    return banners;
}

// A home with the steady user's logs, the tests' notification server and the real app from
// its bundle, stopped at the end (the app's output is shown when the test failed).
class PaceBannersOnDesktop : public ::testing::Test {
protected:
    testing::ScratchFolder home;
    const fs::path support = home / "Library" / "Application Support" / "Brimwell";
    const fs::path record = home / "banners.jsonl";
    const double start = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    QProcess notifyd;
    QProcess app;

    void SetUp() override {
        if (!std::getenv("BRIMWELL_DESKTOP_TESTS")) GTEST_SKIP() << "runs in the Xvfb session of Scripts/test";
        writeSteadyLogs(home / ".claude" / "projects" / "-home-dev-steady" / "steady.jsonl", start);
    }

    void TearDown() override {
        stop(app);
        stop(notifyd);
        if (HasFailure()) std::cerr << "app output:\n" << app.readAllStandardError().toStdString();
    }

    static void stop(QProcess& p) {
        if (p.state() == QProcess::NotRunning) return;
        p.terminate();
        if (!p.waitForFinished(5000)) p.kill();
        p.waitForFinished(2000);
    }

    // Starts the server, then the app; false (with a failure) when either does not come up.
    bool startApp() {
        const fs::path bundle = fs::path(BRIMWELL_BINARY_DIR) / "Brimwell.app" / "Contents" / "MacOS" / "Brimwell";
        if (!fs::exists(bundle)) {
            ADD_FAILURE() << bundle << " is missing: Scripts/make-app lays out the bundle";
            return false;
        }
        notifyd.start(QStringLiteral(BRIMWELL_TEST_NOTIFYD), {QString::fromStdString(record.string())});
        if (!notifyd.waitForStarted(5000)) {
            ADD_FAILURE() << "the notification server did not start";
            return false;
        }
        if (!spinUntil(
                [] {
                    auto* bus = QDBusConnection::sessionBus().interface();
                    return bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value();
                },
                10s)) {
            ADD_FAILURE() << "the notification server did not take its name";
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home.path().string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("XDG_CURRENT_DESKTOP");
        app.setProcessEnvironment(env);
        app.start(QString::fromStdString(bundle.string()), {});
        if (!app.waitForStarted(10000)) {
            ADD_FAILURE() << "the app did not start";
            return false;
        }
        return true;
    }

    // Waits until `count` banners came, then a few passes more, and returns them all.
    QStringList bannersOnceSettled(qsizetype count) {
        spinUntil([&] { return allBanners(record).size() >= count; }, 60s);
        std::ofstream(support / "poke") << '\n';
        testing::spinFor(3s);
        return allBanners(record);
    }
};

TEST_F(PaceBannersOnDesktop, ASessionWarningThenAWeekHeadingForLockoutPostsBoth) {
    // Two hours into the session at 60 %: at this rate it runs out in about 80 minutes, well
    // before it resets. Half the week gone at 40 %: the week lands near 80 %, inside.
    const double sessionReset = start + 3 * 3600, weekReset = start + 3.5 * 86400;
    writeGauge(support, start - 5, 60, sessionReset, 40, weekReset);
    ASSERT_TRUE(startApp());

    QStringList bodies;
    ASSERT_TRUE(spinUntil([&] { return !paceBanners(record).isEmpty(); }, 60s)) << "no pace banner for the session";
    ASSERT_EQ(paceBanners(record).size(), 1) << paceBanners(record).join(" | ").toStdString();
    EXPECT_TRUE(paceBanners(record)[0].startsWith("Session limit in ~")) << paceBanners(record)[0].toStdString();

    // The same stretch, minutes later: the week has jumped to 99.5 % and locks out within the
    // hour, before the session runs out; the session is still heading over.
    writeGauge(support, static_cast<double>(QDateTime::currentSecsSinceEpoch()), 62, sessionReset, 99.5, weekReset);
    const bool weekAnnounced = spinUntil([&] { return paceBanners(record).size() >= 2; }, 60s);
    const QStringList summaries = paceBanners(record, &bodies);
    std::cout << "pace banners: " << summaries.join(" | ").toStdString() << '\n';
    ASSERT_TRUE(weekAnnounced) << "no banner for the week: " << summaries.join(" | ").toStdString();
    ASSERT_EQ(summaries.size(), 2) << summaries.join(" | ").toStdString();
    EXPECT_TRUE(summaries[1].startsWith("Locked out in ~")) << summaries[1].toStdString();
    EXPECT_TRUE(bodies[1].startsWith("Full lockout until reset in ")) << bodies[1].toStdString();
    EXPECT_TRUE(bodies[1].endsWith(". Ease off to make it.")) << bodies[1].toStdString();

    // Further passes in the same stretch announce neither window again.
    std::ofstream(support / "poke") << '\n';
    testing::spinFor(3s);
    EXPECT_EQ(paceBanners(record).size(), 2) << paceBanners(record).join(" | ").toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
}

// The banners posted from the reading of 100 % on: exactly `reached` (matched on its start),
// and no word of a lower share or of 100 % still ahead.
void expectOnlyTheReach(const QStringList& fromTheLimitOn, const QString& reached) {
    ASSERT_EQ(fromTheLimitOn.size(), 1) << fromTheLimitOn.join(" | ").toStdString();
    EXPECT_TRUE(fromTheLimitOn[0].startsWith(reached)) << fromTheLimitOn[0].toStdString();
    EXPECT_FALSE(fromTheLimitOn[0].contains("%")) << fromTheLimitOn[0].toStdString();
}

// The week at 95 % heads for a lockout within hours; when the status line reads 100 %, one
// banner says the limit is reached.
TEST_F(PaceBannersOnDesktop, TheWeekClimbingTo100PercentIsAnnouncedAsReached) {
    const double sessionReset = start + 3 * 3600, weekReset = start + 3.5 * 86400;
    writeGauge(support, start - 5, 20, sessionReset, 95, weekReset);
    ASSERT_TRUE(startApp());
    const QStringList before = bannersOnceSettled(2);
    std::cout << "at 95 %: " << before.join(" | ").toStdString() << '\n';
    ASSERT_EQ(before.size(), 2) << before.join(" | ").toStdString();
    EXPECT_TRUE(before[0].startsWith("Locked out in ~")) << before[0].toStdString();
    EXPECT_TRUE(before[1].startsWith("95% of your weekly limit used / ")) << before[1].toStdString();

    writeGauge(support, static_cast<double>(QDateTime::currentSecsSinceEpoch()), 21, sessionReset, 100, weekReset);
    const QStringList after = bannersOnceSettled(before.size() + 1).mid(before.size());
    std::cout << "at 100 %: " << after.join(" | ").toStdString() << '\n';
    expectOnlyTheReach(after, "Weekly limit reached / Full lockout until reset in 3d");
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(PaceBannersOnDesktop, TheSessionClimbingTo100PercentIsAnnouncedAsReached) {
    // Two hours in at 85 %: the session runs out within the hour. The week lands inside.
    const double sessionReset = start + 3 * 3600, weekReset = start + 3.5 * 86400;
    writeGauge(support, start - 5, 85, sessionReset, 40, weekReset);
    ASSERT_TRUE(startApp());
    const QStringList before = bannersOnceSettled(1);
    std::cout << "at 85 %: " << before.join(" | ").toStdString() << '\n';
    ASSERT_EQ(before.size(), 1) << before.join(" | ").toStdString();
    EXPECT_TRUE(before[0].startsWith("Session limit in ~")) << before[0].toStdString();

    writeGauge(support, static_cast<double>(QDateTime::currentSecsSinceEpoch()), 100, sessionReset, 41, weekReset);
    const QStringList after = bannersOnceSettled(before.size() + 1).mid(before.size());
    std::cout << "at 100 %: " << after.join(" | ").toStdString() << '\n';
    expectOnlyTheReach(after, "Session limit reached / A short pause until the 5-hour window resets in ");
    EXPECT_EQ(app.state(), QProcess::Running);
}

// Started with the week already at 100 %: the one event is one banner.
TEST_F(PaceBannersOnDesktop, AStartAtTheLimitPostsOneBanner) {
    writeGauge(support, start - 5, 20, start + 3 * 3600, 100, start + 3.5 * 86400);
    ASSERT_TRUE(startApp());
    const QStringList banners = bannersOnceSettled(1);
    std::cout << "started at 100 %: " << banners.join(" | ").toStdString() << '\n';
    expectOnlyTheReach(banners, "Weekly limit reached / Full lockout until reset in 3d");
    EXPECT_EQ(app.state(), QProcess::Running);
}

} // namespace
} // namespace brimwell
