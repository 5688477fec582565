// Runs of the real Brimwell binary in its developer modes, without a display: which files
// each mode writes, in which order, and the lines it prints about them.
#include "Platform/Clock.hpp"
#include "Support/RealLogs.hpp"
#include "Support/ScratchFolder.hpp"
#include "ShiftedLogs.hpp"

#include "RavenmoorApp/Paint/Theme.hpp"
#include "RavenmoorApp/Shell/LiveChart.hpp"
#include "UsageIngest/SQLiteDB.hpp"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace brimwell {
namespace {

using testing::ScratchFolder;

struct Run {
    int exitCode = -1;
    std::vector<std::string> lines; // standard output
    std::string errors;             // standard error
};

// The binary with HOME at `home` and neither a display nor a platform chosen, so the
// mode has to pick the offscreen platform itself.
// `platform`, when given, is handed over as QT_QPA_PLATFORM.
Run runBrimwell(const QStringList& arguments, const std::filesystem::path& home, const QString& platform = {}) {
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (!platform.isEmpty()) env.insert("QT_QPA_PLATFORM", platform);
    env.insert("HOME", QString::fromStdString(home.string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.string()));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(home.string()));
    process.start(QStringLiteral(BRIMWELL_APP_BINARY), arguments);
    Run run;
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.errors = process.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    for (const auto& line : out.split('\n', Qt::SkipEmptyParts)) {
        run.lines.push_back(line.toStdString());
    }
    return run;
}

std::vector<std::string> prefixed(const std::string& prefix, const std::vector<std::string>& files) {
    std::vector<std::string> lines;
    for (const auto& f : files) {
        lines.push_back(prefix + f);
    }
    return lines;
}

const std::vector<std::string> chartFiles{
    "week-over-light.png",  "week-over-dark.png",  "week-track-light.png",   "week-track-dark.png",
    "week-under-light.png", "week-under-dark.png", "week-nogauge-light.png", "week-nogauge-dark.png",
};

QImage picture(const std::filesystem::path& path) {
    return QImage(QString::fromStdString(path.string()));
}

// Pixels of the session bars' colours above the legend (the bottom 70 pixels): how much
// of the chart is drawn as use.
int barPixels(const QImage& image, Appearance appearance) {
    const QRgb colours[] = {chartBucketColor(ChartBucket::opus, appearance).rgb(),
                            chartBucketColor(ChartBucket::sonnet, appearance).rgb(),
                            chartBucketColor(ChartBucket::other, appearance).rgb()};
    int count = 0;
    for (int y = 0; y < image.height() - 70; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) | 0xff000000u;
            count += static_cast<int>(std::count(std::begin(colours), std::end(colours), pixel));
        }
    }
    return count;
}

