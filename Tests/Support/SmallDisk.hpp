#pragma once
// A disk with little room, as SQLite and the store's room checks see it. While one exists,
// every database SQLite opens is written through it: what its files grow by comes out of the
// room, a write that needs more fails as on a full disk (SQLITE_FULL), and a shared-memory
// index that cannot grow fails as on a full tmpfs (a disk I/O error); what they shrink by, or
// their deletion, gives room back. platform::diskSpace() reports the same room. The files
// themselves live where they are, on the real disk.

#include "Platform/DiskSpace.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace brimwell::testing {

class SmallDisk {
public:
    explicit SmallDisk(std::uint64_t room, std::filesystem::path mountPoint = "/small-disk")
        : mountPoint_(std::move(mountPoint)) {
        room_ = room;
        lowest_ = room;
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "brimwell-small-disk";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &SmallDisk::open;
        vfs_.xDelete = &SmallDisk::remove;
        sqlite3_vfs_register(&vfs_, 1);
        platform::setDiskSpaceSource([this](const std::filesystem::path&) {
            return std::optional<platform::DiskSpace>(platform::DiskSpace{room_.load(), mountPoint_});
        });
    }
    ~SmallDisk() {
        platform::setDiskSpaceSource({});
        sqlite3_vfs_unregister(&vfs_);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    std::uint64_t room() const { return room_; }
    // The least room there was since the disk was made or the room last set.
    std::uint64_t lowest() const { return lowest_; }
    // Room made or taken by something else than SQLite (the user deletes a file, say).
    void setRoom(std::uint64_t room) {
        room_ = room;
        lowest_ = room;
    }

private:
    struct File {
        sqlite3_file base;
        SmallDisk* disk;
        std::string path;  // the main database's, for its shared-memory file; empty for others
        bool deleteOnClose;
        sqlite3_io_methods methods;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static std::uint64_t sizeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    static std::uint64_t sizeOf(sqlite3_file* real) {
        sqlite3_int64 size = 0;
        return real->pMethods->xFileSize(real, &size) == SQLITE_OK ? static_cast<std::uint64_t>(size) : 0;
    }
    // Takes `bytes` of the room; false, taking nothing, when there are not that many.
    bool take(std::uint64_t bytes) {
        std::uint64_t now = room_;
        do {
            if (now < bytes) return false;
        } while (!room_.compare_exchange_weak(now, now - bytes));
        for (std::uint64_t low = lowest_; now - bytes < low && !lowest_.compare_exchange_weak(low, now - bytes);) {
        }
        return true;
    }
    void giveBack(std::uint64_t bytes) { room_ += bytes; }

    static File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        auto* disk = static_cast<SmallDisk*>(vfs->pAppData);
        File* file = new (f) File{};
        file->disk = disk;
        file->deleteOnClose = (flags & SQLITE_OPEN_DELETEONCLOSE) != 0;
        if (name && (flags & SQLITE_OPEN_MAIN_DB)) file->path = name;
        const int rc = disk->real_->xOpen(disk->real_, name, file->real(), flags, outFlags);
        if (rc != SQLITE_OK || !file->real()->pMethods) {
            file->base.pMethods = nullptr;
            return rc;
        }
        file->methods = *file->real()->pMethods;
        file->methods.xClose = &SmallDisk::close;
        file->methods.xWrite = &SmallDisk::write;
        file->methods.xTruncate = &SmallDisk::truncate;
        file->methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return self(f)->real()->pMethods->xFileSize(self(f)->real(), size);
        };
        // Every other call goes to the real file as it is.
        forward(file->methods);
        if (file->methods.iVersion >= 2) {
            file->methods.xShmMap = &SmallDisk::shmMap;
            file->methods.xShmUnmap = &SmallDisk::shmUnmap;
        }
        file->base.pMethods = &file->methods;
        return SQLITE_OK;
    }

