/*
 * Answers questions about a LiveModel's mix and gives its JSON form. Every query first checks
 * isLive, which needs a last turn and a positive weight. The settled answers take the largest
 * entry of a share map and keep it only if its share reaches the threshold. In JSON, enum-keyed
 * maps become flat lists and dates become seconds since 2001.
 */
#include "UsageModel/LiveModel.hpp"

#include "UsageModel/JsonForm.hpp"
#include "UsageModel/ShareMaps.hpp"

namespace brimwell {

namespace {
// A NaN share fails the comparison, so it never settles.
template <RawEnum E>
std::optional<E> atLeast(const std::optional<std::pair<E, double>>& top, double threshold) {
    // With threshold 0.9, a top share of 0.85 gives absent and a top share of 0.92 gives that
    // case.
    if (!top || !(top->second >= threshold)) return std::nullopt;
    return top->first;
}
} // namespace

// A NaN weight fails `> 0`, so it counts as not live.
bool LiveModel::isLive() const { return lastTurn.has_value() && weight > 0; }

bool LiveModel::isWellConditioned() const { return isLive() && turns > 2; }

std::optional<ModelClass> LiveModel::settledClass(double threshold) const {
    if (!isLive()) return std::nullopt;
    const auto top = largestEntry(byClass);
    // `other` names no model to advise on, and the runner-up is no consensus either.
    if (top && top->first == ModelClass::other) return std::nullopt;
    // With {sonnet: 0.95, opus: 0.05} and threshold 0.9, the result is sonnet.
    return atLeast(top, threshold);
}

std::optional<EffortLevel> LiveModel::settledEffort(double threshold) const {
    if (!isLive()) return std::nullopt;
    return atLeast(largestEntry(byEffort), threshold);
}

bool LiveModel::isConcurrent() const { return sessions.size() > 1; }

std::optional<WhatIfSpace> LiveModel::space(const WhatIfSpace& pricedBy) const {
    // The same gate as isWellConditioned: at least three turns.
    if (!isLive() || turns < 3) return std::nullopt;
    WhatIfSpace live;
    live.byFamily = byClass;
    live.familyMultiplier = pricedBy.familyMultiplier;
    live.outputShare = outputShare;
    live.effortMix = byEffort;
    // The level comes from the live mix when any use was effort-tagged. Otherwise it falls back to
    // the current effort of `pricedBy`.
    if (auto top = largestEntry(byEffort))
        live.currentEffort = top->first;
    else
        live.currentEffort = pricedBy.currentEffort;
    live.effortMultiplier = pricedBy.effortMultiplier;
    return live;
}

} // namespace brimwell

namespace brimwell {

using namespace jsonform;

void to_json(json& j, const LiveModel::Session& s) {
    j = {{"id", s.id},
         {"modelClass", enumToJson(s.modelClass)},
         {"lastTurn", dateToJson(s.lastTurn)},
         {"weight", s.weight}};
    putOptional(j, "effort", s.effort);
}

void from_json(const json& j, LiveModel::Session& s) {
    // The braces fill Session in declaration order (id, modelClass, effort, lastTurn, weight), so
    // reordering the struct's members breaks this line.
    s = {field<std::string>(j, "id"), enumFromJson<ModelClass>(j.at("modelClass")),
         optionalField<EffortLevel>(j, "effort"),
         field<Date>(j, "lastTurn"), field<double>(j, "weight")};
}

void to_json(json& j, const LiveModel& m) {
    j = {{"sessions", m.sessions},
         {"byClass", enumMapToJson(m.byClass)},
         {"byEffort", enumMapToJson(m.byEffort)},
         {"outputShare", m.outputShare},
         {"weight", m.weight},
         {"turns", m.turns},
         {"lookback", m.lookback}};
    // This member is left out when absent; from_json reads a missing or null member back as
    // absent.
    putOptional(j, "lastTurn", m.lastTurn);
}

void from_json(const json& j, LiveModel& m) {
    // The braces follow LiveModel's member order, and every member except lastTurn is required.
    m = {field<std::vector<LiveModel::Session>>(j, "sessions"),
         enumMapFromJson<ModelClass, double>(j.at("byClass")),
         enumMapFromJson<EffortLevel, double>(j.at("byEffort")),
         field<double>(j, "outputShare"),
         field<double>(j, "weight"),
         field<std::int64_t>(j, "turns"),
         optionalField<Date>(j, "lastTurn"),
         field<double>(j, "lookback")};
}

} // namespace brimwell
