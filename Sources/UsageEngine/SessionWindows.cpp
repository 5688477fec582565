/*
 * Splits the timeline into fixed 5-hour blocks in one forward pass. The first event opens a block,
 * and any later event at or past the open block's start + span closes it and opens a new block at
 * that event's time. While a block is open, per-class sums build up in arrays indexed by case;
 * they become the block's map only when the block closes.
 */
#include "UsageEngine/SessionWindows.hpp"

#include <array>

namespace brimwell::SessionWindows {

std::vector<SessionBlock> reconstruct(std::span<const UsageEvent> events, const CategoryWeights& weights, Date now) {
    return reconstruct(EventTimeline(events, weights), now);
}

std::vector<SessionBlock> reconstruct(const EventTimeline& events, Date now) {
    std::vector<SessionBlock> blocks;
    if (events.empty()) return blocks;
    // Per-class sums live in an array while a block is open; the map is built once at its close.
    constexpr auto classes = allCases<ModelClass>();
    Date start = events.ts(0);
    double total = 0;
    std::array<double, classes.size()> byClass{};
    std::array<bool, classes.size()> seen{};
    auto close = [&] {
        SessionBlock block;
        block.start = start;
        block.end = start + span;
        block.usedFraction = total;
        for (std::size_t c = 0; c < classes.size(); ++c)
            if (seen[c]) block.byModelClass.emplace(classes[c], byClass[c]);
        block.isCurrent = now >= block.start && now < block.end;
        blocks.push_back(std::move(block));
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        Date ts = events.ts(i);
        // Example: events at 0 h, 4 h and 6 h give the blocks [0 h, 5 h) and [6 h, 11 h). A gap
        // between events is never filled with empty blocks.
        if (ts >= start + span) {
            close();
            start = ts;
            total = 0;
            byClass = {};
            seen = {};
        }
        double units = events.units(i);
        // Taking the index modulo the number of cases keeps it inside the arrays.
        std::size_t c = caseIndex(events.modelClass(i)) % classes.size();
        total += units;
        byClass[c] += units;
        seen[c] = true;
    }
    // The last open block is closed after the loop, so any non-empty timeline yields at least one
    // block.
    close();
    return blocks;
}

} // namespace brimwell::SessionWindows
