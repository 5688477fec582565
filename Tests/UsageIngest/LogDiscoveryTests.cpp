/*
 * Checks which entries LogDiscovery::discover returns under a root. Only names ending in lowercase
 * ".jsonl" are returned, and anything under a dot-named file or folder is skipped. Folders,
 * including one named like a log, are walked into rather than returned. FIFOs, sockets and
 * dangling links are dropped. A folder that cannot be opened is passed over, a missing root yields
 * an empty list, and the default root is derived from HOME.
 */
#include "UsageIngest/LogDiscovery.hpp"

#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

namespace brimwell {
namespace {

using testing::ScratchFolder;
using testing::writeFile;

// Turns the found paths into sorted root-relative strings, so comparisons do not depend on
// enumeration order.
std::vector<std::string> relative(const std::vector<std::filesystem::path>& found, const std::filesystem::path& root) {
    std::vector<std::string> names;
    for (const auto& p : found) names.push_back(p.lexically_relative(root).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LogDiscovery, FindsVisibleJsonlFilesOnly) {
    ScratchFolder dir;
    writeFile(dir / "a/x.jsonl", "");
    writeFile(dir / "a/.hidden/y.jsonl", "");
    writeFile(dir / ".z.jsonl", "");
    // The upper-case suffix does not match, so b/y.JSONL is left out.
    writeFile(dir / "b/y.JSONL", "");
    writeFile(dir / "c/notes.txt", "");
    EXPECT_EQ(relative(LogDiscovery(dir.path()).discover(), dir.path()), std::vector<std::string>{"a/x.jsonl"});
}

TEST(LogDiscovery, SkipsEntriesThatCannotBeRead) {
    ScratchFolder dir;
    writeFile(dir / "real.jsonl", "");
    writeFile(dir / "target.txt", "");
    std::filesystem::create_directory(dir / "folder.jsonl");
    writeFile(dir / "folder.jsonl/inner.jsonl", "");
    ASSERT_EQ(::mkfifo((dir / "fifo.jsonl").c_str(), 0600), 0);
    // link.jsonl points at target.txt and is still expected in the result: the link's own name and
    // its regular-file target are what count.
    std::filesystem::create_symlink(dir / "target.txt", dir / "link.jsonl");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling.jsonl");
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "sock.jsonl").string();
    // sun_path has a fixed length. A longer path leaves the socket unbound, so no entry appears,
    // and the expected list is the same either way.
    if (socketPath.size() < sizeof(addr.sun_path)) {
        std::copy(socketPath.begin(), socketPath.end(), addr.sun_path);
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    }
    EXPECT_EQ(relative(LogDiscovery(dir.path()).discover(), dir.path()),
              (std::vector<std::string>{"folder.jsonl/inner.jsonl", "link.jsonl", "real.jsonl"}));
    ::close(sock);
}

// A folder that cannot be opened, here for want of a file descriptor, is skipped and the
// walk goes on with the next entry. (The logs beside the folders come before and after them
// in enumeration order; with sixteen of each, the chance that all come first is nil.)
TEST(LogDiscovery, AFolderThatCannotBeOpenedIsSkipped) {
    ScratchFolder dir;
    std::vector<std::string> expected;
    for (int k = 0; k < 16; ++k) {
        writeFile(dir / ("p" + std::to_string(k) + "/x.jsonl"), "");
        expected.push_back("log" + std::to_string(k) + ".jsonl");
        writeFile(dir / expected.back(), "");
    }
    std::sort(expected.begin(), expected.end());
    // Room for one open folder, the root: no project folder can be opened.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Finds the lowest free descriptor by opening /dev/null. If it is 3, for example, a limit of 4
    // allows descriptors 0 to 3 only, which is one more open: the root.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree) + 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const auto found = LogDiscovery(dir.path()).discover();
    // The limit is restored before any expectation, so gtest and later tests have descriptors
    // again.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    // Only the sixteen top-level logs are expected, and every pN/x.jsonl is missing because its
    // folder could not be opened.
    EXPECT_EQ(relative(found, dir.path()), expected);
}

TEST(LogDiscovery, MissingRootGivesNothing) {
    ScratchFolder dir;
    EXPECT_TRUE(LogDiscovery(dir / "nope").discover().empty());
}

TEST(LogDiscovery, DefaultsToClaudeProjectsInHome) {
    ScratchFolder dir;
    const char* old = std::getenv("HOME");
    std::string saved = old ? old : "";
    ::setenv("HOME", dir.path().c_str(), 1);
    EXPECT_EQ(LogDiscovery().root, dir.path() / ".claude" / "projects");
    old ? ::setenv("HOME", saved.c_str(), 1) : ::unsetenv("HOME");
}

} // namespace
} // namespace brimwell
