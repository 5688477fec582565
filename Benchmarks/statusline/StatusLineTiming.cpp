// Wall time of whole runs of the status-line helper against /bin/cat on the same input:
// Claude Code starts the helper at every status refresh, so its start-up is what counts.
// Usage: statusline-timing [runs] [input.json] [helper]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double runOnce(const std::string& program, const std::string& input, char** envp) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    auto end = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double, std::micro>(end - start).count();
}

struct Summary {
    double median, p10, p90;
};

Summary summarize(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[static_cast<std::size_t>(q * (samples.size() - 1))]; };
    return {at(0.5), at(0.1), at(0.9)};
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 500;
    std::string input = argc > 2 ? argv[2] : BRIMWELL_STATUS_FIXTURE;
    if (runs < 1) runs = 500;

    // The helper writes its gauge into a throw-away home folder, never the real one.
    char home[] = "/tmp/brimwell-bench-XXXXXX";
    if (!mkdtemp(home)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string homeVar = std::string("HOME=") + home;
    std::string pathVar = "PATH=/usr/bin:/bin";
    char* envp[] = {homeVar.data(), pathVar.data(), nullptr};

    const std::string helper = argc > 3 ? argv[3] : BRIMWELL_SHIM_PATH;
    const std::string cat = "/bin/cat";
    for (int i = 0; i < 20; ++i) {
        runOnce(helper, input, envp);
        runOnce(cat, input, envp);
    }
    std::vector<double> helperTimes, catTimes;
    // Interleaved so that drift in the machine's load touches both alike.
    for (int i = 0; i < runs; ++i) {
        helperTimes.push_back(runOnce(helper, input, envp));
        catTimes.push_back(runOnce(cat, input, envp));
    }
    auto h = summarize(helperTimes);
    auto c = summarize(catTimes);
    std::printf("input: %s (%ju bytes), %d runs each\n", input.c_str(),
                static_cast<std::uintmax_t>(std::filesystem::file_size(input)), runs);
    std::printf("%-22s median %8.1f us  p10 %8.1f us  p90 %8.1f us\n", "brimwell-statusline", h.median, h.p10, h.p90);
    std::printf("%-22s median %8.1f us  p10 %8.1f us  p90 %8.1f us\n", "/bin/cat", c.median, c.p10, c.p90);
    std::printf("ratio of medians: %.2f\n", h.median / c.median);
    std::filesystem::remove_all(home);
    return 0;
}
