#pragma once
// Figures measured in a fresh process: the benchmark runs itself again with a mode argument,
// and the child writes one plain struct of figures down a pipe. A fresh process is the only
// way to measure a start (page cache aside) and a peak of resident memory of its own.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <type_traits>

namespace brimwell::bench {

// Runs this program as `program mode arg <fd>` and returns the Figures the child wrote to
// <fd>, or value-initialised Figures when it wrote none (it failed or was killed).
template <typename Figures>
Figures figuresFromChild(const char* program, const char* mode, const std::filesystem::path& arg) {
    static_assert(std::is_trivially_copyable_v<Figures>);
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl("/proc/self/exe", program, mode, arg.c_str(), fd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    Figures figures;
    if (read(fds[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) figures = {};
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return figures;
}

} // namespace brimwell::bench
