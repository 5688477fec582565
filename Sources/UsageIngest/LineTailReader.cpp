#include "UsageIngest/LineTailReader.hpp"

#include <cerrno>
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

// Closes the descriptor on every way out of read().
struct FileDescriptor {
    int fd;
    ~FileDescriptor() { ::close(fd); }
};

// A growable byte buffer that always keeps `LineTailReader::linePadding` spare bytes after
// its capacity.
class Buffer {
public:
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

} // namespace

std::uint64_t LineTailReader::read(const std::function<void(std::string_view)>& handler) const {
    // O_NONBLOCK: a FIFO named like a log must not hang the open.
    int fd = ::open(url.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail(errno, url, "cannot open");
    FileDescriptor guard{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(errno, url, "cannot stat");
    if (S_ISDIR(st.st_mode)) fail(EISDIR, url, "not a regular file:");
    if (!S_ISREG(st.st_mode)) fail(EINVAL, url, "not a regular file:");
    if (startOffset > static_cast<std::uint64_t>(INT64_MAX) ||
        ::lseek(fd, static_cast<off_t>(startOffset), SEEK_SET) < 0) {
        fail(errno ? errno : EINVAL, url, "cannot position");
    }

    const std::size_t chunk = chunkSize > 0 ? static_cast<std::size_t>(chunkSize) : 1;
    Buffer buffer(2 * chunk);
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
