#include "Platform/DiskSpace.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace brimwell::platform {

namespace {

DiskSpaceSource& replacement() {
    static DiskSpaceSource source;
    return source;
}

// The topmost folder above `folder` on the same device: a bind mount or a subvolume may make
// it a folder below the real mount point, which still names the filesystem well enough.
std::filesystem::path mountPointOf(std::filesystem::path folder, dev_t device) {
    while (folder.has_parent_path() && folder.parent_path() != folder) {
        struct stat st {};
        if (::stat(folder.parent_path().c_str(), &st) != 0 || st.st_dev != device) break;
        folder = folder.parent_path();
    }
    return folder;
}

} // namespace

std::optional<DiskSpace> diskSpace(const std::filesystem::path& path) {
    if (replacement()) return replacement()(path);
    std::error_code error;
    std::filesystem::path at = std::filesystem::absolute(path, error).lexically_normal();
    if (error) return std::nullopt;
    struct stat st {};
    while (::stat(at.c_str(), &st) != 0) {
        if (!at.has_parent_path() || at.parent_path() == at) return std::nullopt;
        at = at.parent_path();
    }
    struct statvfs vfs {};
    if (::statvfs(at.c_str(), &vfs) != 0) return std::nullopt;
    const auto folder = S_ISDIR(st.st_mode) ? at : at.parent_path();
    return DiskSpace{static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize, mountPointOf(folder, st.st_dev)};
}

void setDiskSpaceSource(DiskSpaceSource source) { replacement() = std::move(source); }

} // namespace brimwell::platform
