/*
 * Checks that reads and write-opens accept only regular files. Pipes, folders, sockets and links
 * to a pipe or a device are refused with the not-a-regular-file error, without blocking or
 * touching the entry, while a missing path or a dangling link counts as absent. Reads are capped
 * by size, and a write-open of a regular file acts like a plain open. Each case builds its entry
 * in a fresh scratch folder.
 */
#include "Platform/FileAccess.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace brimwell::platform {
namespace {

namespace fs = std::filesystem;

// Ends the test program if a call waits: a blocked open() would otherwise hang the suite
// instead of failing it.
class HangGuard {
public:
    // SIGALRM's default action ends the process, so ten seconds blocked in an open fails the run;
    // the destructor cancels the alarm before a later test can be hit by it.
    HangGuard() { ::alarm(10); }
    ~HangGuard() { ::alarm(0); }
};

// One kind of entry placed at a path.
struct Entry {
    const char* name;
    std::function<void(const fs::path&)> make;
};

void makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs a terminating NUL: the address is zeroed and copy stops one byte short, so
    // the last byte stays zero. Binding creates the socket's file, which outlives the closed
    // descriptor.
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

std::vector<Entry> entriesThatAreNotRegularFiles() {
    return {
        {"named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"socket", makeSocket},
        {"link to a named pipe",
         [](const fs::path& p) {
             // The link's relative target resolves from the link's own folder, so opening
             // state.json reaches the pipe beside it.
             ASSERT_EQ(::mkfifo((p.string() + ".target").c_str(), 0600), 0);
             fs::create_symlink(p.filename().string() + ".target", p);
         }},
        {"character device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
    };
}

TEST(FileAccess, AnythingButARegularFileIsRefusedWithoutWaiting) {
    HangGuard guard;
    for (const auto& entry : entriesThatAreNotRegularFiles()) {
        testing::ScratchFolder scratch;
        const fs::path path = scratch / "state.json";
        entry.make(path);

        // A refused entry gives no bytes and is not reported as missing, so callers can tell it
        // from an absent file.
        const FileRead read = readRegularFile(path);
        EXPECT_FALSE(read.bytes) << entry.name;
        EXPECT_EQ(read.error, notRegularFile()) << entry.name;
        EXPECT_FALSE(read.missing()) << entry.name;

        std::error_code error;
        const int fd = openRegularForWriting(path, O_WRONLY | O_CREAT | O_TRUNC, 0600, error);
        EXPECT_EQ(fd, -1) << entry.name;
        EXPECT_EQ(error, notRegularFile()) << entry.name;
        EXPECT_EQ(whyNotRegularOrAbsent(path), notRegularFile()) << entry.name;
    }
}

TEST(FileAccess, APipeWithAReaderAtTheOtherEndIsStillRefusedForWriting) {
    HangGuard guard;
    testing::ScratchFolder scratch;
    const fs::path path = scratch / "state.json";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // The non-blocking reader returns at once. With it present, a write-open of the pipe would not
    // wait, so the refusal must come from the entry's type.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::error_code error;
    EXPECT_EQ(openRegularForWriting(path, O_WRONLY | O_TRUNC, 0600, error), -1);
    EXPECT_EQ(error, notRegularFile());
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0); // nothing was written into it
    ::close(reader);
}

TEST(FileAccess, RegularFilesAreReadWholeUpToTheCap) {
    testing::ScratchFolder scratch;
    struct Case {
        std::string content;
        std::size_t cap;
        bool read;
    };
    // The cap is inclusive: 7 bytes under a cap of 7 are read, 8 bytes are refused with
    // fileTooLarge, and the same holds at 200,000. An empty file reads as an empty string.
    for (const auto& c : {Case{"", 8, true}, Case{"{\"a\":1}", 7, true}, Case{"{\"a\": 1}", 7, false},
                          Case{std::string(200'000, 'x'), 200'000, true},
                          Case{std::string(200'001, 'x'), 200'000, false}}) {
        const fs::path path = scratch / "file.json";
        testing::writeFile(path, c.content);
        const FileRead read = readRegularFile(path, c.cap);
        ASSERT_EQ(read.bytes.has_value(), c.read) << c.content.size() << " bytes, cap " << c.cap;
        if (c.read) {
            EXPECT_EQ(*read.bytes, c.content);
            EXPECT_FALSE(read.error);
        } else {
            EXPECT_EQ(read.error, fileTooLarge());
        }
    }
    EXPECT_EQ(fileTooLarge().message(), "file too large");
    EXPECT_EQ(notRegularFile().message(), "not a regular file");
}

TEST(FileAccess, MissingFilesAndDanglingLinksReadAsMissing) {
    testing::ScratchFolder scratch;
    EXPECT_TRUE(readRegularFile(scratch / "none.json").missing());
    fs::create_symlink("gone.json", scratch / "dangling.json");
    EXPECT_TRUE(readRegularFile(scratch / "dangling.json").missing());
    EXPECT_FALSE(whyNotRegularOrAbsent(scratch / "none.json"));
    EXPECT_FALSE(whyNotRegularOrAbsent(scratch / "dangling.json"));
}

TEST(FileAccess, WritingARegularFileTruncatesItAndTheDescriptorBlocksAsUsual) {
    testing::ScratchFolder scratch;
    const fs::path path = scratch / "file.json";
    testing::writeFile(path, "old content");
    std::error_code error;
    const int fd = openRegularForWriting(path, O_WRONLY | O_TRUNC, 0600, error);
    ASSERT_GE(fd, 0) << error.message();
    // The returned descriptor must not carry O_NONBLOCK, so writes through it block as plain ones
    // do.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_EQ(testing::readFile(path), "new");

    // O_EXCL on a name not yet there goes through the same call and creates a regular file.
    const int created = openRegularForWriting(scratch / "new.json", O_WRONLY | O_CREAT | O_EXCL, 0600, error);
    EXPECT_GE(created, 0);
    ::close(created);
    EXPECT_FALSE(whyNotRegularOrAbsent(scratch / "new.json"));
}

} // namespace
} // namespace brimwell::platform
