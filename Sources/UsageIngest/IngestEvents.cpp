// Reading events and anchors back. The events are kept in memory after the first read: the
// app asks for all of them on every refresh, and re-reading a million rows each time would
// cost far more than the refresh itself.
#include "UsageIngest/IngestStore.hpp"

#include <algorithm>

namespace brimwell {

namespace {

// Stored model names repeat endlessly; classify each distinct one once.
class ModelClassMemo {
public:
    ModelClass operator()(std::string_view model) {
        if (!hasLast_ || model != last_) {
            last_.assign(model);
            lastClass_ = modelClassFromRawModel(model);
            hasLast_ = true;
        }
        return lastClass_;
    }

private:
    bool hasLast_ = false;
    std::string last_;
    ModelClass lastClass_ = ModelClass::other;
};

} // namespace

void IngestStore::ensureEventsLoaded() {
    if (eventsLoaded_) return;
    auto stmt = db_->prepare(
        "SELECT rowid,ts,session_id,model,model_class,input,output,cache_creation,cache_read,effort "
        "FROM usage_event ORDER BY ts,rowid;");
    auto events = std::make_shared<std::vector<UsageEvent>>();
    std::vector<std::int64_t> rowids;
    ModelClassMemo classOf;
    while (stmt->step()) {
        UsageEvent e;
        rowids.push_back(stmt->columnInt64(0));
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
        events->push_back(std::move(e));
    }
    events_ = std::move(events);
    rowids_ = std::move(rowids);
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
