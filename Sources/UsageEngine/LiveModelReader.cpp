/*
 * Summarizes the turns of a recent look-back window, with the cutoff excluded and now included. It
 * gives their shares by model class and by effort level, the output share, and the class and
 * effort of each session's latest turn. Both read overloads feed one Reader each event with its
 * weight and then call result. The flat list is weighted by CategoryWeights::effective and the
 * timeline by its units.
 */
#include "UsageEngine/LiveModelReader.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

namespace brimwell::LiveModelReader {

namespace {

struct Acc {
    ModelClass modelClass = ModelClass::other;
    std::optional<EffortLevel> effort;
    // Minus infinity makes a session's first turn always pass the >= tests below.
    Date lastTurn = Date::since1970(-std::numeric_limits<double>::infinity());
    Date lastTagged = Date::since1970(-std::numeric_limits<double>::infinity());
    double weight = 0;
};

// Accumulates the turns of the look-back, in the order they are given.
class Reader {
public:
    Reader(const CategoryWeights& weights, Date now, TimeInterval lookback)
        : weights_(weights), now_(now), cutoff_(now - lookback), lookback_(lookback) {}

    void add(const UsageEvent& event, double w) {
        // Only turns in (now - lookback, now] count; the rest are ignored, so the flat overload
        // accepts any order.
        if (!(event.ts > cutoff_ && event.ts <= now_)) return;
        ++turns_;
        byClass_[event.modelClass] += w;
        total_ += w;
        // Output units times the class multiplier, so outputShare is the output part of the total
        // weight.
        outputSum_ += weights_.output * static_cast<double>(event.output) * weights_.multiplier(event.modelClass);
        if (event.effort) {
            byEffort_[*event.effort] += w;
            taggedTotal_ += w;
        }
        // operator[] creates an empty session on its first turn.
        auto& acc = sessions_[event.sessionId];
        acc.weight += w;
        // Both tests accept equal times, so of two turns at one time the later given decides.
        if (event.ts >= acc.lastTurn) {
            acc.lastTurn = event.ts;
            acc.modelClass = event.modelClass;
        }
        if (event.effort && event.ts >= acc.lastTagged) {
            acc.lastTagged = event.ts;
            acc.effort = event.effort;
        }
        if (!lastTurn_ || event.ts > *lastTurn_) lastTurn_ = event.ts;
    }

    LiveModel result() const {
        LiveModel model;
        model.turns = turns_;
        model.lookback = lookback_;
        // With no positive weight, only turns and lookback are filled; sessions and shares stay
        // empty even when turns were counted.
        if (!(total_ > 0)) return model;
        for (const auto& [id, acc] : sessions_)
            model.sessions.push_back({id, acc.modelClass, acc.effort, acc.lastTurn, acc.weight});
        // Newest session first; equal last turns fall back to id order, so the result does not
        // depend on hash order.
        std::sort(model.sessions.begin(), model.sessions.end(),
                  [](const LiveModel::Session& a, const LiveModel::Session& b) {
                      if (a.lastTurn != b.lastTurn) return a.lastTurn > b.lastTurn;
                      return a.id < b.id;
                  });
        for (const auto& [cls, sum] : byClass_) model.byClass[cls] = sum / total_;
        // Effort shares divide by the weight of tagged turns only, so untagged turns do not dilute
        // them.
        if (taggedTotal_ > 0)
            for (const auto& [level, sum] : byEffort_) model.byEffort[level] = sum / taggedTotal_;
        model.outputShare = outputSum_ / total_;
        model.weight = total_;
        model.lastTurn = lastTurn_;
        return model;
    }

private:
    const CategoryWeights& weights_;
    Date now_, cutoff_;
    TimeInterval lookback_;
    std::unordered_map<std::string, Acc> sessions_;
    std::map<ModelClass, double> byClass_;
    std::map<EffortLevel, double> byEffort_;
    double total_ = 0, taggedTotal_ = 0, outputSum_ = 0;
    std::int64_t turns_ = 0;
    std::optional<Date> lastTurn_;
};

} // namespace

LiveModel read(const std::vector<UsageEvent>& events, const CategoryWeights& weights, Date now, TimeInterval lookback) {
    Reader reader(weights, now, lookback);
    for (const auto& event : events) reader.add(event, weights.effective(event));
    return reader.result();
}

LiveModel read(const EventTimeline& events, Date now, TimeInterval lookback) {
    Reader reader(events.weights(), now, lookback);
    // firstAfter on both ends leaves out a turn exactly at the cutoff and keeps one exactly at
    // now, the same bounds add() tests.
    for (std::size_t i = events.firstAfter(now - lookback), end = events.firstAfter(now); i < end; ++i)
        reader.add(events.event(i), events.units(i));
    return reader.result();
}

} // namespace brimwell::LiveModelReader
