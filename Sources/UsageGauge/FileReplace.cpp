#include "UsageGauge/FileReplace.hpp"

#include "UsageGauge/InstallerError.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brimwell::FileReplace {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now so that a failed close (a full disk on some file systems) is seen.
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

} // namespace

std::string readWhole(const std::filesystem::path& path) {
    // Non-blocking so that a named pipe put where a file belongs reads as empty instead of
    // stopping the caller for good.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        throw InstallerError("cannot read", path, lastError());
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return bytes;
        } else if (errno == EAGAIN) {
            return bytes;
        } else if (errno != EINTR) {
            throw InstallerError("cannot read", path, lastError());
        }
    }
}

std::filesystem::path followLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    // The kernel's own limit on a chain of links; a loop ends here too.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) {
            return current;
        }
        auto target = std::filesystem::read_symlink(current, error);
        if (error) {
            return current;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

std::filesystem::path temporaryBeside(const std::filesystem::path& target, std::string_view prefix) {
    return target.parent_path() / (std::string(prefix) + std::to_string(::getpid()) + ".tmp");
}

void replaceWhole(const std::filesystem::path& target, const std::filesystem::path& temporary,
                  std::string_view bytes, mode_t newFileMode) {
    struct stat existing {};
    const bool hadTarget = ::stat(target.c_str(), &existing) == 0;

    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, newFileMode));
    if (fd.get() < 0) {
        throw InstallerError("cannot write", temporary, lastError());
    }
    auto fail = [&](const char* action, const std::filesystem::path& path) {
        auto error = lastError();
        ::unlink(temporary.c_str());
        throw InstallerError(action, path, error);
    };
    if (hadTarget && ::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
        fail("cannot set the permissions of", temporary);
    }
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t n = ::write(fd.get(), rest.data(), rest.size());
        if (n > 0) {
            rest.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0) errno = EIO;
            fail("cannot write", temporary);
        }
    }
    // On disk before the rename, so a crash leaves the old file or the new one, not an
    // empty one.
    if (::fsync(fd.get()) != 0) {
        fail("cannot write", temporary);
    }
    if (!fd.close()) {
        fail("cannot write", temporary);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        fail("cannot replace", target);
    }
}

} // namespace brimwell::FileReplace
