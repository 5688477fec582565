#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace brimwell::platform {

// The room left on the filesystem that holds a path.
struct DiskSpace {
    std::uint64_t available = 0;     // bytes an ordinary user may still write there
    std::filesystem::path mountPoint; // where that filesystem is mounted ("/home"), to name it

    bool operator==(const DiskSpace&) const = default;
};

// The room on the filesystem holding `path` (an existing file or folder; a missing one is
// looked up through its nearest existing folder). Absent when the system cannot tell. Never
// throws.
std::optional<DiskSpace> diskSpace(const std::filesystem::path& path);

// Tests: makes diskSpace() report what `source` says instead of asking the system; an empty
// function puts the system back. Not for use while another thread calls diskSpace().
using DiskSpaceSource = std::function<std::optional<DiskSpace>(const std::filesystem::path&)>;
void setDiskSpaceSource(DiskSpaceSource source);

} // namespace brimwell::platform