    static void forward(sqlite3_io_methods& m) {
        m.xRead = [](sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
            return self(f)->real()->pMethods->xRead(self(f)->real(), buffer, amount, offset);
        };
        m.xSync = [](sqlite3_file* f, int flags) { return self(f)->real()->pMethods->xSync(self(f)->real(), flags); };
        m.xLock = [](sqlite3_file* f, int lock) { return self(f)->real()->pMethods->xLock(self(f)->real(), lock); };
        m.xUnlock = [](sqlite3_file* f, int lock) { return self(f)->real()->pMethods->xUnlock(self(f)->real(), lock); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return self(f)->real()->pMethods->xCheckReservedLock(self(f)->real(), out);
        };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return self(f)->real()->pMethods->xFileControl(self(f)->real(), op, arg);
        };
        m.xSectorSize = [](sqlite3_file* f) { return self(f)->real()->pMethods->xSectorSize(self(f)->real()); };
        m.xDeviceCharacteristics = [](sqlite3_file* f) {
            return self(f)->real()->pMethods->xDeviceCharacteristics(self(f)->real());
        };
        m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return self(f)->real()->pMethods->xShmLock(self(f)->real(), offset, n, flags);
        };
        m.xShmBarrier = [](sqlite3_file* f) { self(f)->real()->pMethods->xShmBarrier(self(f)->real()); };
        // Pages read through a memory map never grow the file; writes still come through xWrite.
        m.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** pp) {
            return self(f)->real()->pMethods->xFetch(self(f)->real(), offset, amount, pp);
        };
        m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* p) {
            return self(f)->real()->pMethods->xUnfetch(self(f)->real(), offset, p);
        };
    }

    static int close(sqlite3_file* f) {
        File* file = self(f);
        if (file->deleteOnClose) file->disk->giveBack(sizeOf(file->real()));
        const int rc = file->real()->pMethods->xClose(file->real());
        file->~File();
        return rc;
    }

    static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        File* file = self(f);
        const std::uint64_t size = sizeOf(file->real());
        const std::uint64_t end = static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(amount);
        const std::uint64_t growth = end > size ? end - size : 0;
        if (!file->disk->take(growth)) return SQLITE_FULL;
        const int rc = file->real()->pMethods->xWrite(file->real(), data, amount, offset);
        if (rc != SQLITE_OK) file->disk->giveBack(growth);
        return rc;
    }

    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        File* file = self(f);
        const std::uint64_t before = sizeOf(file->real());
        const int rc = file->real()->pMethods->xTruncate(file->real(), size);
        const std::uint64_t after = sizeOf(file->real());
        if (after < before) file->disk->giveBack(before - after);
        else if (after > before) file->disk->take(after - before);
        return rc;
    }

    static int shmMap(sqlite3_file* f, int region, int regionSize, int extend, void volatile** pp) {
        File* file = self(f);
        const std::string shm = file->path + "-shm";
        const std::uint64_t before = sizeOf(shm);
        const std::uint64_t needed = static_cast<std::uint64_t>(region + 1) * static_cast<std::uint64_t>(regionSize);
        if (extend && needed > before && !file->disk->take(needed - before)) return SQLITE_IOERR_SHMSIZE;
        const int rc = file->real()->pMethods->xShmMap(file->real(), region, regionSize, extend, pp);
        if (extend && needed > before) {
            // What was taken and not grown (a map that failed) goes back.
            const std::uint64_t after = sizeOf(shm);
            const std::uint64_t grown = after > before ? after - before : 0;
            file->disk->giveBack(needed - before - std::min(needed - before, grown));
        }
        return rc;
    }

    static int shmUnmap(sqlite3_file* f, int deleteFlag) {
        File* file = self(f);
        const std::uint64_t size = deleteFlag ? sizeOf(file->path + "-shm") : 0;
        const int rc = file->real()->pMethods->xShmUnmap(file->real(), deleteFlag);
        if (deleteFlag && !std::filesystem::exists(file->path + "-shm")) file->disk->giveBack(size);
        return rc;
    }

    static int remove(sqlite3_vfs* vfs, const char* name, int syncDir) {
        auto* disk = static_cast<SmallDisk*>(vfs->pAppData);
        const std::uint64_t size = sizeOf(name);
        const int rc = disk->real_->xDelete(disk->real_, name, syncDir);
        if (rc == SQLITE_OK) disk->giveBack(size);
        return rc;
    }

    std::filesystem::path mountPoint_;
    std::atomic<std::uint64_t> room_{0};
    std::atomic<std::uint64_t> lowest_{0};
    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
};

} // namespace brimwell::testing
