#include "UsageIngest/LineTailReader.hpp"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brimwell {

namespace {

[[noreturn]] void fail(int error, const std::filesystem::path& path, const char* what) {
    throw std::system_error(error, std::generic_category(), std::string(what) + " " + path.string());
}

// A growable byte buffer that always keeps `LineTailReader::linePadding` spare bytes after
// its capacity.
class Buffer {
public:
    Buffer() = default;
    explicit Buffer(std::size_t capacity) { grow(capacity); }
    char* data() { return data_.get(); }
    std::size_t capacity() const { return capacity_; }
    void grow(std::size_t capacity) {
        auto bigger = std::unique_ptr<char[]>(new char[capacity + LineTailReader::linePadding]);
        if (data_) std::memcpy(bigger.get(), data_.get(), capacity_);
        data_ = std::move(bigger);
        capacity_ = capacity;
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
};

// A buffer grown past this for one long line is not kept for the next read.
constexpr std::size_t kKeptCapacity = 8u << 20;

} // namespace

std::uint64_t LineTailReader::read(const std::function<void(std::string_view)>& handler) const {
    return OpenLog(url).readLines(startOffset, chunkSize, handler);
}

OpenLog::OpenLog(const std::filesystem::path& path) : path_(path) {
    // O_NONBLOCK: a FIFO named like a log must not hang the open.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) fail(errno, path, "cannot open");
    struct stat st {};
    int error = 0;
    if (::fstat(fd_, &st) != 0) error = errno;
    else if (S_ISDIR(st.st_mode)) error = EISDIR;
    else if (!S_ISREG(st.st_mode)) error = EINVAL;
    if (error != 0) {
        ::close(fd_);
        fail(error, path, error == EISDIR || error == EINVAL ? "not a regular file:" : "cannot stat");
    }
}

OpenLog::~OpenLog() { ::close(fd_); }

std::optional<std::uint64_t> OpenLog::fingerprint(std::uint64_t end) const {
    constexpr std::uint64_t window = 4096;
    char bytes[2 * window];
    const std::uint64_t head = std::min(end, window);
    const std::uint64_t tailStart = std::max(head, end > window ? end - window : 0);
    const std::uint64_t tail = end - tailStart;
    auto readAt = [&](char* into, std::uint64_t length, std::uint64_t at) {
        std::uint64_t done = 0;
        while (done < length) {
            ssize_t got = ::pread(fd_, into + done, length - done, static_cast<off_t>(at + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            done += static_cast<std::uint64_t>(got);
        }
        return true;
    };
    if (end > static_cast<std::uint64_t>(INT64_MAX) || !readAt(bytes, head, 0) || !readAt(bytes + head, tail, tailStart))
        return std::nullopt;
    // Stable from build to build, since it is stored: eight bytes a step, multiplied and
    // folded, over the length and the bytes.
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ end;
    auto mix = [&h](std::uint64_t word) {
        h = (h ^ word) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    };
    const std::uint64_t total = head + tail;
    std::uint64_t i = 0;
    for (; i + 8 <= total; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        mix(word);
    }
    std::uint64_t last = total - i;
    for (; i < total; ++i) last = (last << 8) | static_cast<unsigned char>(bytes[i]);
    mix(last);
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

std::uint64_t OpenLog::readLines(std::uint64_t startOffset, std::int64_t chunkSize,
                                 const std::function<void(std::string_view)>& handler) const {
    const int fd = fd_;
    const std::filesystem::path& url = path_;
    if (startOffset > static_cast<std::uint64_t>(INT64_MAX) ||
        ::lseek(fd, static_cast<off_t>(startOffset), SEEK_SET) < 0) {
        fail(errno ? errno : EINVAL, url, "cannot position");
    }

    const std::size_t chunk = chunkSize > 0 ? static_cast<std::size_t>(chunkSize) : 1;
    // One buffer per thread, kept from read to read: a fresh one per log is a fresh mapping
    // to fault in and unmap, which costs more than the read itself once several threads read.
    thread_local Buffer kept;
    if (kept.capacity() < 2 * chunk || kept.capacity() > kKeptCapacity) kept = Buffer(2 * chunk);
    Buffer& buffer = kept;
    std::size_t filled = 0; // bytes in the buffer, all of them after the last consumed newline
    std::uint64_t offset = startOffset;
    for (;;) {
        if (buffer.capacity() - filled < chunk) buffer.grow(std::max(2 * buffer.capacity(), filled + chunk));
        ssize_t got = ::read(fd, buffer.data() + filled, chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(errno, url, "cannot read");
        }
        if (got == 0) break;

        // Only the new bytes can hold a newline: the kept tail had none.
        char* base = buffer.data();
        std::size_t lineStart = 0;
        std::size_t scan = filled;
        filled += static_cast<std::size_t>(got);
        // A reader that looks past a line's end sees defined bytes, not leftovers.
        std::memset(base + filled, 0, LineTailReader::linePadding);
        while (scan < filled) {
            auto nl = static_cast<char*>(std::memchr(base + scan, '\n', filled - scan));
            if (!nl) break;
            std::size_t end = static_cast<std::size_t>(nl - base);
            if (end > lineStart) handler(std::string_view(base + lineStart, end - lineStart));
            offset += end - lineStart + 1;
            lineStart = end + 1;
            scan = lineStart;
        }
        if (lineStart > 0) {
            std::memmove(base, base + lineStart, filled - lineStart);
            filled -= lineStart;
        }
    }
    return offset;
}

} // namespace brimwell
