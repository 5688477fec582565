#pragma once

// Small fixtures shared by the engine tests: named zones, local wall times and events whose
// log units are plain numbers.

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace brimwell::testing {

inline platform::TimeZone zone(const std::string& name) {
    auto z = platform::TimeZone::named(name);
    if (!z) throw std::runtime_error("unknown zone " + name);
    return *z;
}

inline platform::TimeZone newYork() { return zone("America/New_York"); }
inline platform::TimeZone kolkata() { return zone("Asia/Kolkata"); }
inline platform::TimeZone lordHowe() { return zone("Australia/Lord_Howe"); }

// A wall time in a zone (the earlier instant when it repeats).
inline Date at(const platform::TimeZone& z, int y, int mo, int d, int h = 0, int mi = 0, double s = 0) {
    auto date = z.date(y, mo, d, h, mi, s);
    if (!date) throw std::runtime_error("no such local time");
    return *date;
}

// Weights under which an event's log units are its input token count.
inline CategoryWeights unitWeights() { return CategoryWeights{1, 0, 0, 0, {}}; }

inline UsageEvent event(Date ts, std::int64_t units, ModelClass c = ModelClass::sonnet,
                        std::optional<EffortLevel> effort = std::nullopt, std::string session = "s") {
    UsageEvent e;
    e.ts = ts;
    e.sessionId = std::move(session);
    e.model = std::string(rawValue(c));
    e.modelClass = c;
    e.input = units;
    e.effort = effort;
    return e;
}

constexpr double kHour = 3600.0;
constexpr double kDay = 86'400.0;

} // namespace brimwell::testing
