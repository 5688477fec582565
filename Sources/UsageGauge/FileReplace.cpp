#include "UsageGauge/FileReplace.hpp"

#include "Platform/FileAccess.hpp"
#include "Platform/ScratchFiles.hpp"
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

// Puts the folder's entries on disk, so a rename in it survives a power cut. A file system
// that refuses (some do for folders) undoes nothing already done, so nothing is reported.
void syncFolder(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

} // namespace

std::string readWhole(const std::filesystem::path& path, std::size_t cap) {
    auto read = platform::readRegularFile(path, cap);
    if (!read.bytes) {
        throw InstallerError("cannot read", path, read.error);
    }
    return std::move(*read.bytes);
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
                  std::string_view bytes, mode_t newFileMode, mode_t alwaysBits) {
    struct stat existing {};
    const bool hadTarget = ::stat(target.c_str(), &existing) == 0;
    // A pipe, socket or device in the target's place is left as it is, not renamed over.
    if (hadTarget && !S_ISREG(existing.st_mode)) {
        throw InstallerError("cannot replace", target, platform::notRegularFile());
    }

    std::error_code openError;
    FileDescriptor fd(platform::openRegularForWriting(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW,
                                                      newFileMode, openError));
    if (fd.get() < 0) {
        throw InstallerError("cannot write", temporary, openError);
    }
    auto fail = [&](const char* action, const std::filesystem::path& path) {
        auto error = lastError();
        ::unlink(temporary.c_str());
        throw InstallerError(action, path, error);
    };
    struct stat created {};
    if (!hadTarget && alwaysBits != 0 && ::fstat(fd.get(), &created) != 0) {
        fail("cannot set the permissions of", temporary);
    }
    const mode_t mode = ((hadTarget ? existing.st_mode : created.st_mode) & 07777) | alwaysBits;
    if ((hadTarget || alwaysBits != 0) && ::fchmod(fd.get(), mode) != 0) {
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
    // Else a power cut could bring back the old file after the caller acted on the new one
    // (an alert announced again).
    syncFolder(target.parent_path());
}

void replaceOwnFile(const std::filesystem::path& file, std::string_view temporaryPrefix, std::string_view bytes) {
    const std::filesystem::path target = followLinks(file);
    replaceWhole(target, temporaryBeside(target, temporaryPrefix), bytes, 0600, S_IRUSR | S_IWUSR);
}

void removeTemporariesOfGoneProcesses(const std::filesystem::path& file, std::string_view temporaryPrefix) {
    platform::removeScratchFilesOfGoneProcesses(followLinks(file).parent_path(), temporaryPrefix, ".tmp");
}

} // namespace brimwell::FileReplace
