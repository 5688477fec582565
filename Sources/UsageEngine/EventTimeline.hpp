#pragma once

#include "Platform/Date.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/EffortLevel.hpp"
#include "UsageModel/EventSeries.hpp"
#include "UsageModel/ModelClass.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brimwell {

// Whether a sum keeps only Opus-class events (opus and fable).
enum class OpusOnly { no, yes };

// Which events a sum keeps: Opus-class only and/or one model bucket.
struct EventFilter {
    OpusOnly opusOnly = OpusOnly::no;
    std::optional<ModelBucket> bucket;

    bool passes(ModelClass c) const {
        if (opusOnly == OpusOnly::yes && !isOpusClass(c)) return false;
        return !bucket || *bucket == brimwell::bucket(c);
    }
};

// The events of one pass in time order, so that every service finds its span by binary
// search and walks only that span, instead of rescanning the whole history.
//
// Events that come sorted by ts are used in place (the usual case: the store returns them
// oldest first, in shared chunks that the timeline reads where they are) and the timeline
// allocates nothing but a pointer per chunk; otherwise it holds a stable order of indices.
// Events whose ts is not finite name no time and are left out. Nothing per event is copied
// or cached: a pass over a heavy year is dominated by touching fresh memory, so weights are
// applied as spans are walked. The caller's events must outlive the timeline.
// Nothing here throws except allocation.
class EventTimeline {
public:
    EventTimeline(std::span<const UsageEvent> events, const CategoryWeights& weights);
    EventTimeline(const EventSeries& events, const CategoryWeights& weights);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const CategoryWeights& weights() const { return weights_; }

    const UsageEvent& event(std::size_t i) const { return at(order_.empty() ? i : order_[i]); }
    Date ts(std::size_t i) const { return event(i).ts; }
    ModelClass modelClass(std::size_t i) const { return event(i).modelClass; }
    std::optional<EffortLevel> effort(std::size_t i) const { return event(i).effort; }
    // CategoryWeights::effective of the event, in log units (bit for bit: the same products
    // and sums in the same order, with the class multipliers looked up once).
    double units(std::size_t i) const {
        const UsageEvent& e = event(i);
        double sum = weights_.input * static_cast<double>(e.input);
        sum = sum + weights_.output * static_cast<double>(e.output);
        sum = sum + weights_.cacheCreation * static_cast<double>(e.cacheCreation);
        sum = sum + weights_.cacheRead * static_cast<double>(e.cacheRead);
        return sum * multiplier_[caseIndex(e.modelClass) % multiplier_.size()];
    }

    // The earliest ts; absent without events.
    std::optional<Date> earliest() const;

    // Index of the first event with ts >= t (size() when none, or when t is NaN).
    std::size_t firstAtOrAfter(Date t) const;
    // Index of the first event with ts > t (size() when none, or when t is NaN).
    std::size_t firstAfter(Date t) const;

    // Log units of the events [begin, end) of this order that pass the filter, summed in
    // time order (0 for none).
    double sum(std::size_t begin, std::size_t end, EventFilter filter = {}) const;
    // Log units of the events with from <= ts < to that pass the filter.
    double sumIn(Date from, Date to, EventFilter filter = {}) const;

private:
    // The first index whose event satisfies `reached`, which must be false up to some index
    // and true from there on (binary search; size() when it never holds).
    template <typename Predicate>
    std::size_t firstWhere(Predicate reached) const {
        std::size_t lo = 0;
        std::size_t hi = size_;
        while (lo < hi) {
            std::size_t mid = lo + (hi - lo) / 2;
            if (reached(mid)) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    }

    // The event at index i of the input, whose chunks all hold 2^chunkBits_ events but the last.
    const UsageEvent& at(std::size_t i) const { return chunks_[i >> chunkBits_][i & chunkMask_]; }
    void setMultipliers();
    // Finds whether the events are finite and in order, and orders them when they are not.
    void index(std::size_t count);

    std::vector<const UsageEvent*> chunks_;
    unsigned chunkBits_ = 0;
    std::size_t chunkMask_ = 0;
    CategoryWeights weights_;
    std::array<double, 5> multiplier_{}; // per ModelClass, in case order
    std::vector<std::uint32_t> order_; // empty when the events came sorted and finite
    std::size_t size_ = 0;
};

} // namespace brimwell
