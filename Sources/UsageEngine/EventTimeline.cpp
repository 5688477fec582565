/*
 * Builds the time-ordered view behind EventTimeline from either a flat span or a chunked
 * EventSeries, then answers range queries by binary search. Both constructors first fill the class
 * multipliers, then set the chunk pointers and the shift and mask that at() uses, and then either
 * trust the input order or call index to build order_. Every lookup by position goes through
 * order_ when it is filled and straight to the input when it is not, so searches and sums see one
 * order.
 */
#include "UsageEngine/EventTimeline.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brimwell {

EventTimeline::EventTimeline(std::span<const UsageEvent> events, const CategoryWeights& weights)
    : weights_(weights) {
    setMultipliers();
    // One chunk as wide as any index.
    chunks_.push_back(events.data());
    // With a shift of digits - 1, every index below 2^63 lands in chunk 0, and the all-ones mask
    // keeps the index whole, so at(i) reads events.data()[i].
    chunkBits_ = std::numeric_limits<std::size_t>::digits - 1;
    chunkMask_ = std::numeric_limits<std::size_t>::max();
    index(events.size());
}

EventTimeline::EventTimeline(const EventSeries& events, const CategoryWeights& weights) : weights_(weights) {
    setMultipliers();
    chunks_.reserve(events.chunks().size());
    for (const auto& chunk : events.chunks()) chunks_.push_back(chunk->data());
    chunkBits_ = EventSeries::chunkBits;
    chunkMask_ = EventSeries::chunkSize - 1;
    // A list known to be in order needs no walk over the whole history on every pass.
    if (events.ascending()) size_ = events.size();
    else index(events.size());
}

void EventTimeline::setMultipliers() {
    static_assert(allCases<ModelClass>().size() == 5);
    for (ModelClass c : allCases<ModelClass>()) multiplier_[caseIndex(c)] = weights_.multiplier(c);
}

void EventTimeline::index(std::size_t count) {
    size_ = count;
    // The first pass only checks. A non-finite ts is skipped without touching `last`, so a NaN
    // between two ordered times leaves sorted true and allFinite false; order_ is then filled but
    // not sorted.
    bool sorted = true;
    bool allFinite = true;
    std::optional<double> last;
    for (std::size_t i = 0; i < count; ++i) {
        double t = at(i).ts.secondsSince1970();
        if (!std::isfinite(t)) {
            allFinite = false;
            continue;
        }
        if (last && t < *last) sorted = false;
        last = t;
    }
    if (sorted && allFinite) return;
    order_.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        if (std::isfinite(at(i).ts.secondsSince1970())) order_.push_back(static_cast<std::uint32_t>(i));
    if (!sorted) {
        // A stable sort keeps events with equal ts in input order, so sums over ties run in input
        // order.
        std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
            return at(a).ts.secondsSince1970() < at(b).ts.secondsSince1970();
        });
    }
    size_ = order_.size();
}

std::optional<Date> EventTimeline::earliest() const {
    if (empty()) return std::nullopt;
    return ts(0);
}

std::size_t EventTimeline::firstAtOrAfter(Date t) const {
    // Without this, !(ts < NaN) holds at every index and the search would return 0 instead of an
    // empty span.
    if (std::isnan(t.secondsSince1970())) return size_;
    return firstWhere([&](std::size_t i) { return !(ts(i) < t); });
}

std::size_t EventTimeline::firstAfter(Date t) const {
    if (std::isnan(t.secondsSince1970())) return size_;
    return firstWhere([&](std::size_t i) { return t < ts(i); });
}

double EventTimeline::sum(std::size_t begin, std::size_t end, EventFilter filter) const {
    double total = 0;
    // The i < size_ bound clamps an end past the last event, so sum(0, SIZE_MAX) covers every
    // event.
    for (std::size_t i = begin; i < end && i < size_; ++i)
        if (filter.passes(modelClass(i))) total += units(i);
    return total;
}

double EventTimeline::sumIn(Date from, Date to, EventFilter filter) const {
    // Both ends use firstAtOrAfter, so an event exactly at `to` is left for the next span, and
    // adjacent spans split at one time share no event.
    return sum(firstAtOrAfter(from), firstAtOrAfter(to), filter);
}

} // namespace brimwell
