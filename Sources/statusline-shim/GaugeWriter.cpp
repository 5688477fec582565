#include "statusline-shim/StatusLineShim.hpp"

#include "Platform/FileAccess.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace brimwell::StatusLineShim {

namespace {

// A plain write of a whole new file; false when any part failed.
bool writeNewFile(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code error;
    // A pipe left at this name must not keep Claude Code's status line waiting.
    int fd = platform::openRegularForWriting(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644, error);
    if (fd < 0) {
        return false;
    }
    bool written = writeAll(fd, bytes);
    return (::close(fd) == 0) && written;
}

// Written aside under a name no other run can hold, then moved into place: the fallback
// for when this run's own temporary name is unusable (say, something left at it).
void writeAside(const std::filesystem::path& target, std::string_view bytes) {
    std::string pattern = (target.parent_path() / ".gauge.XXXXXX").string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    bool written = writeAll(fd, bytes);
    ::fchmod(fd, 0644);
    if (::close(fd) != 0 || !written || ::rename(pattern.c_str(), target.c_str()) != 0) {
        ::unlink(pattern.c_str());
    }
}

} // namespace

void writeGaugeAtomically(const GaugeReading& reading, const std::filesystem::path& supportFolder) {
    std::error_code ignored;
    std::filesystem::create_directories(supportFolder, ignored);

    const auto encoded = reading.encode();
    if (!encoded) {
        return;
    }
    const auto target = supportFolder / "gauge.json";
    // Something other than a file in its place (a pipe, a folder) is not ours to replace.
    if (platform::whyNotRegularOrAbsent(target)) {
        return;
    }
    // Named after the process so that overlapping runs never share a temporary file.
    const auto temporary = supportFolder / (".gauge." + std::to_string(::getpid()) + ".tmp");

    bool replaced = writeNewFile(temporary, *encoded) && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!replaced) {
        writeAside(target, *encoded);
    }
    ::unlink(temporary.c_str());
}

} // namespace brimwell::StatusLineShim
