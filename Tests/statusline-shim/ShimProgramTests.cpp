// The helper as Claude Code meets it: the built program, its standard input, output and
// error, its exit status and the files it leaves in the support folder.
#include "Support/ScratchFolder.hpp"
#include "UsageModel/GaugeReading.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace brimwell {
namespace {

// Tests the built status-line helper end to end: each test makes a scratch folder, wraps it in a
// ShimHarness, feeds a status document on standard input, and checks the exit status, the captured
// output and error, and the gauge.json left under the fake home's support folder. The harness
// spawns the program with HOME pointed into the scratch folder and sends its three standard
// streams to numbered files. Starting and finishing are paired by process id, so several runs can
// be in flight at once. Stored gauges are checked through GaugeReading::decode, and leftovers()
// confirms that no ".gauge." temporary files remain.
struct ShimRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs the helper with a home folder inside the scratch folder and `input` on its standard
// input, its output and error caught in files. Started and finished apart so that several
// runs can overlap.
class ShimHarness {
public:
    // Every file a run reads or writes lives under this path, including the fake home.
    explicit ShimHarness(const testing::ScratchFolder& scratch) : root_(scratch.path()) {}

    fs::path home() const { return root_ / "home"; }
    // The macOS Application Support layout under the fake home; a test that plants a plain file at
    // home()/Library blocks this whole path.
    fs::path support() const { return home() / "Library/Application Support/Brimwell"; }
    fs::path gaugeFile() const { return support() / "gauge.json"; }

    pid_t start(const std::string& input, const std::vector<std::string>& extraEnvironment = {}) {
        // Each run gets its own number so that overlapping runs never share files; the first run
        // uses in-0, out-0 and err-0.
        int n = counter_++;
        auto in = root_ / ("in-" + std::to_string(n));
        testing::writeFile(in, input);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions take effect in the child before the program starts: fd 0 reads the input
        // file, and fds 1 and 2 are created or truncated.
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        auto out = outPath(n, "out"), err = outPath(n, "err");
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        // The environment is built from scratch rather than inherited, so only HOME, PATH and the
        // extras (such as VRX_WRAPPED_STATUSLINE) reach the helper.
        std::vector<std::string> env = {"HOME=" + home().string(), "PATH=/usr/bin:/bin"};
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> envp;
        // envp points into env's strings, so env must outlive the posix_spawn call below; both are
        // locals of this method.
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // argv[0] is the program path itself, with no further arguments.
        std::string program = BRIMWELL_SHIM_PATH;
        char* argv[] = {program.data(), nullptr};

        pid_t pid = -1;
        int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        // The actions are released whether or not the spawn worked, and only then does a failure
        // throw.
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start the helper");
        // The pid-to-number record is what lets finish find this run's output files.
        runs_[pid] = n;
        return pid;
    }

    ShimRun finish(pid_t pid) {
        int status = 0;
        // Blocks until the process ends; if a signal ends it, exitStatus stays -1, so a crash can
        // never match an expected 0.
        waitpid(pid, &status, 0);
        // at() throws if the pid was not started by this harness.
        int n = runs_.at(pid);
        ShimRun result;
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = testing::readFile(outPath(n, "out"));
        result.err = testing::readFile(outPath(n, "err"));
        return result;
    }

    ShimRun run(const std::string& input, const std::vector<std::string>& extraEnvironment = {}) {
        return finish(start(input, extraEnvironment));
    }

    // Every entry of the support folder whose name starts with ".gauge.".
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        if (!fs::exists(support())) return names;
        for (const auto& entry : fs::directory_iterator(support())) {
            auto name = entry.path().filename().string();
            // A match at position 0 is a prefix test, catching every temporary name such as
            // ".gauge.123.tmp".
            if (name.rfind(".gauge.", 0) == 0) names.push_back(name);
        }
        return names;
    }

private:
    // For example, outPath(3, "err") gives root/err-3.
    fs::path outPath(int n, const char* kind) const { return root_ / (std::string(kind) + "-" + std::to_string(n)); }

