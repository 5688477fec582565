// Reading events and anchors back. The events are kept in memory after the first read: the
// app asks for all of them on every refresh, and re-reading a million rows each time would
// cost far more than the refresh itself.
#include "UsageIngest/IngestStore.hpp"

#include <algorithm>
#include <cmath>
#include <sqlite3.h>

#include <unordered_map>

namespace brimwell {

namespace {

// Stored model names repeat endlessly; classify each distinct one once.
class ModelClassMemo {
public:
    ModelClass operator()(InternedText model) {
        if (model == last_) return lastClass_;
        auto it = known_.find(model);
        if (it == known_.end()) it = known_.emplace(model, modelClassFromRawModel(model.view())).first;
        last_ = model;
        lastClass_ = it->second;
        return lastClass_;
    }

private:
    std::unordered_map<InternedText, ModelClass> known_;
    InternedText last_;
    ModelClass lastClass_ = ModelClass::other;
};

// A text column as a view, without SQLite's lock or a copy; NULL reads as the empty text.
std::string_view textColumn(sqlite3_stmt* stmt, int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
    if (!text) return {};
    return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, index)));
}

// Puts `items` in the order `order` names (order[k] is the index of the item that goes to k),
// following the permutation's cycles so that no second copy of the list exists even for a
// moment. Leaves `order` as the identity.
template <typename T>
void permute(std::vector<T>& items, std::vector<std::uint32_t>& order) {
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        T held = std::move(items[start]);
        std::size_t at = start;
        for (;;) {
            const std::size_t from = order[at];
            order[at] = static_cast<std::uint32_t>(at);
            if (from == start) {
                items[at] = std::move(held);
                break;
            }
            items[at] = std::move(items[from]);
            at = from;
        }
    }
}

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
            const auto count = static_cast<std::size_t>(std::max<std::int64_t>(0, rows->columnInt64(0)));
            read.reserve(count);
            readRowids.reserve(count);
        }
    }
    // A scan of the whole table would fill the page cache sized for syncs, tens of megabytes
    // the app would then carry for nothing: read through a small one.
    db_->exec("PRAGMA cache_size=-2048;");
    struct CacheBack {
        SQLiteDB& db;
        ~CacheBack() {
            try {
                sizePageCache(db);
            } catch (...) {
            }
            sqlite3_db_release_memory(db.handle());
        }
    } cacheBack{*db_};

    ModelClassMemo classOf;
    sqlite3_stmt* s = stmt->stmt();
    bool sorted = true;
    while (stmt->step()) {
        UsageEvent e;
        readRowids.push_back(sqlite3_column_int64(s, 0));
        e.ts = Date::since1970(sqlite3_column_double(s, 1));
        e.sessionId = InternedText(textColumn(s, 2));
        e.model = InternedText(textColumn(s, 3));
        if (!e.model.empty()) {
            e.modelClass = classOf(e.model);
        } else {
            e.modelClass = fromRawValue<ModelClass>(textColumn(s, 4)).value_or(ModelClass::other);
        }
        e.input = sqlite3_column_int64(s, 5);
        e.output = sqlite3_column_int64(s, 6);
        e.cacheCreation = sqlite3_column_int64(s, 7);
        e.cacheRead = sqlite3_column_int64(s, 8);
        if (sqlite3_column_type(s, 9) != SQLITE_NULL) e.effort = fromRawValue<EffortLevel>(textColumn(s, 9));
        if (!read.empty() && e.ts < read.back().ts) sorted = false;
        read.push_back(std::move(e));
    }

    if (!sorted) {
        // Oldest first; equal times in storage order, as ORDER BY ts gives them (rows come in
        // rowid order, so the position breaks ties). Sorted as compact (time, position) pairs.
        std::vector<std::pair<double, std::uint32_t>> keys(read.size());
        for (std::size_t i = 0; i < read.size(); ++i) keys[i] = {read[i].ts.secondsSince1970(), static_cast<std::uint32_t>(i)};
        std::sort(keys.begin(), keys.end());
        std::vector<std::uint32_t> order(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].second;
        keys = {};
        std::vector<std::uint32_t> again = order;
        permute(read, order);
        permute(readRowids, again);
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
