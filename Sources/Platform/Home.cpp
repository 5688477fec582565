/*
 * Finds the home folder from an absolute $HOME, else from the passwd entry of the real user ID,
 * else "/".
 */
#include "Platform/Home.hpp"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace brimwell::platform {

std::filesystem::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return home;
    }
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    // With no hint (-1) the buffer starts at 16384 and doubles up to 1 MiB, seven tries at most.
    std::size_t size = hint > 0 ? static_cast<std::size_t>(hint) : 16384;
    // The size hint is only a hint: entries from a directory service can be longer.
    for (; size <= (std::size_t{1} << 20); size *= 2) {
        std::vector<char> buffer(size);
        passwd entry{};
        passwd* result = nullptr;
        int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result);
        if (error == ERANGE) continue;
        if (error == 0 && result && result->pw_dir && result->pw_dir[0] == '/') {
            return result->pw_dir;
        }
        // Any error but ERANGE, no entry, or a relative home ends the search with "/".
        break;
    }
    return "/";
}

} // namespace brimwell::platform
