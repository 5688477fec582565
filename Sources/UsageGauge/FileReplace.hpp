#pragma once

// File steps of the installer that must never leave a half-written file behind.

#include "Platform/FileAccess.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace brimwell::FileReplace {

// The whole content of the regular file at `path`, read without waiting on a pipe or device.
// Throws InstallerError ("cannot read") when it cannot be opened or read, is anything but a
// regular file (a folder, a named pipe) or holds more than `cap` bytes.
std::string readWhole(const std::filesystem::path& path, std::size_t cap = platform::smallFileCap);

// The file a settings path finally names: symbolic links followed to their last target,
// so that replacing it keeps a dotfile manager's link. `path` itself when it is no link.
// Never throws.
std::filesystem::path followLinks(const std::filesystem::path& path);

// Replaces `target` with `bytes` as a whole: a plain write of `temporary` (a name in the
// target's folder), flushed to disk, then renamed onto the target, the folder flushed too.
// A target that exists as anything but a regular file (links followed) is refused and left
// as it is. The new file takes the old target's permission bits, or `newFileMode` (less the
// umask) when there was none, and `alwaysBits` on top of either.
// Throws InstallerError; the temporary file is removed on every failure.
void replaceWhole(const std::filesystem::path& target, const std::filesystem::path& temporary,
                  std::string_view bytes, mode_t newFileMode = 0666, mode_t alwaysBits = 0);

// Replaces one of the app's own files, `file`, with `bytes` through replaceWhole: links
// followed, so the file they point to is replaced in its own folder and the links stay; the
// temporary file is `temporaryPrefix` + process identifier + ".tmp" beside it. The file is
// always left readable and writable by its owner (0600 when new, the old bits plus those
// otherwise), so that what is written is read back at the next start.
// Throws InstallerError, as replaceWhole.
void replaceOwnFile(const std::filesystem::path& file, std::string_view temporaryPrefix, std::string_view bytes);

// Removes the temporary files that replaceOwnFile left beside `file` (links followed) in
// processes that were killed between writing and renaming; those of running processes stay.
// Never throws except std::bad_alloc.
void removeTemporariesOfGoneProcesses(const std::filesystem::path& file, std::string_view temporaryPrefix);

// The temporary name beside `target`: prefix + process identifier + ".tmp".
std::filesystem::path temporaryBeside(const std::filesystem::path& target, std::string_view prefix);

} // namespace brimwell::FileReplace
