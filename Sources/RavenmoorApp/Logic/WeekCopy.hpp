#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/TimeZone.hpp"
#include "UsageModel/WeekSeries.hpp"

namespace brimwell::WeekCopy {

// Every sentence, badge, tile and reset line the app shows about the weekly window, as
// plain texts: the dashboard lays out `content`, the popover's week card `compact`. Pure:
// the same series and zone give the same texts; nothing is kept between calls.

// Where the week's likely landing stands against the weekly limit.
enum class Standing { comfortable, close, over };

// One stat tile of the dashboard; a tile with a standing is coloured by it.
struct Stat {
    std::string value;
    std::string unit; // may be empty
    std::string label;
    std::optional<Standing> standing;

    bool operator==(const Stat&) const = default;
};

struct Content {
    std::string headline;
    std::string body;
    std::vector<Stat> stats; // four on the typical-weeks scale, six on the cap scale

    bool operator==(const Content&) const = default;
};

struct CompactStat {
    std::string value;
    std::string label;

    bool operator==(const CompactStat&) const = default;
};

struct Compact {
    std::string headline;
    std::string badge;
    std::string resetLine;
    std::vector<CompactStat> stats; // always two
    Standing standing = Standing::comfortable;

    bool operator==(const Compact&) const = default;
};

// The one palette colour a week is drawn in, named here so the logic stays free of Qt.
enum class Tint { warn, crit, cyan };

// The standing of the likely landing against limitLevel (or, without one, against 1 as a
// plain value): over above 1.05x, close from 0.95x to 1.05x, else comfortable (NaN too).
// A capped week whose use has already reached the limit is over, whatever its landing.
Standing standing(const WeekSeries& series);

// The dashboard's headline, paragraph and stat tiles; dates read on `zone`'s wall clock
// in the user's locale. Never throws.
Content content(const WeekSeries& series, const platform::TimeZone& zone);

// The popover week card's headline, badge, reset line, two stats and standing; dates read
// on `zone`'s wall clock in the user's locale. Never throws.
Compact compact(const WeekSeries& series, const platform::TimeZone& zone);

// The week's colour: warn on the typical-weeks scale, else crit / warn / cyan by standing.
Tint tint(const WeekSeries& series);

// Whether the week has reached its cap: calibrated, and its use at or above limitLevel. No
// forecast or change can keep it inside any more.
bool reachedLimit(const WeekSeries& series);

// Whether the week's reset is known: without one the engine ends the window at `now`, and
// the week has no time left, no reset time and no share of it elapsed.
bool resetKnown(const WeekSeries& series);

// Whether the week's run-out moment (`crossing`) is at or before its `now`: it has passed,
// and the texts that name it speak of it in the past tense.
bool ranOut(const WeekSeries& series);

// Share of the window elapsed at `now`, unclamped; the window counts at least one second.
double elapsedFraction(const WeekSeries& series);

} // namespace brimwell::WeekCopy
