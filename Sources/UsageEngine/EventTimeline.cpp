#include "UsageEngine/EventTimeline.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell {

EventTimeline::EventTimeline(std::span<const UsageEvent> events, const CategoryWeights& weights)
    : events_(events), weights_(weights), size_(events.size()) {
    static_assert(allCases<ModelClass>().size() == 5);
    for (ModelClass c : allCases<ModelClass>()) multiplier_[caseIndex(c)] = weights.multiplier(c);
    bool sorted = true;
    bool allFinite = true;
    std::optional<double> last;
    for (const UsageEvent& e : events) {
        double t = e.ts.secondsSince1970();
        if (!std::isfinite(t)) {
            allFinite = false;
            continue;
        }
        if (last && t < *last) sorted = false;
        last = t;
    }
    if (sorted && allFinite) return;
    order_.reserve(events.size());
    for (std::size_t i = 0; i < events.size(); ++i)
        if (std::isfinite(events[i].ts.secondsSince1970())) order_.push_back(static_cast<std::uint32_t>(i));
    if (!sorted) {
        std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
            return events[a].ts.secondsSince1970() < events[b].ts.secondsSince1970();
        });
    }
    size_ = order_.size();
    // Every event had a time that is not finite: an empty order must not read as "sorted".
    if (order_.empty()) events_ = {};
}

std::optional<Date> EventTimeline::earliest() const {
    if (empty()) return std::nullopt;
    return ts(0);
}

std::size_t EventTimeline::firstAtOrAfter(Date t) const {
    if (std::isnan(t.secondsSince1970())) return size_;
    return firstWhere([&](std::size_t i) { return !(ts(i) < t); });
}

std::size_t EventTimeline::firstAfter(Date t) const {
    if (std::isnan(t.secondsSince1970())) return size_;
    return firstWhere([&](std::size_t i) { return t < ts(i); });
}

double EventTimeline::sum(std::size_t begin, std::size_t end, EventFilter filter) const {
    double total = 0;
    for (std::size_t i = begin; i < end && i < size_; ++i)
        if (filter.passes(modelClass(i))) total += units(i);
    return total;
}

double EventTimeline::sumIn(Date from, Date to, EventFilter filter) const {
    return sum(firstAtOrAfter(from), firstAtOrAfter(to), filter);
}

} // namespace brimwell
