#include "RavenmoorApp/Shell/AppSettings.hpp"
#include "RavenmoorApp/Shell/NotificationCoordinator.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"
#include "UsageEngine/BindingResolver.hpp"
#include "UsageEngine/TimeText.hpp"
#include "Support/FakeNotifier.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/ShellTestMain.hpp"
#include "Support/Snapshots.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brimwell {
namespace {

using testing::alertingSnapshot;
using testing::FakeNotifierLog;

const Date t0 = Date::since1970(1'797'518'000); // Thursday 17 December 2026, 14:33 UTC

class CoordinatorTest : public ::testing::Test {
protected:
    testing::ScratchFolder scratch;
    std::filesystem::path stateFile = scratch / "support" / "notification-state.json";
    UserDefaults defaults{scratch / "config" / "defaults.json"};
    std::shared_ptr<FakeNotifierLog> log = std::make_shared<FakeNotifierLog>();

    std::unique_ptr<NotificationCoordinator> make(bool inBundle = true) {
        return std::make_unique<NotificationCoordinator>(std::make_unique<testing::FakeNotifier>(log), inBundle,
                                                         stateFile, defaults);
    }
    nlohmann::json stored() { return nlohmann::json::parse(testing::readFile(stateFile)); }
};

TEST_F(CoordinatorTest, LoadsEveryFormOfTheStateFileAndFallsBackToDefaults) {
    NotificationFSM carried(1800, 86400);
    carried.level = AlertLevel::headsUp;
    carried.highestFired = AlertLevel::headsUp;
    carried.overSince = t0 - 4000;
    ThresholdAlerts thresholds(ThresholdAlerts::defaultThresholds());
    thresholds.episodes["weeklyAll"] = {t0 - 86400, 95};
    const std::string fsmJson = nlohmann::json(carried).dump();
    const std::string thresholdsJson = nlohmann::json(thresholds).dump();
    const NotificationCoordinator::PersistedState defaults;

    struct Case {
        const char* name;
        std::optional<std::string> content; // none: no file
        NotificationFSM fsm;
        ThresholdAlerts thresholds;
    };
    const std::vector<Case> cases{
        {"missing", std::nullopt, defaults.fsm, defaults.thresholds},
        {"empty", "", defaults.fsm, defaults.thresholds},
        {"torn write", R"({"fsm":{"sustainSeconds":18)", defaults.fsm, defaults.thresholds},
        {"not an object", "[1,2]", defaults.fsm, defaults.thresholds},
        {"two keys", R"({"thresholds":)" + thresholdsJson + R"(,"fsm":)" + fsmJson + "}", carried, thresholds},
        {"bare pace machine", fsmJson, carried, defaults.thresholds},
        {"fsm without thresholds", R"({"fsm":)" + fsmJson + "}", defaults.fsm, defaults.thresholds},
        {"thresholds mistyped", R"({"fsm":)" + fsmJson + R"(,"thresholds":7})", defaults.fsm, defaults.thresholds},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(stateFile);
        if (c.content) testing::writeFile(stateFile, *c.content);
        const auto state = NotificationCoordinator::load(stateFile);
        EXPECT_EQ(state.fsm, c.fsm) << c.name;
        EXPECT_EQ(state.thresholds, c.thresholds) << c.name;
    }
}

TEST_F(CoordinatorTest, BarePaceMachineIsRewrittenInTheTwoKeyForm) {
    NotificationFSM carried(1800, 86400);
    carried.snoozeUntil = t0 + 600;
    testing::writeFile(stateFile, nlohmann::json(carried).dump());

    auto coordinator = make();
    coordinator->handle(alertingSnapshot(t0, false, Severity::green));

    const auto j = stored();
    EXPECT_TRUE(j.contains("fsm"));
    EXPECT_TRUE(j.contains("thresholds"));
    EXPECT_EQ(j.at("fsm").get<NotificationFSM>().snoozeUntil, t0 + 600);
    // Replaced whole: nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(stateFile.parent_path()), {}), 1);
}

// A crash while the file is written must leave the old state or the new one: a torn or
// empty file reads back as the defaults, and the next start announces every alert again.
TEST_F(CoordinatorTest, AProcessKilledWhileWritingLeavesAStateThatAnnouncesNothingTwice) {
    const auto alerting = [](Date at) {
        return alertingSnapshot(at, true, Severity::red, {{WindowKind::weeklyAll, 0.96}, {WindowKind::weeklyOpus, 0.995}});
    };
    make()->handle(alerting(t0));
    const auto announced = log->posted.size();
    ASSERT_EQ(announced, 3u);

    for (int attempt = 0; attempt < 40; ++attempt) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writes the same state over and over until killed.
            auto writer = make(false);
            for (int i = 1;; ++i) writer->handle(alerting(t0 + i));
        }
        ::usleep(static_cast<useconds_t>(2000 + 500 * attempt));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        const auto state = NotificationCoordinator::load(stateFile);
        ASSERT_EQ(state.fsm.highestFired, AlertLevel::critical) << "attempt " << attempt;
        ASSERT_EQ(state.thresholds.episodes.size(), 2u) << "attempt " << attempt;
    }
    make()->handle(alerting(t0 + 120));
    EXPECT_EQ(log->posted.size(), announced);
    // Writers killed between writing and renaming left their temporary files; the last start
    // removed them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(stateFile.parent_path()), {}), 1);
}

