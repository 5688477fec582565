#include "statusline-shim/StatusLineShim.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace brimwell::StatusLineShim {

namespace {

// The helper's environment minus VRX_WRAPPED_STATUSLINE: the wrapped command has no use for
// it, and a wrapped command that happened to run this helper again would otherwise start
// itself over and over.
std::vector<char*> childEnvironment() {
    static constexpr std::string_view wrapped = "VRX_WRAPPED_STATUSLINE=";
    std::vector<char*> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::string_view(*entry).substr(0, wrapped.size()) != wrapped) {
            env.push_back(*entry);
        }
    }
    env.push_back(nullptr);
    return env;
}

class SpawnSetup {
public:
    SpawnSetup(int inputFd) {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
        ::posix_spawnattr_init(&attributes);
        // The helper ignores SIGPIPE for itself; the command gets the usual default back.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        ::posix_spawnattr_setsigdefault(&attributes, &defaults);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// Feeds the input to the command without ever blocking for good: a command that stops
// reading and ends is noticed while the pipe is full. True when the child was reaped here.
bool feed(int fd, std::string_view input, pid_t child) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    while (!input.empty()) {
        ssize_t n = ::write(fd, input.data(), std::min<std::size_t>(input.size(), 65536));
        if (n > 0) {
            input.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            pollfd writable{fd, POLLOUT, 0};
            ::poll(&writable, 1, 20);
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                return true;
            }
            continue;
        }
        return false; // EPIPE: the command closed its input; the rest is dropped
    }
    return false;
}

} // namespace

Handover passthrough(const std::string& command, std::string_view input, const std::string& shell) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return Handover::couldNotStart;
    }
    const int readEnd = pipeFds[0];
    const int writeEnd = pipeFds[1];

    pid_t child = -1;
    int spawned;
    {
        SpawnSetup setup(readEnd);
        std::string arg0 = "sh";
        std::string dashC = "-c";
        std::string text = command;
        char* argv[] = {arg0.data(), dashC.data(), text.data(), nullptr};
        auto env = childEnvironment();
        spawned = ::posix_spawn(&child, shell.c_str(), &setup.actions, &setup.attributes, argv, env.data());
    }
    ::close(readEnd);
    if (spawned != 0) {
        ::close(writeEnd);
        return Handover::couldNotStart;
    }

    bool reaped = feed(writeEnd, input, child);
    ::close(writeEnd);
    if (!reaped) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return Handover::ran;
}

} // namespace brimwell::StatusLineShim
