#include "UsageIngest/LogDiscovery.hpp"

#include "ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

namespace brimwell {
namespace {

using testing::ScratchFolder;
using testing::writeFile;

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
    std::filesystem::create_symlink(dir / "target.txt", dir / "link.jsonl");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling.jsonl");
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "sock.jsonl").string();
    if (socketPath.size() < sizeof(addr.sun_path)) {
        std::copy(socketPath.begin(), socketPath.end(), addr.sun_path);
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    }
    EXPECT_EQ(relative(LogDiscovery(dir.path()).discover(), dir.path()),
              (std::vector<std::string>{"folder.jsonl/inner.jsonl", "link.jsonl", "real.jsonl"}));
    ::close(sock);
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