TEST_F(CoordinatorTest, CreationRemovesTheTemporaryFilesOfKilledWritesOnly) {
    const auto folder = stateFile.parent_path();
    const auto gone = folder / ".notification-state.2147483647.tmp"; // above any process identifier
    const auto running = folder / (".notification-state." + std::to_string(::getppid()) + ".tmp");
    const auto other = folder / ".notification-state.2147483647.json";
    for (const auto& file : {gone, running, other}) testing::writeFile(file, R"({"fsm":)");
    auto coordinator = make(false);
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(other));
}

// Mode 000 or 200 as a normal user: this start cannot read the state and announces its alerts
// once more, but the next start must read what this one wrote. Root reads any file, so the
// starts run in a child that is a normal user.
TEST_F(CoordinatorTest, AStateFileThatCannotBeReadIsReadBackAfterTheNextWrite) {
    const auto alerting = [](Date at) {
        return alertingSnapshot(at, true, Severity::red, {{WindowKind::weeklyAll, 0.96}});
    };
    for (const mode_t mode : {mode_t{0000}, mode_t{0200}}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove_all(stateFile.parent_path());
        make(false)->handle(alerting(t0));
        ASSERT_EQ(::chmod(stateFile.c_str(), mode), 0);
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::lchown(scratch.path().c_str(), 65534, 65534), 0);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path())) {
                ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
            }
        }

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
            auto first = make(false);
            if (!(first->state() == NotificationCoordinator::PersistedState{})) ::_exit(11); // it could read it
            first->handle(alerting(t0 + 60));
            ::_exit(make(false)->state() == first->state() ? 0 : 12);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no normal user, 11: read anyway, 12: not read back";
        struct stat info {};
        ASSERT_EQ(::stat(stateFile.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode | 0600);
    }
}

TEST_F(CoordinatorTest, AStateFileThatIsNoFileIsNeitherWaitedOnNorReplaced) {
    ::alarm(10); // a blocked open() ends the program instead of hanging the suite
    std::filesystem::create_directories(stateFile.parent_path());
    ASSERT_EQ(::mkfifo(stateFile.c_str(), 0600), 0);
    auto coordinator = make();
    coordinator->handle(alertingSnapshot(t0, true, Severity::red));
    ::alarm(0);
    EXPECT_EQ(log->posted.size(), 1u);
    EXPECT_EQ(std::filesystem::symlink_status(stateFile).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(stateFile.parent_path()), {}), 1);
}