    fs::path root_;
    int counter_ = 0;
    std::map<pid_t, int> runs_;
};

std::string fixture(const char* name) { return testing::readFile(fs::path(BRIMWELL_SHIM_FIXTURES) / name); }

// Wraps a rate_limits value in a minimal document; limits("null") gives
// {"model":{"id":"m"},"rate_limits":null}.
std::string limits(const std::string& rateLimits) { return R"({"model":{"id":"m"},"rate_limits":)" + rateLimits + "}"; }

// Wall-clock seconds since the epoch as a double, the same unit that capturedAt is compared in.
double secondsNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(ShimProgram, LineAndGaugeForEachInput) {
    struct Case {
        const char* name;
        std::string input;
        std::string line;
        bool writesGauge;
    };
    // The shown line takes the higher of seven_day and seven_day_opus and rounds half up (2.5
    // gives 3, 41.5 gives 42), but it never reaches 100 below the limit (99.5 and 99.97 give 99).
    // 1e300 clamps to the largest 64-bit value. A zero or five-hour-only input stores a gauge but
    // prints nothing, and any malformed input prints nothing and stores nothing.
    const std::vector<Case> cases = {
        {"seven-day only", limits(R"({"seven_day":{"used_percentage":41.5}})"), "\u25D4 42% wk", true},
        {"Opus higher", limits(R"({"seven_day":{"used_percentage":12},"seven_day_opus":{"used_percentage":30}})"),
         "\u25D4 30% wk", true},
        {"seven-day higher", limits(R"({"seven_day":{"used_percentage":55},"seven_day_opus":{"used_percentage":30}})"),
         "\u25D4 55% wk", true},
        {"Opus only", limits(R"({"seven_day_opus":{"used_percentage":7.4}})"), "\u25D4 7% wk", true},
        {"half rounds up", limits(R"({"seven_day":{"used_percentage":2.5}})"), "\u25D4 3% wk", true},
        {"trace shows 0", limits(R"({"seven_day":{"used_percentage":0.3}})"), "\u25D4 0% wk", true},
        // 100 beside a limit says it is reached: half a point short of it is not.
        {"just short of the limit", limits(R"({"seven_day":{"used_percentage":99.5}})"), "\u25D4 99% wk", true},
        {"Opus just short of the limit",
         limits(R"({"seven_day":{"used_percentage":40},"seven_day_opus":{"used_percentage":99.97}})"), "\u25D4 99% wk",
         true},
        {"at the limit", limits(R"({"seven_day":{"used_percentage":100}})"), "\u25D4 100% wk", true},
        {"over the limit", limits(R"({"seven_day":{"used_percentage":130}})"), "\u25D4 130% wk", true},
        {"beyond 64 bits", limits(R"({"seven_day":{"used_percentage":1e300}})"),
         "\u25D4 9223372036854775807% wk", true},
        {"zero", limits(R"({"seven_day":{"used_percentage":0}})"), "", true},
        {"five-hour only", limits(R"({"five_hour":{"used_percentage":64,"resets_at":1765731600}})"), "", true},
        {"no percentage anywhere", limits(R"({"five_hour":{"resets_at":1765731600},"seven_day":{}})"), "", false},
        {"rate limits null", limits("null"), "", false},
        {"no rate limits", R"({"model":{"id":"m"}})", "", false},
        {"non-finite percentage", limits(R"({"seven_day":{"used_percentage":1e999}})"), "", false},
        {"percentage as text", limits(R"({"seven_day":{"used_percentage":"42"}})"), "", false},
        {"percentage as boolean", limits(R"({"seven_day":{"used_percentage":true}})"), "", false},
        {"window as array", limits(R"({"seven_day":[41.5]})"), "", false},
        {"empty", "", "", false},
        {"not JSON", "rate_limits: 41.5%", "", false},
        {"top level array", "[" + limits(R"({"seven_day":{"used_percentage":41.5}})") + "]", "", false},
        {"cut short", limits(R"({"seven_day":{"used_percentage":41.5}})").substr(0, 40), "", false},
        {"invalid UTF-8", limits(R"({"seven_day":{"used_percentage":41.5}})").insert(16, "\xff\xfe"), "", false},
    };
    // A fresh scratch folder per case keeps one case's gauge from satisfying the next case's
    // check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchFolder scratch;
        ShimHarness shim(scratch);
        auto result = shim.run(c.input);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.out, c.line);
        EXPECT_EQ(result.err, "");
        // The gauge must exist exactly when expected, and when written it must decode as a
        // reading.
        EXPECT_EQ(fs::exists(shim.gaugeFile()), c.writesGauge);
        if (c.writesGauge) {
            EXPECT_TRUE(GaugeReading::decode(testing::readFile(shim.gaugeFile())).has_value());
        }
        // No temporary file may remain, whether or not a gauge was written.
        EXPECT_TRUE(shim.leftovers().empty());
    }
}

