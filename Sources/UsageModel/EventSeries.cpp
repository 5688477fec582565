#include "UsageModel/EventSeries.hpp"

#include <algorithm>

namespace brimwell {

EventSeries::Builder::Builder(std::size_t count) : size_(count) {
    chunks_.reserve((count + chunkSize - 1) / chunkSize);
    for (std::size_t at = 0; at < count; at += chunkSize)
        chunks_.push_back(std::make_shared<Chunk>(std::min(chunkSize, count - at)));
}

EventSeries EventSeries::Builder::finish() && {
    EventSeries series;
    series.chunks_.assign(chunks_.begin(), chunks_.end());
    series.size_ = size_;
    chunks_.clear();
    size_ = 0;
    return series;
}

EventSeries::EventSeries(std::span<const UsageEvent> events) { append(events); }

void EventSeries::append(std::span<const UsageEvent> events) {
    std::size_t taken = 0;
    // A last chunk that is not full takes the first events; it may be shared, so it is copied.
    if (!chunks_.empty() && chunks_.back()->size() < chunkSize && !events.empty()) {
        auto last = std::make_shared<Chunk>();
        last->reserve(chunkSize);
        last->assign(chunks_.back()->begin(), chunks_.back()->end());
        taken = std::min(events.size(), chunkSize - last->size());
        last->insert(last->end(), events.begin(), events.begin() + static_cast<std::ptrdiff_t>(taken));
        chunks_.back() = std::move(last);
    }
    while (taken < events.size()) {
        const std::size_t n = std::min(chunkSize, events.size() - taken);
        const auto first = events.begin() + static_cast<std::ptrdiff_t>(taken);
        chunks_.push_back(std::make_shared<const Chunk>(first, first + static_cast<std::ptrdiff_t>(n)));
        taken += n;
    }
    size_ += events.size();
}

std::vector<UsageEvent> EventSeries::toVector() const {
    std::vector<UsageEvent> all;
    all.reserve(size_);
    for (const auto& chunk : chunks_) all.insert(all.end(), chunk->begin(), chunk->end());
    return all;
}

EventSeries EventSeries::replacedFrom(std::size_t from, std::span<const UsageEvent> tail) const {
    from = std::min(from, size_);
    EventSeries next;
    const std::size_t kept = from >> chunkBits;
    next.chunks_.reserve(kept + (from - (kept << chunkBits) + tail.size()) / chunkSize + 1);
    next.chunks_.assign(chunks_.begin(), chunks_.begin() + static_cast<std::ptrdiff_t>(kept));
    next.size_ = kept << chunkBits;
    if (next.size_ < from) {
        const Chunk& partial = *chunks_[kept];
        next.append(std::span<const UsageEvent>(partial.data(), from - next.size_));
    }
    next.append(tail);
    return next;
}

EventSeries EventSeries::withChanged(const std::vector<std::pair<std::size_t, UsageEvent>>& changes) const {
    EventSeries next = *this;
    std::vector<std::shared_ptr<Chunk>> copied(chunks_.size());
    for (const auto& [i, event] : changes) {
        const std::size_t c = i >> chunkBits;
        if (!copied[c]) {
            copied[c] = std::make_shared<Chunk>(*chunks_[c]);
            next.chunks_[c] = copied[c];
        }
        (*copied[c])[i & (chunkSize - 1)] = event;
    }
    return next;
}

bool operator==(const EventSeries& a, const EventSeries& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t c = 0; c < a.chunks_.size(); ++c)
        if (a.chunks_[c] != b.chunks_[c] && *a.chunks_[c] != *b.chunks_[c]) return false;
    return true;
}

} // namespace brimwell
