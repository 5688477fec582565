// Steps of the helper's run that the built program cannot be steered into: a shell that
// cannot start, a temporary name already taken, an input that arrives in pieces.
#include "statusline-shim/StatusLineShim.hpp"

#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace brimwell {
namespace {

// Tests the helper's steps by calling StatusLineShim directly, reaching cases the spawned program
// cannot be steered into: a missing shell, a temporary name already taken, a pipe at the gauge or
// at its temporary name, a reading that cannot be encoded, and input arriving in pieces. The
// status.json fixture is read once into this string at static initialisation and shared by every
// test.
const std::string statusDocument =
    testing::readFile(fs::path(BRIMWELL_SHIM_FIXTURES) / "status.json");

// Runs the helper's steps with the compact line caught in a file.
std::string runCapturingLine(const StatusLineShim::Environment& base, std::string_view input,
                             const testing::ScratchFolder& scratch) {
    auto outPath = scratch / "line";
    // O_CLOEXEC keeps this descriptor from passing into any command the helper starts.
    int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    auto environment = base;
    environment.outputFd = fd;
    // run writes the compact line to outputFd; the descriptor is closed before the file is read
    // back.
    StatusLineShim::run(input, environment);
    ::close(fd);
    return testing::readFile(outPath);
}

TEST(StatusLineShim, RealStatusDocumentGivesAReading) {
    auto input = StatusLineInput::decode(statusDocument);
    ASSERT_TRUE(input);
    // The capture time is passed in, so capturedAt can be compared exactly; the second argument
    // becomes the source.
    auto reading = input->gaugeReading(1765720000.25, "statusLine");
    ASSERT_TRUE(reading);
    const std::map<std::string, GaugeWindow> expected = {
        {"five_hour", {37.5, 1765731600}},
        {"seven_day", {61.4, 1766077200.5}},
    };
    EXPECT_EQ(reading->windows, expected);
    EXPECT_EQ(reading->capturedAt, 1765720000.25);
}

TEST(StatusLineShim, UnstartableShellPrintsTheLineInstead) {
    testing::ScratchFolder scratch;
    StatusLineShim::Environment environment;
    environment.supportFolder = scratch / "support";
    environment.wrappedCommand = "cat";
    environment.shell = (scratch / "no-such-shell").string();
    // A fixed clock keeps the stored reading independent of when the test runs.
    environment.now = 1765720000;

    // A shell path that does not exist yields couldNotStart; run then falls back to printing the
    // line itself and still writes the gauge.
    EXPECT_EQ(StatusLineShim::passthrough("cat", statusDocument, environment.shell),
              StatusLineShim::Handover::couldNotStart);
    EXPECT_EQ(runCapturingLine(environment, statusDocument, scratch), "\u25D4 61% wk");
    EXPECT_TRUE(fs::exists(scratch / "support/gauge.json"));
}

TEST(StatusLineShim, TakenTemporaryNameStillReplacesTheGauge) {
    testing::ScratchFolder scratch;
    // The temporary name is ".gauge.<pid>.tmp", and this process's pid matches because
    // writeGaugeAtomically runs in-process. A non-empty directory there cannot be replaced, so the
    // writer must use another name, and the directory is left in place.
    auto temporary = scratch / (".gauge." + std::to_string(::getpid()) + ".tmp");
    fs::create_directories(temporary / "occupied");
    GaugeReading reading{1765720000, "statusLine", {{"seven_day", {41.5, std::nullopt}}}};

    StatusLineShim::writeGaugeAtomically(reading, scratch.path());

    EXPECT_EQ(GaugeReading::decode(testing::readFile(scratch / "gauge.json")), reading);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{temporary.filename().string(), "gauge.json"}));
}

TEST(StatusLineShim, PipesAtTheGaugeOrItsTemporaryNameNeverHoldTheHelper) {
    ::alarm(10); // a blocked open() ends the program instead of hanging the suite
    GaugeReading reading{1765720000, "statusLine", {{"seven_day", {41.5, std::nullopt}}}};
    {
        // A pipe at this run's temporary name: written aside instead.
        testing::ScratchFolder scratch;
        auto temporary = scratch / (".gauge." + std::to_string(::getpid()) + ".tmp");
        // A FIFO at the temporary name would block an open for writing that has no reader.
        ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0);
        StatusLineShim::writeGaugeAtomically(reading, scratch.path());
        EXPECT_EQ(GaugeReading::decode(testing::readFile(scratch / "gauge.json")), reading);
    }
    {
        // A pipe in gauge.json's place is not the helper's to replace.
        testing::ScratchFolder scratch;
        ASSERT_EQ(::mkfifo((scratch / "gauge.json").c_str(), 0600), 0);
        StatusLineShim::writeGaugeAtomically(reading, scratch.path());
        // A FIFO already at gauge.json is left as a FIFO, and the single directory entry shows no
        // temporary file was left behind.
        EXPECT_EQ(fs::status(scratch / "gauge.json").type(), fs::file_type::fifo);
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
    }
    ::alarm(0);
}

TEST(StatusLineShim, ReadingThatCannotBeEncodedLeavesTheGaugeAlone) {
    testing::ScratchFolder scratch;
    testing::writeFile(scratch / "gauge.json", "previous");
    // An infinite percentage cannot be encoded, so the old content must survive and no temporary
    // file may appear.
    GaugeReading reading{1765720000, "statusLine", {{"seven_day", {std::numeric_limits<double>::infinity(), {}}}}};
    StatusLineShim::writeGaugeAtomically(reading, scratch.path());
    EXPECT_EQ(testing::readFile(scratch / "gauge.json"), "previous");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
}

TEST(StatusLineShim, InputArrivingInPiecesIsReadToItsEnd) {
    struct Case {
        const char* name;
        bool nonBlocking; // as a starting program may leave its standard input
    };
    for (const auto& c : {Case{"blocking pipe", false}, Case{"non-blocking pipe", true}}) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // With O_NONBLOCK, reads fail with EAGAIN while the writer sleeps, so readAll must keep
        // waiting instead of taking that as the end.
        if (c.nonBlocking) ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        const std::string half = statusDocument.substr(0, statusDocument.size() / 2);
        const std::string rest = statusDocument.substr(half.size());
        // The halves arrive 50 ms apart, and closing the write end gives the end-of-file that lets
        // readAll return.
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_TRUE(StatusLineShim::writeAll(fds[1], half));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_TRUE(StatusLineShim::writeAll(fds[1], rest));
            ::close(fds[1]);
        });
        EXPECT_EQ(StatusLineShim::readAll(fds[0]), statusDocument);
        writer.join();
        ::close(fds[0]);
    }
}

} // namespace
} // namespace brimwell