TEST(ShimProgram, RealStatusDocumentBecomesTheGauge) {
    testing::ScratchFolder scratch;
    ShimHarness shim(scratch);
    // Bracketing the run forces capturedAt to fall inside the real time the helper ran.
    double before = secondsNow();
    auto result = shim.run(fixture("status.json"));
    double after = secondsNow();

    EXPECT_EQ(result.out, "\u25D4 61% wk");
    auto reading = GaugeReading::decode(testing::readFile(shim.gaugeFile()));
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->source, "statusLine");
    EXPECT_GE(reading->capturedAt, before);
    EXPECT_LE(reading->capturedAt, after);
    // The fixture's seven_day value of 61.4 is what rounds to the 61% in the line above.
    const std::map<std::string, GaugeWindow> expected = {
        {"five_hour", {37.5, 1765731600}},
        {"seven_day", {61.4, 1766077200.5}},
    };
    EXPECT_EQ(reading->windows, expected);
}

TEST(ShimProgram, OnlyFiveHourWindowIsStoredButNotShown) {
    testing::ScratchFolder scratch;
    ShimHarness shim(scratch);
    auto result = shim.run(limits(R"({"five_hour":{"used_percentage":64,"resets_at":1765731600}})"));
    EXPECT_EQ(result.out, "");
    auto reading = GaugeReading::decode(testing::readFile(shim.gaugeFile()));
    ASSERT_TRUE(reading);
    // The five-hour window is stored with its reset time even though the line is empty.
    const std::map<std::string, GaugeWindow> expected = {{"five_hour", {64, 1765731600}}};
    EXPECT_EQ(reading->windows, expected);
}

TEST(ShimProgram, BadInputLeavesThePreviousGaugeWhole) {
    testing::ScratchFolder scratch;
    ShimHarness shim(scratch);
    // The first good run sets a gauge whose bytes every later bad input must leave exactly as they
    // are.
    ASSERT_EQ(shim.run(fixture("status.json")).exitStatus, 0);
    const std::string previous = testing::readFile(shim.gaugeFile());

    // 10 << 20 is 10,485,760 bytes of 'x', whose first 20 are replaced by an opening of JSON that
    // never closes; the second input stops right after a key.
    std::string tenMegabytes(10 << 20, 'x');
    tenMegabytes.replace(0, 20, R"({"rate_limits":{"sev)");
    for (const std::string& input : {tenMegabytes, std::string("{\"rate_limits\":{\"seven_day\":")}) {
        auto result = shim.run(input);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(testing::readFile(shim.gaugeFile()), previous);
    }
}