TEST(DeveloperModes, ChartDumpCreatesItsFolderAndWritesEightPicturesInOrder) {
    ScratchFolder home;
    const auto run = runBrimwell({"--dump-chart", "out/charts"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, prefixed("wrote ", chartFiles));
    for (const auto& file : chartFiles) {
        const QImage image = picture(home / "out/charts" / file);
        ASSERT_FALSE(image.isNull()) << file;
        // Two pixels per point: 860 points of chart plus 18 points of padding each side.
        EXPECT_EQ(image.width(), 2 * (860 + 36)) << file;
        EXPECT_GT(image.height(), 2 * (340 + 36)) << file;
        const bool dark = file.find("-dark") != std::string::npos;
        EXPECT_EQ(image.pixelColor(1, 1), dark ? QColor(4, 6, 15) : QColor(238, 241, 247)) << file;
    }
}

TEST(DeveloperModes, UIDumpWritesThirteenScreenshotsInOrder) {
    ScratchFolder home;
    const auto run = runBrimwell({"--dump-ui", "shots"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> files{
        "now-light.png",          "now-dark.png",           "models-dark.png",
        "history-dark.png",       "settings.png",           "now-first-run-no-logs.png",
        "now-first-run-no-usage.png", "bars.png",           "week-tab-dark.png",
        "week-tab-light.png",     "week-tab-calm-dark.png", "week-tab-calm-light.png",
        "now-sample.png",
    };
    EXPECT_EQ(run.lines, prefixed("wrote ", files));
    const auto image = [&](const char* file) { return picture(home / "shots" / file); };
    // Two pixels per point at each view's own size, or the frame it is given.
    EXPECT_EQ(image("now-dark.png").width(), 2 * 344);
    EXPECT_EQ(image("now-sample.png").width(), 2 * 344);
    EXPECT_EQ(image("models-dark.png").size(), QSize(1280, 600));
    EXPECT_EQ(image("history-dark.png").size(), QSize(1280, 600));
    EXPECT_EQ(image("settings.png").size(), QSize(920, 1120));
    EXPECT_EQ(image("week-tab-light.png").width(), 1800);
    EXPECT_EQ(image("week-tab-calm-dark.png").width(), 1800);
    // The grey behind a view: white level 0.12 dark, 0.95 light.
    EXPECT_EQ(image("bars.png").pixelColor(2, 2), QColor(31, 31, 31));
    EXPECT_EQ(image("settings.png").pixelColor(2, 2), QColor(242, 242, 242));
    // The first-run popovers are shorter than the one with readings.
    EXPECT_LT(image("now-first-run-no-logs.png").height(), image("now-dark.png").height());
}

TEST(DeveloperModes, AnUnwritableFolderSaysSoInsteadOfWrote) {
    ScratchFolder home;
    testing::writeFile(home / "occupied", "a file, not a folder");
    const auto run = runBrimwell({"--dump-chart", "occupied/charts"}, home.path());
    EXPECT_EQ(run.exitCode, 0); // the developer modes never fail through the exit status
    ASSERT_EQ(run.lines.size(), chartFiles.size());
    for (std::size_t i = 0; i < chartFiles.size(); ++i) {
        EXPECT_EQ(run.lines[i].rfind("could not write " + chartFiles[i] + ": ", 0), 0u) << run.lines[i];
    }
}

TEST(DeveloperModes, TheFixedOrderDecidesWhichModeRuns) {
    ScratchFolder home;
    const auto run = runBrimwell({"--dump-ui", "ui", "--dump-chart", "charts", "--notify-test"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, prefixed("wrote ", chartFiles));
    EXPECT_FALSE(std::filesystem::exists(home / "ui"));
}

TEST(DeveloperModes, ArtworkDumpsWriteSilentlyAndReportAFailure) {
    ScratchFolder home;
    auto run = runBrimwell({"--dump-meter", "meter.png"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(picture(home / "meter.png").size(), QSize(480, 156));

    // --scale may stand before the option it belongs to.
    runBrimwell({"--dump-menubar", "four.png"}, home.path());
    const QImage byFour = picture(home / "four.png");
    run = runBrimwell({"--scale", "2", "--dump-menubar", "two.png"}, home.path());
    EXPECT_TRUE(run.lines.empty());
    const QImage byTwo = picture(home / "two.png");
    ASSERT_FALSE(byFour.isNull());
    ASSERT_FALSE(byTwo.isNull());
    EXPECT_EQ(byFour.width(), 2 * byTwo.width());

    run = runBrimwell({"--dump-iconset", "icons/Brimwell.iconset"}, home.path());
    EXPECT_TRUE(run.lines.empty());
    EXPECT_FALSE(picture(home / "icons/appstore-1024.png").isNull());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home / "icons/Brimwell.iconset"),
                            std::filesystem::directory_iterator()),
              10);

    run = runBrimwell({"--dump-meter", "missing/folder/meter.png"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0].rfind("could not write " + (home / "missing/folder/meter.png").string() + ": ", 0), 0u)
        << run.lines[0];
}

TEST(DeveloperModes, AnOptionWithoutItsValueStartsTheAppWhichNeedsADisplay) {
    ScratchFolder home;
    for (const QStringList& arguments : {QStringList{"--dump-meter"}, QStringList{"--dump-chart=charts"}}) {
        const auto run = runBrimwell(arguments, home.path());
        EXPECT_EQ(run.exitCode, 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.lines.empty());
        EXPECT_NE(run.errors.find("Brimwell needs a graphical session"), std::string::npos) << run.errors;
    }
    EXPECT_FALSE(std::filesystem::exists(home / "charts"));
}

TEST(DeveloperModes, APlatformThatNeedsADisplayServerIsNoDisplay) {
    // A desktop's environment may name its platform for every login, a remote one included.
    ScratchFolder home;
    for (const QString platform : {"xcb", "wayland", "wayland-egl", "wayland;xcb"}) {
        const std::string shown = platform.toStdString();
        auto run = runBrimwell({"--dump-ui", "shots"}, home.path(), platform);
        EXPECT_EQ(run.exitCode, 0) << shown;
        EXPECT_EQ(run.lines.size(), 13u) << shown;
        run = runBrimwell({}, home.path(), platform);
        EXPECT_EQ(run.exitCode, 1) << shown;
        EXPECT_NE(run.errors.find("Brimwell needs a graphical session"), std::string::npos) << shown;
    }
}

class LiveChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        BRIMWELL_REAL_LOGS_OR_SKIP(samples);
        const int moved =
            testing::copyShiftedLogs(samples / "projects", home / ".claude/projects", platform::systemNow(), 3600);
        ASSERT_GT(moved, 1000);
    }
    ScratchFolder home;
};

TEST_F(LiveChartTest, ReadsTheLogsIntoTheDatabaseAndShowsTheirWeek) {
    const auto support = home / "Library/Application Support/Brimwell";
    const auto run = runBrimwell({"--dump-chart-live", "live"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, prefixed("wrote ", {"week-live-light.png", "week-live-dark.png"}));
    EXPECT_TRUE(std::filesystem::exists(support / "usage.db"));
    {
        // The file is whole as the app leaves it: a first sync's indexes built, its WAL moved in.
        SQLiteDB db((support / "usage.db").string());
        auto indexes = db.prepare("SELECT count(*) FROM sqlite_master WHERE name IN "
                                  "('ix_event_ts','ix_event_file','ux_event_response');");
        ASSERT_TRUE(indexes->step());
        EXPECT_EQ(indexes->columnInt64(0), 3);
    }
    for (const char* file : {"week-live-light.png", "week-live-dark.png"}) {
        const QImage image = picture(home / "live" / file);
        ASSERT_FALSE(image.isNull()) << file;
        EXPECT_EQ(image.width(), 2 * (860 + 36)) << file;
    }
    // The week's sessions stand in the chart as bars of the logs' models.
    const QImage dark = picture(home / "live/week-live-dark.png");
    EXPECT_GT(barPixels(dark, Appearance::dark), 2000);

    // The same data path in process: the week holds the logs' use, and the database the
    // binary filled is read again without a second copy of any event.
    std::ostringstream out;
    const auto snapshot = LiveChart::snapshot({support / "usage.db", home / ".claude/projects", support / "gauge.json"},
                                              platform::TimeZone::utc(), platform::systemNow, out);
    EXPECT_EQ(out.str(), "");
    ASSERT_TRUE(snapshot);
    ASSERT_TRUE(snapshot->weekSeries);
    EXPECT_EQ(snapshot->weekSeries->scale, SeriesScale::typicalWeeks); // no gauge.json
    EXPECT_GT(snapshot->weekSeries->usedNow, 0);
    EXPECT_FALSE(snapshot->weekSeries->sessions.empty());
    EXPECT_GT(snapshot->models.byClass.size(), 1u);
}

TEST(DeveloperModes, LiveChartOfAHomeWithoutLogsHasNoBars) {
    ScratchFolder home;
    const auto run = runBrimwell({"--dump-chart-live", "live"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, prefixed("wrote ", {"week-live-light.png", "week-live-dark.png"}));
    const QImage dark = picture(home / "live/week-live-dark.png");
    ASSERT_FALSE(dark.isNull());
    EXPECT_EQ(barPixels(dark, Appearance::dark), 0);
}

TEST(DeveloperModes, ABrokenDatabaseIsReportedAndNothingIsDrawn) {
    // A log to read, but a folder where the database file should be cannot be opened as one.
    ScratchFolder home;
    testing::writeFile(home / ".claude/projects/-home-dev-demo/s1.jsonl",
                       R"({"type":"assistant","timestamp":"2026-12-14T09:00:00Z","requestId":"req_1",)"
                       R"("message":{"id":"msg_1","model":"claude-opus-4-6","usage":{"input_tokens":3,"output_tokens":5}}})"
                       "\n");
    std::filesystem::create_directories(home / "Library/Application Support/Brimwell/usage.db");
    const auto run = runBrimwell({"--dump-chart-live", "live"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0].rfind("live dump failed: SQLite error ", 0), 0u) << run.lines[0];
    EXPECT_FALSE(std::filesystem::exists(home / "live" / "week-live-light.png"));
}

} // namespace
} // namespace brimwell

int main(int argc, char** argv) {
    // CTest names the offscreen platform only after it has listed the cases.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
