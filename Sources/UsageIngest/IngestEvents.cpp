// Reading events and anchors back. The events are kept in memory after the first read: the
// app asks for all of them on every refresh, and re-reading a million rows each time would
// cost far more than the refresh itself.
#include "UsageIngest/IngestStore.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace brimwell {

namespace {

// Stored model names repeat endlessly; classify each distinct one once.
class ModelClassMemo {
public:
    ModelClass operator()(std::string_view model) {
        auto it = known_.find(model);
        if (it == known_.end()) it = known_.emplace(std::string(model), modelClassFromRawModel(model)).first;
        return it->second;
    }

private:
    std::map<std::string, ModelClass, std::less<>> known_;
};

} // namespace

void IngestStore::ensureEventsLoaded() {
    if (eventsLoaded_) return;
    // Read in storage order and sort here: walking the time index instead costs a random
    // table lookup per row, seconds for a million events.
    auto stmt = db_->prepare(
        "SELECT rowid,ts,session_id,model,model_class,input,output,cache_creation,cache_read,effort FROM usage_event;");
    std::vector<UsageEvent> read;
    std::vector<std::int64_t> readRowids;
    {
        auto rows = db_->prepare("SELECT COUNT(*) FROM usage_event;");
        if (rows->step()) {
            read.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, rows->columnInt64(0))));
            readRowids.reserve(read.capacity());
        }
    }
    ModelClassMemo classOf;
    while (stmt->step()) {
        UsageEvent e;
        readRowids.push_back(stmt->columnInt64(0));
        e.ts = Date::since1970(stmt->columnDouble(1));
        e.sessionId = std::string(stmt->columnText(2).value_or(""));
        e.model = std::string(stmt->columnText(3).value_or(""));
        if (!e.model.empty()) {
            e.modelClass = classOf(e.model);
        } else {
            auto stored = stmt->columnText(4);
            e.modelClass = stored ? fromRawValue<ModelClass>(*stored).value_or(ModelClass::other) : ModelClass::other;
        }
        e.input = stmt->columnInt64(5);
        e.output = stmt->columnInt64(6);
        e.cacheCreation = stmt->columnInt64(7);
        e.cacheRead = stmt->columnInt64(8);
        if (auto effort = stmt->columnText(9)) e.effort = fromRawValue<EffortLevel>(*effort);
        read.push_back(std::move(e));
    }

    // Oldest first; equal times in storage order, as ORDER BY ts gives them.
    std::vector<std::size_t> order(read.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (read[a].ts < read[b].ts) return true;
        if (read[b].ts < read[a].ts) return false;
        return readRowids[a] < readRowids[b];
    });
    // Put each event in its place by following the permutation's cycles, so that no second
    // list of a million events exists even for a moment.
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        UsageEvent held = std::move(read[start]);
        const std::int64_t heldRowid = readRowids[start];
        std::size_t at = start;
        for (;;) {
            const std::size_t from = order[at];
            order[at] = at;
            if (from == start) {
                read[at] = std::move(held);
                readRowids[at] = heldRowid;
                break;
            }
            read[at] = std::move(read[from]);
            readRowids[at] = readRowids[from];
            at = from;
        }
    }
    events_ = std::make_shared<std::vector<UsageEvent>>(std::move(read));
    rowids_ = std::move(readRowids);
    eventsLoaded_ = true;
}

IngestStore::EventList IngestStore::allEvents() {
    std::lock_guard lock(mutex_);
    ensureEventsLoaded();
    return events_;
}

std::vector<UsageEvent> IngestStore::events(std::optional<Date> since) {
    std::lock_guard lock(mutex_);
    ensureEventsLoaded();
    const auto& events = *events_;
    if (!since) return events;
    // No time is at or after NaN; the comparison below would let every event through.
    if (std::isnan(since->secondsSince1970())) return {};
    auto first = std::partition_point(events.begin(), events.end(), [&](const UsageEvent& e) { return e.ts < *since; });
    return std::vector<UsageEvent>(first, events.end());
}

std::vector<Anchor> IngestStore::anchors() {
    std::lock_guard lock(mutex_);
    auto stmt = db_->prepare("SELECT ts,source,window,kind,used_fraction,resets_at FROM anchor ORDER BY ts;");
    std::vector<Anchor> anchors;
    while (stmt->step()) {
        auto source = fromRawValue<AnchorSource>(stmt->columnText(1).value_or(""));
        auto window = fromRawValue<WindowKind>(stmt->columnText(2).value_or(""));
        auto kind = fromRawValue<AnchorKind>(stmt->columnText(3).value_or(""));
        if (!source || !window || !kind) continue;
        Anchor a;
        a.ts = Date::since1970(stmt->columnDouble(0));
        a.source = *source;
        a.window = *window;
        a.kind = *kind;
        if (!stmt->columnIsNull(4)) a.usedFraction = stmt->columnDouble(4);
        if (!stmt->columnIsNull(5)) a.resetsAt = Date::since1970(stmt->columnDouble(5));
        anchors.push_back(a);
    }
    return anchors;
}

IngestStore::Span IngestStore::eventSpan() {
    std::lock_guard lock(mutex_);
    ensureEventsLoaded();
    const auto& events = *events_;
    if (events.empty()) return {};
    return {static_cast<std::int64_t>(events.size()), events.front().ts, events.back().ts};
}

} // namespace brimwell