TEST(ShimProgram, UnwritableSupportFolderStillPrintsTheLine) {
    testing::ScratchFolder scratch;
    ShimHarness shim(scratch);
    // A plain file at home/Library makes creating the support folder fail; the helper must still
    // print the line and stay silent on error.
    testing::writeFile(shim.home() / "Library", "a file where the folder should be");
    auto result = shim.run(fixture("status.json"));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "\u25D4 61% wk");
    EXPECT_EQ(result.err, "");
}

TEST(ShimProgram, WrappedCommandGetsTheSameBytesAndTheGaugeIsWrittenFirst) {
    testing::ScratchFolder scratch;
    ShimHarness shim(scratch);
    const std::string input = fixture("status.json");
    // The command sees gauge.json already in place when it starts.
    auto result = shim.run(input, {"VRX_WRAPPED_STATUSLINE=test -f \"$HOME/Library/Application Support/Brimwell/"
                                   "gauge.json\" && cat"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, input);
    EXPECT_EQ(result.err, "");
}

TEST(ShimProgram, WrappedCommandsThatTakeLittleOrNothing) {
    // Well past what a pipe holds, so the helper meets a full pipe and a closed one.
    const std::string big = limits(R"({"seven_day":{"used_percentage":41.5}})") + std::string(256 << 10, ' ');
    struct Case {
        const char* name;
        std::string command;
        std::string input;
        std::string out;
    };
    // Commands that exit early (head -c1, echo) close their end of the pipe, yet the helper must
    // still exit 0 with nothing on error. A command's own exit 3 does not become the helper's
    // status, and the last case shows the variable is removed before the command runs.
    const std::vector<Case> cases = {
        {"whole input through cat", "cat", big, big},
        {"first byte only", "head -c1", big, "{"},
        {"first byte of a small input", "head -c1", fixture("status.json"), "{"},
        {"reads nothing and ends", "echo own line", big, "own line\n"},
        {"reads nothing, ends later", "sleep 0.2; echo late", big, "late\n"},
        {"fails", "echo failing; exit 3", big, "failing\n"},
        {"wrapper variable not passed on", "printf %s \"${VRX_WRAPPED_STATUSLINE-unset}\"", big, "unset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchFolder scratch;
        ShimHarness shim(scratch);
        auto result = shim.run(c.input, {"VRX_WRAPPED_STATUSLINE=" + c.command});
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        // The gauge is written however the command treats its input.
        EXPECT_TRUE(fs::exists(shim.gaugeFile()));
    }
}

TEST(ShimProgram, EmptyWrappedCommandIsIgnored) {
    testing::ScratchFolder scratch;
    ShimHarness shim(scratch);
    // An empty value counts as no command, so the compact line is printed.
    auto result = shim.run(fixture("status.json"), {"VRX_WRAPPED_STATUSLINE="});
    EXPECT_EQ(result.out, "\u25D4 61% wk");
}

// All 50 runs start before any is awaited, so their gauge writes overlap.
TEST(ShimProgram, OverlappingRunsLeaveOneCompleteGauge) {
    testing::ScratchFolder scratch;
    ShimHarness shim(scratch);
    std::vector<pid_t> runs;
    std::set<double> written;
    // written holds 1 through 50 as doubles, one per run's percentage.
    for (int i = 1; i <= 50; ++i) {
        written.insert(i);
        runs.push_back(shim.start(limits(R"({"seven_day":{"used_percentage":)" + std::to_string(i) + "}}")));
    }
    for (pid_t pid : runs) {
        EXPECT_EQ(shim.finish(pid).exitStatus, 0);
    }
    auto reading = GaugeReading::decode(testing::readFile(shim.gaugeFile()));
    ASSERT_TRUE(reading);
    ASSERT_EQ(reading->windows.size(), 1u);
    // value_or(-1) makes a missing percentage fail, since -1 is never among the written values.
    EXPECT_TRUE(written.count(reading->windows.at("seven_day").usedPercentage.value_or(-1)));
    EXPECT_TRUE(shim.leftovers().empty());
}

} // namespace
} // namespace brimwell
