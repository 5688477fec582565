// The pace banners of the real app from its bundle, as the tests' notification server receives
// them: a session heading over is announced, and when later in the same stretch the week binds,
// due to lock out within the hour, its banner comes as well. Needs the Xvfb session and the
// private bus of Scripts/test.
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
#include <functional>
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

TEST(PaceBannersOnDesktop, ASessionWarningThenAWeekHeadingForLockoutPostsBoth) {
    if (!std::getenv("BRIMWELL_DESKTOP_TESTS")) GTEST_SKIP() << "runs in the Xvfb session of Scripts/test";
    const fs::path bundle = fs::path(BRIMWELL_BINARY_DIR) / "Brimwell.app" / "Contents" / "MacOS" / "Brimwell";
    ASSERT_TRUE(fs::exists(bundle)) << bundle << " is missing: Scripts/make-app lays out the bundle";

    testing::ScratchFolder home;
    const fs::path support = home / "Library" / "Application Support" / "Brimwell";
    const fs::path record = home / "banners.jsonl";
    const double start = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    writeSteadyLogs(home / ".claude" / "projects" / "-home-dev-steady" / "steady.jsonl", start);
    // Two hours into the session at 60 %: at this rate it runs out in about 80 minutes, well
    // before it resets. Half the week gone at 40 %: the week lands near 80 %, inside.
    const double sessionReset = start + 3 * 3600, weekReset = start + 3.5 * 86400;
    writeGauge(support, start - 5, 60, sessionReset, 40, weekReset);

    QProcess notifyd;
    notifyd.start(QStringLiteral(BRIMWELL_TEST_NOTIFYD), {QString::fromStdString(record.string())});
    ASSERT_TRUE(notifyd.waitForStarted(5000));
    ASSERT_TRUE(spinUntil(
        [] {
            auto* bus = QDBusConnection::sessionBus().interface();
            return bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value();
        },
        10s));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.path().string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("XDG_CURRENT_DESKTOP");
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QString::fromStdString(bundle.string()), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    const auto stop = [](QProcess& p) {
        if (p.state() == QProcess::NotRunning) return;
        p.terminate();
        if (!p.waitForFinished(5000)) p.kill();
        p.waitForFinished(2000);
    };
    struct Stopper {
        std::function<void()> run;
        ~Stopper() { run(); }
    } stopper{[&] {
        stop(app);
        stop(notifyd);
        if (::testing::Test::HasFailure()) std::cerr << "app output:\n" << app.readAllStandardError().toStdString();
    }};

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

} // namespace
} // namespace brimwell
