#include "UsageIngest/IncrementalSync.hpp"

#include "UsageIngest/CopiesColumn.hpp"

#include <sqlite3.h>

#include <algorithm>

namespace brimwell {

namespace {

struct StatementSql {
    std::unique_ptr<SQLiteStmt>* statement;
    const char* sql;
};

bool before(const UsageEvent& a, std::int64_t rowidA, const UsageEvent& b, std::int64_t rowidB) {
    if (a.ts < b.ts) return true;
    if (b.ts < a.ts) return false;
    return rowidA < rowidB;
}

// The place of the first event in `events` (their rowids beside them, in the list's order)
// that is not before the row (ts, rowid) in that order (see before()).
std::size_t placeOf(const EventSeries& events, const std::vector<std::int64_t>& rowids, Date ts, std::int64_t rowid) {
    std::size_t lo = 0, hi = events.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const Date at = events[mid].ts;
        if (at < ts || (!(ts < at) && rowids[mid] < rowid)) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

} // namespace

IncrementalSync::IncrementalSync(SQLiteDB& db, RowNumbers& numbers, ListInMemory list)
    : db_(db), numbers_(numbers), noting_(list == ListInMemory::yes) {
    const StatementSql statements[] = {
        {&sql_.eventDeletion, "DELETE FROM usage_event WHERE file_id=?;"},
        {&sql_.eventInsert,
         "INSERT INTO usage_event(ts,session_label,file_id,model_label,model_class,input,output,cache_creation,"
         "cache_read,effort,response_key)\n"
         "VALUES(?,?,?,?,?,?,?,?,?,?,?);"},
        {&sql_.responseLookup,
         "SELECT rowid,file_id,ts,input,output,cache_creation,cache_read,copies FROM usage_event WHERE response_key=?;"},
        {&sql_.responseUpdate,
         "UPDATE usage_event SET file_id=?,ts=?,input=?,output=?,cache_creation=?,cache_read=?,copies=? WHERE rowid=?;"},
        // Rows whose copies may name the log (see logIdBytes).
        {&sql_.copiesLookup,
         "SELECT rowid,file_id,ts,copies FROM usage_event WHERE copies IS NOT NULL AND instr(copies,?)>0;"},
    };
    for (const auto& [statement, sql] : statements) *statement = db_.prepare(sql);
    if (noting_) {
        auto max = db_.prepare("SELECT max(rowid) FROM usage_event;");
        if (max->step()) maxRowidBefore_ = max->columnInt64(0);
    }
}

void IncrementalSync::dropLog(std::int64_t logId) {
    // The responses this log shares with others first: each keeps what the others hold.
    struct Change {
        std::int64_t rowid;
        ResponseRow row;
        std::optional<std::string> column; // the copies column
    };
    std::vector<Change> changes;
    SQLiteStmt& q = *sql_.copiesLookup;
    q.reset();
    const std::string logBytes = logIdBytes(logId);
    bindBlob(q, 1, logBytes);
    while (q.step()) {
        auto copies = decodeCopies(columnBlob(q, 3).value_or(std::string_view()));
        if (!copies) continue;
        Change change{q.columnInt64(0), {q.columnInt64(1), q.columnDouble(2), {}, true}, {}};
        if (!dropCopy(change.row, *copies, logId)) continue;
        if (change.row.notesCopies) change.column = encodeCopies(*copies);
        changes.push_back(std::move(change));
    }
    q.reset();
    for (const Change& c : changes) {
        updateResponse(c.rowid, c.row, c.column);
        rowsWent_ = true;
    }

    sql_.eventDeletion->reset();
    sql_.eventDeletion->bind(1, logId);
    sql_.eventDeletion->step();
    if (db_.changes() > 0) rowsWent_ = true;
    sql_.eventDeletion->reset();
}

void IncrementalSync::add(const UsageEvent& event, std::optional<std::uint64_t> key, std::int64_t logId) {
    if (key) {
        if (auto stored = storedResponse(*key)) return merge(*stored, event, logId);
    }
    sqlite3_stmt* s = sql_.eventInsert->stmt();
    const std::int64_t session = numbers_.labelId(event.sessionId), model = numbers_.labelId(event.model);
    sqlite3_reset(s);
    if (bindEvent(s, 1, event, session, logId, model, key) != SQLITE_OK)
        throw SQLiteError(sqlite3_errmsg(db_.handle()), SQLITE_ERROR);
    const bool stored = sql_.eventInsert->stepWrite();
    sqlite3_reset(s);
    if (!stored || !noting_) return;
    const std::int64_t rowid = db_.lastInsertRowid();
    addedIndex_.emplace(rowid, added_.size());
    added_.emplace_back(rowid, event);
}

std::optional<IncrementalSync::StoredRow> IncrementalSync::storedResponse(std::uint64_t key) {
    SQLiteStmt& q = *sql_.responseLookup;
    q.reset();
    q.bind(1, static_cast<std::int64_t>(key));
    std::optional<StoredRow> stored;
    if (q.step()) {
        stored.emplace();
        stored->rowid = q.columnInt64(0);
        stored->row.logId = q.columnInt64(1);
        stored->row.ts = q.columnDouble(2);
        stored->row.counts = {q.columnInt64(3), q.columnInt64(4), q.columnInt64(5), q.columnInt64(6)};
        if (auto blob = columnBlob(q, 7)) stored->column = std::string(*blob);
        stored->row.notesCopies = stored->column.has_value();
    }
    q.reset();
    return stored;
}

void IncrementalSync::merge(StoredRow& stored, const UsageEvent& copy, std::int64_t logId) {
    ResponseRow& row = stored.row;
    // A row that notes its copies has them in its copies column (a column this store cannot
    // read notes the row's own copy alone).
    std::vector<LogCopy> copies;
    if (stored.column) copies = decodeCopies(*stored.column).value_or(std::vector<LogCopy>{});
    if (stored.column && copies.empty()) copies.push_back({row.logId, row.ts, row.counts});
    const Counts countsBefore = row.counts;
    mergeCopy(row, LogCopy{logId, copy.ts.secondsSince1970(), countsOf(copy)},
              [&](const LogCopy& c) { noteCopy(copies, c); });
    std::optional<std::string> column = stored.column;
    if (row.notesCopies) column = encodeCopies(copies);
    if (row.counts == countsBefore && column == stored.column) return;
    updateResponse(stored.rowid, row, column);

    if (!noting_) return;
    if (stored.rowid > maxRowidBefore_) {
        auto it = addedIndex_.find(stored.rowid);
        if (it != addedIndex_.end()) setCounts(added_[it->second].second, row.counts);
    } else {
        raised_.push_back({stored.rowid, Date::since1970(row.ts), row.counts});
    }
}

void IncrementalSync::updateResponse(std::int64_t rowid, const ResponseRow& row, const std::optional<std::string>& column) {
    SQLiteStmt& u = *sql_.responseUpdate;
    u.reset();
    u.bind(1, row.logId);
    u.bind(2, row.ts);
    for (std::size_t i = 0; i < row.counts.size(); ++i) u.bind(3 + static_cast<int>(i), row.counts[i]);
    bindBlob(u, 7, column);
    u.bind(8, rowid);
    u.step();
    u.reset();
}

EventList IncrementalSync::follow(const EventList& events, std::vector<std::int64_t>& rowids) {
    if (added_.empty() && raised_.empty()) return events;
    // The list is never changed in place: a caller may be reading the one it was given on
    // another thread, and a count of its owners orders no memory, so even a list that seems
    // held by the store alone may still be in a reader's hands. The next list shares every
    // chunk this sync left alone. The rowids are the store's own and change in place.
    EventSeries next = added_.empty() ? *events : withAdded(*events, rowids);
    std::vector<std::pair<std::size_t, UsageEvent>> changes;
    for (const Raised& r : raised_) {
        // A raised row keeps its time, so it is found where it has always been.
        const std::size_t at = placeOf(next, rowids, r.ts, r.rowid);
        if (at < next.size() && rowids[at] == r.rowid) {
            UsageEvent changed = next[at];
            setCounts(changed, r.counts);
            changes.emplace_back(at, changed);
        }
    }
    if (!changes.empty()) next = next.withChanged(changes);
    return std::make_shared<const EventSeries>(std::move(next));
}

EventSeries IncrementalSync::withAdded(const EventSeries& events, std::vector<std::int64_t>& rowids) {
    std::sort(added_.begin(), added_.end(),
              [](const auto& a, const auto& b) { return before(a.second, a.first, b.second, b.first); });
    // Everything before the first new row's place stays where it is; every chunk from there on
    // is copied. New lines are recent, so that is mostly the last one or two; a line with an old
    // time copies every chunk after its place.
    const std::size_t from = placeOf(events, rowids, added_.front().second.ts, added_.front().first);
    std::vector<UsageEvent> tail;
    std::vector<std::int64_t> tailRowids;
    tail.reserve(events.size() - from + added_.size());
    tailRowids.reserve(tail.capacity());
    std::size_t i = from, j = 0;
    while (i < events.size() || j < added_.size()) {
        if (j == added_.size() || (i < events.size() && !before(added_[j].second, added_[j].first, events[i], rowids[i]))) {
            tail.push_back(events[i]);
            tailRowids.push_back(rowids[i]);
            ++i;
        } else {
            tail.push_back(std::move(added_[j].second));
            tailRowids.push_back(added_[j].first);
            ++j;
        }
    }
    EventSeries next = events.replacedFrom(from, tail);
    rowids.resize(from);
    rowids.insert(rowids.end(), tailRowids.begin(), tailRowids.end());
    return next;
}

} // namespace brimwell
