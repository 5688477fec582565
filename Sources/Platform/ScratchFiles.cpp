/*
 * Sweeps a folder for files whose names hold a process ID between a prefix and a suffix, and
 * deletes those whose process has ended. processOf parses each name and processIsGone probes the
 * ID with signal 0. Every filesystem call reports through an error code, so a failure stops or
 * skips quietly.
 */
#include "Platform/ScratchFiles.hpp"

#include <cerrno>
#include <charconv>
#include <limits>
#include <signal.h>
#include <unistd.h>

namespace brimwell::platform {

namespace {

// The process identifier in `name` when it has the shape prefix + digits + tail.
pid_t processOf(std::string_view name, std::string_view prefix, std::string_view suffix) {
    if (!name.starts_with(prefix)) return 0;
    name.remove_prefix(prefix.size());
    long long pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // No digits right after the prefix (end at the start) rejects the name, as does a number too
    // large for long long.
    if (error != std::errc() || end == name.data()) return 0;
    const std::string_view tail(end, static_cast<std::size_t>(name.data() + name.size() - end));
    if (!tail.ends_with(suffix)) return 0;
    // Zero or a negative ID would make kill() probe a process group or every process; prefix +
    // "-5.tmp" parses as -5 and is rejected here.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return 0;
    return static_cast<pid_t>(pid);
}

// Only "no such process" means gone: a process of another user answers "not permitted".
bool processIsGone(pid_t pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

} // namespace

void removeScratchFilesOfGoneProcesses(const std::filesystem::path& folder, std::string_view prefix,
                                       std::string_view suffix) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return;
    const pid_t self = ::getpid();
    // increment reports failure through error instead of throwing, and a failed step ends the
    // sweep.
    for (const auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
        if (error) return;
        const std::string name = entries->path().filename().string();
        const pid_t pid = processOf(name, prefix, suffix);
        // is_regular_file follows links, so the symlink test keeps a link to a regular file from
        // being removed.
        if (pid == 0 || pid == self || !entries->is_regular_file(error) || entries->is_symlink(error)) continue;
        if (processIsGone(pid)) std::filesystem::remove(entries->path(), error);
    }
}

} // namespace brimwell::platform