TEST_F(CoordinatorTest, FirstPassCreatesTheFileAndPostsPaceBannerThenThresholdAlerts) {
    auto coordinator = make();
    EXPECT_FALSE(std::filesystem::exists(stateFile));
    const auto snapshot = alertingSnapshot(t0, true, Severity::red,
                                           {{WindowKind::weeklyAll, 0.96}, {WindowKind::weeklyOpus, 0.995}});
    coordinator->handle(snapshot);

    ASSERT_TRUE(std::filesystem::exists(stateFile));
    ASSERT_EQ(log->posted.size(), 3u);
    const auto hours = std::to_string(1'797'518'000 / 3600);
    EXPECT_EQ(log->posted[0], (NotificationRequest{"vrx-pace-1797518000", "Weekly lockout in ~20h", "Resets in 3d.", true}));
    EXPECT_EQ(log->posted[1].identifier, "vrx-level-weeklyAll-95-" + hours);
    EXPECT_EQ(log->posted[1].title, "95% of your weekly limit used");
    EXPECT_FALSE(log->posted[1].critical);
    EXPECT_EQ(log->posted[2].identifier, "vrx-level-weeklyOpus-99-" + hours);
    EXPECT_TRUE(log->posted[2].critical);

    // Announced once: the same state on the next pass posts nothing.
    coordinator->handle(alertingSnapshot(t0 + 60, true, Severity::red,
                                         {{WindowKind::weeklyAll, 0.96}, {WindowKind::weeklyOpus, 0.995}}));
    EXPECT_EQ(log->posted.size(), 3u);
}

// A session heading over is announced; when later in the same breach the week binds, due to
// lock out, its banner comes too, also across a restart in between, and only once.
TEST_F(CoordinatorTest, ASessionWarningThenAWeekHeadingForLockoutPostsBoth) {
    const auto binding = [](Date at, WindowKind kind, TimeInterval toEmpty) {
        auto s = alertingSnapshot(at, true, Severity::red, {{WindowKind::session5h, 0.5}});
        s.binding = kind;
        s.bindingProjection = Projection{kind, at + toEmpty, at + toEmpty, 1.4, true};
        s.verdict = kind == WindowKind::session5h
                        ? Verdict{"Session limit in ~" + TimeText::duration(toEmpty), Consequence::sessionPause,
                                  Severity::amber, "A short pause until the 5-hour window resets in 2h 40m."}
                        : Verdict{"Locked out in ~" + TimeText::duration(toEmpty), Consequence::lockout, Severity::red,
                                  "Full lockout until reset in 3d 4h. Ease off to make it."};
        return s;
    };
    const auto paceTitles = [&] {
        std::vector<std::string> titles;
        for (const auto& request : log->posted) titles.push_back(request.title);
        return titles;
    };

    make()->handle(binding(t0, WindowKind::session5h, 7260));
    auto afterSession = stored();
    auto coordinator = make();
    coordinator->handle(binding(t0 + 600, WindowKind::session5h, 7000));
    coordinator->handle(binding(t0 + 1200, WindowKind::weeklyAll, 1620));
    coordinator->handle(binding(t0 + 1260, WindowKind::session5h, 6800));
    make()->handle(binding(t0 + 1320, WindowKind::weeklyAll, 1500));
    EXPECT_EQ(paceTitles(), (std::vector<std::string>{"Session limit in ~2h 1m", "Locked out in ~27m"}));
    EXPECT_EQ(stored().at("fsm").at("announcedConsequence"), "lockout");

    // The state as the version before this one left it after the session's banner: no
    // window named. It stays as quiet as that version when the week binds.
    log->posted.clear();
    afterSession["fsm"].erase("announcedConsequence");
    testing::writeFile(stateFile, afterSession.dump());
    make()->handle(binding(t0 + 1380, WindowKind::weeklyAll, 1400));
    EXPECT_TRUE(log->posted.empty());
}

// The moment a limit is reached is one banner, in the past tense, however it comes: a climb
// from a warning, a start already at the limit, a graver window binding as it is reached.
// Before the limit every banner stays as it was.
TEST_F(CoordinatorTest, ALimitReachedIsOneBannerThatSaysSo) {
    // A pass whose binding window reads `used` from the status line and runs out `toEmpty`
    // seconds from `at` (at or before it: already reached), worded as the engine words it.
    const auto pass = [](Date at, WindowKind kind, double used, TimeInterval toEmpty) {
        const Date resets = at + (kind == WindowKind::session5h ? 2 * 3600 + 15 * 60 : 2 * 86400 + 23 * 3600);
        auto s = alertingSnapshot(at, true, Severity::green, {{kind, used}});
        s.meters[0].resetsAt = resets;
        s.binding = kind;
        s.bindingProjection = Projection{kind, at + toEmpty, at + toEmpty, std::max(used, 1.3), true};
        s.verdict = BindingResolver::verdict(kind, {{s.meters[0], s.bindingProjection}}, at);
        return s;
    };
    struct Step {
        WindowKind kind;
        double used;
        TimeInterval toEmpty;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> banners; // "title / body", in order
        bool levelsOn = true;
    };
    const auto week = WindowKind::weeklyAll, session = WindowKind::session5h, opus = WindowKind::weeklyOpus;
    const std::vector<Case> cases{
        {"the week climbing 95 → 100 %",
         {{week, 0.95, 17040}, {week, 0.99, 3000}, {week, 1.0, 0}, {week, 1.0, -60}},
         {"Locked out in ~4h 44m / Full lockout until reset in 2d 23h. Ease off to make it.",
          "95% of your weekly limit used / Hitting 100% locks you out until the weekly window resets in 2d 23h.",
          "99% of your weekly limit used / Hitting 100% locks you out until the weekly window resets in 2d 23h.",
          "Weekly limit reached / Full lockout until reset in 2d 23h."}},
        {"the session climbing 85 → 100 %",
         {{session, 0.85, 3780}, {session, 1.0, 0}},
         {"Session limit in ~1h 3m / A short pause until the 5-hour window resets in 2h 15m.",
          "Session limit reached / A short pause until the 5-hour window resets in 2h 15m."}},
        {"a start with the week at 100 %",
         {{week, 1.0, -3600}, {week, 1.0, -3540}},
         {"Weekly limit reached / Full lockout until reset in 2d 23h."}},
        {"a start with the Opus week past it",
         {{opus, 1.02, -3600}},
         {"Opus limit reached / Sonnet-only until reset in 2d 23h."}},
        {"a session warning, then the week reached",
         {{session, 0.7, 3780}, {week, 1.0, 0}},
         {"Session limit in ~1h 3m / A short pause until the 5-hour window resets in 2h 15m.",
          "Weekly limit reached / Full lockout until reset in 2d 23h."}},
        // With the level alerts off the pace banner alone says it.
        {"a start at 100 % with the level alerts off",
         {{week, 1.0, -3600}},
         {"Weekly limit reached / Full lockout until reset in 2d 23h."},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(stateFile);
        log->posted.clear();
        defaults.setValue(AppSettings::thresholdAlertsEnabledKey, c.levelsOn);
        auto coordinator = make();
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            coordinator->handle(pass(t0 + 60.0 * i, c.steps[i].kind, c.steps[i].used, c.steps[i].toEmpty));
        std::vector<std::string> banners;
        for (const auto& request : log->posted) banners.push_back(request.title + " / " + request.body);
        EXPECT_EQ(banners, c.banners);
    }
}

TEST_F(CoordinatorTest, PaceBannerAtHeadsUpIsNotCritical) {
    auto coordinator = make();
    // Amber with no likely-empty date: advisory at first (no banner), heads-up once the
    // breach has lasted half an hour.
    auto first = alertingSnapshot(t0, true, Severity::amber);
    first.bindingProjection.likelyEmpty.reset();
    coordinator->handle(first);
    EXPECT_TRUE(log->posted.empty());
    auto later = alertingSnapshot(t0 + 1800, true, Severity::amber);
    later.bindingProjection.likelyEmpty.reset();
    coordinator->handle(later);
    ASSERT_EQ(log->posted.size(), 1u);
    EXPECT_EQ(log->posted[0].identifier, "vrx-pace-" + std::to_string(1'797'518'000 + 1800));
    EXPECT_FALSE(log->posted[0].critical);
}

// Before the first reading the week's figure is the raw log measure: its breach, red or not,
// is announced by no banner; a session whose cap was learned is a share of its limit.
TEST_F(CoordinatorTest, ABreachOfAWindowWhoseLimitIsNotKnownPostsNoPaceBanner) {
    const auto unread = [](UsageSnapshot s, WindowKind binding, bool learnedCap) {
        s.binding = binding;
        s.bindingProjection.window = binding;
        for (auto& m : s.meters) m.confidence = Confidence::unknown();
        if (learnedCap) s.sessionCapInLogUnits = 2.0;
        return s;
    };
    auto coordinator = make();
    coordinator->handle(unread(alertingSnapshot(t0, true, Severity::red), WindowKind::weeklyAll, true));
    coordinator->handle(unread(alertingSnapshot(t0 + 3600, true, Severity::red), WindowKind::weeklyAll, true));
    EXPECT_TRUE(log->posted.empty());

    auto session = make();
    coordinator.reset();
    session->handle(unread(alertingSnapshot(t0 + 7200, true, Severity::red, {{WindowKind::session5h, 0.9}}),
                           WindowKind::session5h, true));
    ASSERT_EQ(log->posted.size(), 1u);
    EXPECT_TRUE(log->posted[0].critical);
}

TEST_F(CoordinatorTest, OutsideTheBundleNothingIsAskedOrPostedButTheMachinesAdvanceAndAreSaved) {
    auto coordinator = make(false);
    coordinator->handle(alertingSnapshot(t0, true, Severity::red, {{WindowKind::weeklyAll, 0.92}}));
    EXPECT_EQ(log->requests, 0);
    EXPECT_TRUE(log->posted.empty());
    EXPECT_EQ(coordinator->state().fsm.highestFired, AlertLevel::critical);
    EXPECT_EQ(coordinator->state().thresholds.firedThreshold(WindowKind::weeklyAll), 90);
    EXPECT_EQ(stored().at("fsm").get<NotificationFSM>(), coordinator->state().fsm);

    bool done = false;
    coordinator->refreshAuthorization([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(log->statusReads, 0);
    EXPECT_EQ(coordinator->authorization(), NotificationAuthorization::notDetermined);
}

TEST_F(CoordinatorTest, APassThatChangesNoMachineLeavesTheFileAloneAndAMissingFileIsWrittenAgain) {
    auto coordinator = make(false);
    const auto inode = [&] {
        struct stat info {};
        return ::stat(stateFile.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    // The week's reading keeps its window from pass to pass, as a real one does.
    const auto alertingSnapshot = [](Date at, bool breaching, Severity severity) {
        auto s = testing::alertingSnapshot(at, breaching, severity);
        for (auto& m : s.meters) m.windowStart = t0 - 86400;
        return s;
    };
    coordinator->handle(alertingSnapshot(t0, false, Severity::green));
    const auto first = inode();
    ASSERT_NE(first, ino_t{0});

    // A rename-based write always brings a new inode, so an unchanged one means no write.
    coordinator->handle(alertingSnapshot(t0 + 30, false, Severity::green));
    EXPECT_EQ(inode(), first);
    // The next start's first pass, which changes nothing either, finds those bytes in the file.
    coordinator = make(false);
    coordinator->handle(alertingSnapshot(t0 + 45, false, Severity::green));
    EXPECT_EQ(inode(), first);

    coordinator->handle(alertingSnapshot(t0 + 60, true, Severity::red));
    const auto changed = inode();
    EXPECT_NE(changed, first);
    EXPECT_EQ(stored().at("fsm").get<NotificationFSM>(), coordinator->state().fsm);

    std::filesystem::remove(stateFile);
    coordinator->handle(alertingSnapshot(t0 + 90, true, Severity::red));
    EXPECT_EQ(stored().at("fsm").get<NotificationFSM>(), coordinator->state().fsm);
}

TEST_F(CoordinatorTest, OnlyAuthorizedAndProvisionalPost) {
    const std::vector<std::pair<NotificationAuthorization, bool>> cases{
        {NotificationAuthorization::authorized, true},   {NotificationAuthorization::provisional, true},
        {NotificationAuthorization::denied, false},      {NotificationAuthorization::notDetermined, false},
        {NotificationAuthorization::ephemeral, false},
    };
    for (const auto& [answer, posts] : cases) {
        std::filesystem::remove(stateFile);
        log = std::make_shared<FakeNotifierLog>();
        log->answer = answer;
        auto coordinator = make();
        EXPECT_EQ(coordinator->authorization(), answer);
        coordinator->handle(alertingSnapshot(t0, true, Severity::red));
        EXPECT_EQ(log->posted.size(), posts ? 1u : 0u) << static_cast<int>(answer);
    }
}

TEST_F(CoordinatorTest, ThresholdAlertsSwitchedOffLeaveTheirEpisodesButThePaceMachineRuns) {
    auto coordinator = make();
    defaults.setValue(AppSettings::thresholdAlertsEnabledKey, false);
    coordinator->handle(alertingSnapshot(t0, true, Severity::red, {{WindowKind::weeklyAll, 0.97}}));
    ASSERT_EQ(log->posted.size(), 1u);
    EXPECT_EQ(log->posted[0].identifier.rfind("vrx-pace-", 0), 0u);
    EXPECT_TRUE(coordinator->state().thresholds.episodes.empty());
    EXPECT_TRUE(std::filesystem::exists(stateFile));

    // A text that spells false is not the boolean: alerts are on again.
    defaults.setValue(AppSettings::thresholdAlertsEnabledKey, std::string("false"));
    coordinator->handle(alertingSnapshot(t0 + 60, true, Severity::red, {{WindowKind::weeklyAll, 0.97}}));
    ASSERT_EQ(log->posted.size(), 2u);
    EXPECT_EQ(log->posted[1].title, "95% of your weekly limit used");
}

// The first pass can end before the desktop answers the permission request. What that pass
// decides is held until the answer instead of being recorded as fired and dropped.
TEST_F(CoordinatorTest, AlertsDecidedBeforeTheFirstAnswerArePostedOnceItComes) {
    log->answerLater = true;
    auto coordinator = make();
    ASSERT_EQ(log->requests, 1);
    coordinator->handle(alertingSnapshot(t0, true, Severity::red, {{WindowKind::session5h, 0.91}}));
    EXPECT_TRUE(log->posted.empty());
    EXPECT_EQ(coordinator->state().fsm.highestFired, AlertLevel::critical); // saved as decided

    log->release();
    EXPECT_EQ(coordinator->authorization(), NotificationAuthorization::authorized);
    ASSERT_EQ(log->posted.size(), 2u);
    EXPECT_EQ(log->posted[0].identifier, "vrx-pace-1797518000");
    EXPECT_EQ(log->posted[1].title, "90% of your session limit used");

    // After the answer, passes post directly again.
    coordinator->handle(alertingSnapshot(t0 + 60, true, Severity::red, {{WindowKind::session5h, 0.96}}));
    EXPECT_EQ(log->posted.size(), 3u);
}

TEST_F(CoordinatorTest, HeldAlertsAreDroppedWhenTheAnswerIsNo) {
    log->answerLater = true;
    log->answer = NotificationAuthorization::denied;
    auto coordinator = make();
    coordinator->handle(alertingSnapshot(t0, true, Severity::red));
    log->release();
    EXPECT_TRUE(log->posted.empty());
    EXPECT_EQ(coordinator->authorization(), NotificationAuthorization::denied);
}

TEST_F(CoordinatorTest, TestBannerIsANinetyPercentWeeklyAlert) {
    log->answer = NotificationAuthorization::denied; // posted anyway: the window checks first
    auto coordinator = make();
    coordinator->sendTestNotification(t0 + 0.75);
    ASSERT_EQ(log->posted.size(), 1u);
    EXPECT_EQ(log->posted[0].identifier, "vrx-test-1797518000");
    EXPECT_EQ(log->posted[0].title, "90% of your weekly limit used");
    EXPECT_EQ(log->posted[0].body, "Hitting 100% locks you out until the weekly window resets in 2d.");
    EXPECT_FALSE(log->posted[0].critical);
}

TEST_F(CoordinatorTest, UnwritableStateFileIsIgnored) {
    testing::writeFile(scratch / "support", "a file where the folder should be");
    auto coordinator = make();
    coordinator->handle(alertingSnapshot(t0, true, Severity::red));
    EXPECT_EQ(log->posted.size(), 1u);
    EXPECT_EQ(coordinator->state().fsm.highestFired, AlertLevel::critical);
}

} // namespace
} // namespace brimwell
