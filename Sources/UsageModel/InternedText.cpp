#include "UsageModel/InternedText.hpp"

#include <array>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <unordered_map>

namespace brimwell {

namespace {

// The table: texts in chunks that never move once made, so a handle reads its text without
// a lock. A handle reaches another thread only through something that orders memory (a lock,
// a queue), which also makes its text visible there. The lookup is split over shards by hash,
// each with its own lock: a first sync looks up every line's session id on every reading
// worker at once, and one lock for all of them kept the workers waiting on each other.
class TextTable {
public:
    static constexpr std::size_t kChunk = 4096;
    static constexpr std::size_t kChunks = 65'536;
    static constexpr std::size_t kShards = 64;

    TextTable() {
        chunks_[0] = std::make_unique<std::string[]>(kChunk);
        shardOf(std::string_view()).byText.emplace(std::string_view(), 0);
        count_ = 1;
    }

    std::uint32_t idOf(std::string_view text) {
        Shard& shard = shardOf(text);
        std::lock_guard lock(shard.mutex);
        if (auto it = shard.byText.find(text); it != shard.byText.end()) return it->second;
        std::lock_guard storing(storeMutex_);
        if (count_ == kChunk * kChunks) throw std::length_error("too many distinct texts");
        const std::size_t id = count_;
        auto& chunk = chunks_[id / kChunk];
        if (!chunk) chunk = std::make_unique<std::string[]>(kChunk);
        std::string& stored = chunk[id % kChunk];
        stored.assign(text);
        shard.byText.emplace(std::string_view(stored), static_cast<std::uint32_t>(id));
        count_ += 1;
        return static_cast<std::uint32_t>(id);
    }

    const std::string& text(std::uint32_t id) const { return chunks_[id / kChunk][id % kChunk]; }

private:
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string_view, std::uint32_t> byText; // views of the stored texts
    };
    Shard& shardOf(std::string_view text) { return shards_[std::hash<std::string_view>{}(text) % kShards]; }

    std::array<Shard, kShards> shards_;
    std::mutex storeMutex_; // new texts: the count and the chunks
    std::size_t count_ = 0;
    std::array<std::unique_ptr<std::string[]>, kChunks> chunks_;
};

TextTable& table() {
    // Never destroyed: handles in static objects may be read during exit.
    static TextTable* t = new TextTable;
    return *t;
}

} // namespace

InternedText::InternedText(std::string_view text) {
    if (text.empty()) return;
    // Events come in runs of one session and one model: most texts were seen a moment ago.
    struct Recent {
        std::string text;
        std::uint32_t id = 0;
    };
    thread_local std::array<Recent, 16> recent;
    Recent& slot = recent[std::hash<std::string_view>{}(text) % recent.size()];
    if (slot.id != 0 && slot.text == text) {
        id_ = slot.id;
        return;
    }
    id_ = table().idOf(text);
    slot.text.assign(text);
    slot.id = id_;
}

const std::string& InternedText::str() const { return table().text(id_); }

std::ostream& operator<<(std::ostream& out, const InternedText& text) { return out << text.str(); }

} // namespace brimwell
