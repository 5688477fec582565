// One app per home folder on a real session bus: each start here has its own connection, as
// separate processes would. Run by Scripts/test inside dbus-run-session; skipped elsewhere.
#include "RavenmoorApp/Shell/SingleInstance.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/ShellTestMain.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace brimwell {
namespace {

namespace fs = std::filesystem;
using Outcome = SingleInstance::Claim::Outcome;

class SingleInstanceTest : public ::testing::Test {
protected:
    testing::ScratchFolder scratch;
    fs::path home = scratch / "home";
    std::vector<QString> connections;

    void SetUp() override {
        if (!std::getenv("BRIMWELL_PRIVATE_SESSION_BUS")) GTEST_SKIP() << "runs on the private bus of Scripts/test";
        fs::create_directories(home);
    }
    void TearDown() override {
        for (const auto& name : connections) QDBusConnection::disconnectFromBus(name);
    }
    // A connection of its own, as another process has.
    QDBusConnection newConnection() {
        const QString name = QStringLiteral("brimwell-start-%1").arg(connections.size());
        connections.push_back(name);
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }
};

TEST_F(SingleInstanceTest, ASecondStartWithTheSameHomeHandsOverAndOtherHomesStayApart) {
    SingleInstance first(newConnection(), home);
    ASSERT_EQ(first.claim().outcome, Outcome::first);
    int shown = 0;
    SingleInstance::Shown answer = SingleInstance::Shown::popover;
    first.setPresenter([&] {
        ++shown;
        return answer;
    });

    SingleInstance second(newConnection(), home);
    const auto handed = second.claim();
    EXPECT_EQ(handed.outcome, Outcome::handedOver);
    EXPECT_EQ(handed.line, "Brimwell is already running; its popover was shown.");
    EXPECT_EQ(shown, 1);

    // The same folder spelled through a link and a trailing "." is the same home.
    fs::create_directory_symlink(home, scratch / "link");
    answer = SingleInstance::Shown::window;
    SingleInstance third(newConnection(), scratch / "link" / ".");
    const auto again = third.claim();
    EXPECT_EQ(again.outcome, Outcome::handedOver);
    EXPECT_EQ(again.line, "Brimwell is already running; its window was shown.");
    EXPECT_EQ(shown, 2);

    fs::create_directories(scratch / "other");
    SingleInstance elsewhere(newConnection(), scratch / "other");
    EXPECT_EQ(elsewhere.claim().outcome, Outcome::first);
    EXPECT_EQ(shown, 2);
}

// A start that quit leaves its name free for the next one.
TEST_F(SingleInstanceTest, TheNameIsFreeAgainOnceTheAppHasQuit) {
    auto first = std::make_unique<SingleInstance>(newConnection(), home);
    ASSERT_EQ(first->claim().outcome, Outcome::first);
    QDBusConnection::disconnectFromBus(connections.back()); // the process ends
    first.reset();
    SingleInstance next(newConnection(), home);
    EXPECT_EQ(next.claim().outcome, Outcome::first);
}

// Something holds the home's name but answers nothing: the start says so and does not run
// a second copy beside it.
TEST_F(SingleInstanceTest, AnOwnerThatDoesNotAnswerIsReported) {
    QDBusConnection squatter = newConnection();
    ASSERT_TRUE(squatter.registerService(SingleInstance::busName(home)));
    SingleInstance start(newConnection(), home);
    const auto claim = start.claim(2000);
    EXPECT_EQ(claim.outcome, Outcome::unanswered);
    EXPECT_TRUE(claim.line.starts_with("Brimwell is already running for this home folder but did not answer: "))
        << claim.line;
    EXPECT_GT(claim.line.size(), std::string("Brimwell is already running for this home folder but did not answer: ").size());
}

// The running app is busy (still starting, or its window thread held up): the start waits
// for it once, and the app, when it comes to, shows itself once.
TEST_F(SingleInstanceTest, ABusyOwnerIsAskedOnce) {
    SingleInstance busy(newConnection(), home);
    ASSERT_EQ(busy.claim().outcome, Outcome::first);
    SingleInstance start(newConnection(), home);
    EXPECT_EQ(start.claim(300).outcome, Outcome::unanswered);
    int shown = 0;
    busy.setPresenter([&] {
        ++shown;
        return SingleInstance::Shown::popover;
    });
    EXPECT_EQ(shown, 1);
}

TEST(SingleInstanceName, ABusNameOfItsOwnPerCanonicalHome) {
    const QString a = SingleInstance::busName("/home/ana");
    EXPECT_TRUE(a.startsWith("io.brimwell.Brimwell.home_"));
    EXPECT_EQ(a.size(), QString("io.brimwell.Brimwell.home_").size() + 32);
    EXPECT_EQ(SingleInstance::busName("/home/ana/"), a);
    EXPECT_EQ(SingleInstance::busName("/home/x/../ana"), a);
    EXPECT_NE(SingleInstance::busName("/home/bo"), a);
}

} // namespace
} // namespace brimwell
