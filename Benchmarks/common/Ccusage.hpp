#pragma once
// One timed run of the peer the ingest is measured against, ccusage, over a folder of logs.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace brimwell::bench {

// The version both ingest benchmarks measure against.
inline constexpr const char* kCcusageVersion = "20.0.24";

// The peer reporter, installed from the npm registry into a cache folder on first use
// ($BRIMWELL_CCUSAGE_DIR, default <tmp>/brimwell-ccusage). Its command, or why there is none.
struct Peer {
    std::filesystem::path command;
    std::string missing;
};

inline Peer findCcusage() {
    const char* dir = std::getenv("BRIMWELL_CCUSAGE_DIR");
    const std::filesystem::path cache = dir && *dir ? std::filesystem::path(dir)
                                                    : std::filesystem::temp_directory_path() / "brimwell-ccusage";
    const auto command = cache / "node_modules/.bin/ccusage";
    if (!std::filesystem::exists(command)) {
        std::filesystem::create_directories(cache);
        const std::string install = "npm install --silent --no-audit --no-fund --prefix '" + cache.string() +
                                    "' ccusage@" + kCcusageVersion + " >/dev/null 2>&1";
        if (std::system(install.c_str()) != 0 || !std::filesystem::exists(command))
            return {{}, "npm could not install ccusage@" + std::string(kCcusageVersion) + " into " + cache.string()};
    }
    return {command, {}};
}

struct CcusageRun {
    double seconds = -1; // negative when it failed
    double peakMB = 0;
};

// Runs `ccusage claude daily --json --offline` over the logs below `root` (found through
// CLAUDE_CONFIG_DIR, with HOME pointed there too so that no real logs join in), output dropped.
inline CcusageRun timedCcusage(const std::filesystem::path& command, const std::filesystem::path& root) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("HOME", root.c_str(), 1);
        setenv("CLAUDE_CONFIG_DIR", root.c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(command.c_str(), command.c_str(), "claude", "daily", "--json", "--offline", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

} // namespace brimwell::bench
