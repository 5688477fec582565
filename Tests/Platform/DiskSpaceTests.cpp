#include "Platform/DiskSpace.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace brimwell::platform {
namespace {

// A folder, a file in it and a path not there yet all tell the room of the one filesystem
// that holds them, and name it by a folder above them.
TEST(DiskSpaceTest, EveryPathTellsTheRoomOfTheFilesystemHoldingIt) {
    testing::ScratchFolder dir;
    testing::writeFile(dir / "usage.db", "x");
    const auto folder = diskSpace(dir.path());
    ASSERT_TRUE(folder);
    EXPECT_GT(folder->available, 0u);
    EXPECT_TRUE(dir.path().string().starts_with(folder->mountPoint.string())) << folder->mountPoint;
    for (const auto& path : {dir / "usage.db", dir / "not/yet/usage.db"}) {
        SCOPED_TRACE(path);
        const auto space = diskSpace(path);
        ASSERT_TRUE(space);
        EXPECT_EQ(space->mountPoint, folder->mountPoint);
    }
    // The stand-in tests put in place, and the system back again.
    setDiskSpaceSource([](const std::filesystem::path&) { return std::optional<DiskSpace>(DiskSpace{7, "/test-disk"}); });
    EXPECT_EQ(diskSpace(dir.path()), (DiskSpace{7, "/test-disk"}));
    setDiskSpaceSource({});
    EXPECT_EQ(diskSpace(dir.path())->mountPoint, folder->mountPoint);
}

} // namespace
} // namespace brimwell::platform
