#pragma once

// Opening the app's own small files so that nothing put in their place can stop the caller:
// a named pipe, a socket or a device is refused instead of waited on, and a file read whole
// is refused beyond a size cap. Shared by the app and the status-line helper.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <sys/types.h>

namespace brimwell::platform {

// Plenty for any of the app's JSON files (they hold a few kilobytes).
inline constexpr std::size_t smallFileCap = std::size_t{1} << 20;
static_assert(smallFileCap == 1'048'576, "ARCHITECTURE.md quotes a cap of 1 MiB");

// The error for a path that names something other than a regular file: "not a regular file".
std::error_code notRegularFile();
// The error for a file beyond the cap it was read with: "file too large".
std::error_code fileTooLarge();

// The result of reading a whole file: the bytes, or why there are none.
struct FileRead {
    std::optional<std::string> bytes;
    // Empty with bytes; otherwise the reason: std::errc::no_such_file_or_directory for a
    // missing file, notRegularFile(), fileTooLarge(), or what the system said.
    std::error_code error;

    // Whether nothing at all is at the path (a dangling link counts as nothing).
    bool missing() const { return error == std::errc::no_such_file_or_directory; }
};

// Reads the whole regular file at `path` (links followed) without ever waiting for a peer,
// refusing more than `cap` bytes. Never throws except std::bad_alloc.
FileRead readRegularFile(const std::filesystem::path& path, std::size_t cap = smallFileCap);

// Opens `path` for writing with open(2) `flags` (O_WRONLY or O_RDWR, plus O_CREAT, O_TRUNC,
// O_NOFOLLOW... as wanted) and `mode`, without waiting for a peer, and only when it is a
// regular file: anything else is closed again untouched (O_TRUNC included) and refused with
// notRegularFile(). The descriptor returned blocks as usual. On failure returns -1 and sets
// `error`. Never throws.
int openRegularForWriting(const std::filesystem::path& path, int flags, mode_t mode, std::error_code& error);

// What is at `path` (links followed) when it is anything but a regular file: notRegularFile()
// for a folder, pipe, socket or device, empty for a regular file or nothing at all (a
// dangling link included). Other failures to look (a folder that cannot be searched) are
// returned as the system's error. Never throws.
std::error_code whyNotRegularOrAbsent(const std::filesystem::path& path);

} // namespace brimwell::platform
