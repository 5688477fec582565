/*
 * Opens and reads the app's small files with raw POSIX calls, refusing anything that is not a
 * regular file. Each open is non-blocking so a pipe cannot stall it, and fstat on the open
 * descriptor then checks the type. Errors travel as std::error_code: errno values under the
 * generic category, plus two codes of a private category.
 */
#include "Platform/FileAccess.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brimwell::platform {

namespace {

// Values start at 1 because an error_code whose value is 0 counts as no error.
enum class FileError { notRegular = 1, tooLarge };

class FileErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "brimwell.file"; }
    std::string message(int value) const override {
        switch (static_cast<FileError>(value)) {
        case FileError::notRegular: return "not a regular file";
        case FileError::tooLarge: return "file too large";
        }
        return "file error";
    }
};

const std::error_category& fileErrorCategory() {
    static const FileErrorCategory category;
    return category;
}

std::error_code notRegularFileCode() { return {static_cast<int>(FileError::notRegular), fileErrorCategory()}; }

std::error_code lastError() { return {errno, std::generic_category()}; }

// Why open() failed: a pipe without a peer or a socket fails with "No such device or
// address", which says less than what the entry is.
std::error_code openError(const std::filesystem::path& path) {
    // errno is taken before stat can overwrite it.
    const std::error_code error = lastError();
    struct stat info {};
    // ENOENT is passed on as is so FileRead::missing() still sees it; stat follows links, so a
    // dangling link stays missing too.
    if (error != std::errc::no_such_file_or_directory && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return notRegularFileCode();
    return error;
}

} // namespace

std::error_code notRegularFile() { return notRegularFileCode(); }

std::error_code fileTooLarge() { return {static_cast<int>(FileError::tooLarge), fileErrorCategory()}; }

FileRead readRegularFile(const std::filesystem::path& path, std::size_t cap) {
    FileRead result;
    // Non-blocking: opening a named pipe for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        result.error = openError(path);
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.error = lastError();
    } else if (!S_ISREG(info.st_mode)) {
        result.error = notRegularFile();
    } else if (static_cast<unsigned long long>(info.st_size) > cap) {
        result.error = fileTooLarge();
    }
    if (result.error) {
        ::close(fd);
        return result;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    // A 200,000-byte file takes four reads of data and a fifth that returns 0.
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            // A file that grows while it is read is held to the same cap.
            if (bytes.size() + static_cast<std::size_t>(n) > cap) {
                result.error = fileTooLarge();
                break;
            }
            bytes.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0) {
            // bytes is set only at end of file, so a read that stops early never looks like
            // success.
            result.bytes = std::move(bytes);
            break;
        } else if (errno != EINTR) {
            result.error = lastError();
            break;
        }
    }
    ::close(fd);
    return result;
}

int openRegularForWriting(const std::filesystem::path& path, int flags, mode_t mode, std::error_code& error) {
    error.clear();
    // Truncation waits until the file is known to be regular.
    const bool truncate = (flags & O_TRUNC) != 0;
    // O_TRUNC is taken out so that opening something that is not a regular file cannot cut it;
    // ftruncate does the cut once fstat has shown a regular file.
    const int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) {
        error = openError(path);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // errno is read before close, which may overwrite it.
        error = lastError();
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        error = notRegularFile();
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    // Clearing O_NONBLOCK gives the caller a blocking descriptor; with O_TRUNC asked, the file is
    // cut to zero only here.
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 || (truncate && ::ftruncate(fd, 0) != 0)) {
        error = lastError();
        ::close(fd);
        return -1;
    }
    return fd;
}

std::error_code whyNotRegularOrAbsent(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // ENOENT counts as absent and gives an empty code, like a regular file; stat follows
        // links, so a dangling link ends up here too.
        if (errno == ENOENT) return {};
        return lastError();
    }
    return S_ISREG(info.st_mode) ? std::error_code{} : notRegularFile();
}

} // namespace brimwell::platform
