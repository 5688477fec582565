#include "Platform/ScratchFiles.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace brimwell::platform {
namespace {

namespace fs = std::filesystem;

// Above any process identifier the kernel hands out (its limit is 2^22).
const std::string gone = "2147483647";

TEST(ScratchFiles, OnlyFilesOfGoneProcessesInTheirOwnNameAreRemoved) {
    testing::ScratchFolder scratch;
    struct Case {
        std::string name;
        bool removed;
    };
    const std::vector<Case> cases = {
        {".state." + gone + ".tmp", true},
        {"meter-" + gone + "-7.png", false}, // another prefix
        {".state." + std::to_string(::getpid()) + ".tmp", false},
        {".state." + std::to_string(::getppid()) + ".tmp", false}, // still runs
        {".state." + gone + ".tmp.bak", false},
        {".state." + gone, false},
        {".state.x" + gone + ".tmp", false},
        {".state.-5.tmp", false},
        {".state.0.tmp", false},
        {".state.99999999999999999999.tmp", false},
        {"state." + gone + ".tmp", false},
    };
    for (const auto& c : cases) testing::writeFile(scratch / c.name, "x");
    // Named like a scratch file but not one: a folder, and a link to a file of the user's.
    fs::create_directory(scratch / (".state.2147483646.tmp"));
    testing::writeFile(scratch / "mine.json", "{}");
    fs::create_symlink("mine.json", scratch / (".state.2147483645.tmp"));

    removeScratchFilesOfGoneProcesses(scratch.path(), ".state.", ".tmp");
    for (const auto& c : cases) EXPECT_EQ(fs::exists(scratch / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(scratch / ".state.2147483646.tmp"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(scratch / ".state.2147483645.tmp")));
    EXPECT_TRUE(fs::exists(scratch / "mine.json"));

    removeScratchFilesOfGoneProcesses(scratch / "missing", ".state.", ".tmp"); // nothing to do, no throw
}

} // namespace
} // namespace brimwell::platform
