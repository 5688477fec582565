/*
 * Exercises LineTailReader, which reads a file from a byte offset and passes each complete
 * newline-terminated line to a callback, then returns the offset to resume from. The tests check
 * that a trailing partial line is held back until it is finished. They also check that results
 * match across chunk sizes, that each line has readable padding past its end, and that entries
 * which are not regular files throw std::system_error.
 */
#include "UsageIngest/LineTailReader.hpp"

#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <system_error>
#include <vector>

namespace brimwell {
namespace {

using testing::ScratchFolder;
using testing::writeFile;

struct ReadResult {
    std::vector<std::string> lines;
    std::uint64_t offset;
};

// The default chunk of 262144 bytes is 256 KiB. The returned offset is stored so that a later call
// can resume from it.
ReadResult readFrom(const std::filesystem::path& file, std::uint64_t start, std::int64_t chunk = 262'144) {
    ReadResult result;
    LineTailReader reader{file, start, chunk};
    result.offset = reader.read([&](std::string_view line) { result.lines.emplace_back(line); });
    return result;
}

TEST(LineTailReader, HandsOverCompleteLinesOnly) {
    ScratchFolder dir;
    struct Case {
        std::string content;
        std::uint64_t start;
        std::vector<std::string> lines;
        std::uint64_t offset;
    };
    const std::string big(600'000, 'x');
    // Worked cases: for "{\"a\":1}\n{\"par" the offset stops at 8, just past the only newline.
    // Blank lines yield nothing but still advance the offset to 3. A start beyond the end (10)
    // comes back unchanged. Only \n splits lines, so \r stays in them. The 600000-byte line is
    // larger than the default chunk and must be assembled across reads.
    const Case cases[] = {
        {"a\nb\n", 0, {"a", "b"}, 4},
        {"a\nb\n", 4, {}, 4},
        {"a\nb\n", 2, {"b"}, 4},
        {"{\"a\":1}\n{\"par", 0, {"{\"a\":1}"}, 8},
        {"\n\n\n", 0, {}, 3},
        {"abc", 0, {}, 0},
        {"abc\n", 10, {}, 10},
        {"x\r\ny\r\n", 0, {"x\r", "y\r"}, 6},
        {big + "\n", 0, {big}, 600'001},
    };
    for (const auto& c : cases) {
        writeFile(dir / "log.jsonl", c.content);
        // Small chunks assemble lines across reads.
        for (std::int64_t chunk : {262'144L, c.content.size() > 1000 ? 4096L : 3L}) {
            auto result = readFrom(dir / "log.jsonl", c.start, chunk);
            EXPECT_EQ(result.lines, c.lines) << c.content.substr(0, 20) << " chunk " << chunk;
            EXPECT_EQ(result.offset, c.offset) << c.content.substr(0, 20) << " chunk " << chunk;
        }
    }
}

TEST(LineTailReader, PartialLineIsReadWholeOnceCompleted) {
    ScratchFolder dir;
    writeFile(dir / "log.jsonl", "{\"a\":1}\n{\"par");
    auto first = readFrom(dir / "log.jsonl", 0);
    testing::appendFile(dir / "log.jsonl", "t\":2}\n");
    // The read resumes at 8. The file is now 13 + 6 = 19 bytes, and the finished line is handed
    // over whole.
    auto second = readFrom(dir / "log.jsonl", first.offset);
    EXPECT_EQ(second.lines, std::vector<std::string>{"{\"part\":2}"});
    EXPECT_EQ(second.offset, 19u);
}

TEST(LineTailReader, LinesArePaddedForInPlaceParsing) {
    ScratchFolder dir;
    writeFile(dir / "log.jsonl", "ab\ncd\n");
    // A chunk of 1 means every line is built from single-byte reads.
    LineTailReader reader{dir / "log.jsonl", 0, 1};
    reader.read([](std::string_view line) {
        // Reading the padding must be safe (under sanitizers this would trip).
        volatile char sink = 0;
        // Each of the linePadding bytes after the line's end is read through a volatile sink, so
        // the read cannot be optimized away.
        for (std::size_t i = 0; i < LineTailReader::linePadding; ++i) sink = sink ^ line.data()[line.size() + i];
        (void)sink;
    });
}

TEST(LineTailReader, FailsOnEntriesThatAreNoRegularFile) {
    ScratchFolder dir;
    std::filesystem::create_directory(dir / "dir.jsonl");
    // The FIFO has no writer, so the reader must fail on it rather than block waiting for one.
    ASSERT_EQ(::mkfifo((dir / "fifo.jsonl").c_str(), 0600), 0);
    for (const char* name : {"missing.jsonl", "dir.jsonl", "fifo.jsonl"}) {
        // The FIFO has no writer: a blocking open would hang here.
        EXPECT_THROW(readFrom(dir / name, 0), std::system_error) << name;
    }
}

} // namespace
} // namespace brimwell
