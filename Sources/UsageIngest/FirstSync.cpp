#include "UsageIngest/FirstSync.hpp"

#include "UsageIngest/CopiesColumn.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace brimwell {

namespace {

// The unique, file and time indexes go while a first sync's rows go in. Row by row they cost
// more than the rest of the insert, and nothing asks them before the next sync or load: the
// sync leaves the events it stored in memory. They are built from the rows by
// finishFirstSync(), or else by the next sync or open, whichever comes first.
constexpr const char* kIndexesGo =
    "DROP INDEX IF EXISTS ux_event_response; DROP INDEX IF EXISTS ix_event_file; DROP INDEX IF EXISTS ix_event_ts;";
constexpr const char* kIndexesBack = "CREATE INDEX IF NOT EXISTS ix_event_ts ON usage_event(ts);\n"
                                     "CREATE INDEX IF NOT EXISTS ix_event_file ON usage_event(file_id);\n"
                                     "CREATE UNIQUE INDEX IF NOT EXISTS ux_event_response ON usage_event(response_key);";

// The page cache of a first sync. Its rows and file index only grow at their ends, so a few
// pages take every write; the sorts that build the other indexes at the end spill to
// temporary files beyond it. A larger cache only raises the app's peak memory.
constexpr const char* kCache = "PRAGMA cache_size=-8192;"; // KiB

// The rows, numbered by their place in time order. Many rows to a statement: each step costs
// about as much as a row it stores.
constexpr const char* kInsert =
    "INSERT INTO usage_event(rowid,ts,session_label,file_id,model_label,model_class,input,output,cache_creation,"
    "cache_read,effort,response_key,copies) VALUES";
constexpr const char* kInsertRow = "(?,?,?,?,?,?,?,?,?,?,?,?,?)";
constexpr int kColumns = 13;
constexpr std::size_t kBatch = 64;

} // namespace

FirstSync::FirstSync(SQLiteDB& db) {
    db.exec(kIndexesGo);
    db.exec(kCache);
    db.exec("PRAGMA wal_autocheckpoint=0;");
}

void FirstSync::buildIndexes(SQLiteDB& db) {
    // A first sync merged every copy of a response into one row, so the keys are unique.
    db.exec(kIndexesBack);
}

void FirstSync::add(const UsageEvent& event, std::optional<std::uint64_t> key, std::int64_t logId) {
    if (logIds_.empty() || logIds_.back() != logId) {
        if (logIds_.size() >= (std::size_t{1} << 30)) throw std::length_error("too many logs for one sync");
        logIds_.push_back(logId);
    }
    const auto logPlace = static_cast<std::uint32_t>(logIds_.size() - 1);
    if (key) {
        if (auto found = byKey_.find(*key, [&](std::uint32_t place) { return keys_[place]; })) {
            // Each log's copies of a response are noted apart and merged when the row is stored.
            UsageEvent& held = events_[*found];
            Row& row = rows_[*found];
            ResponseRow merged{logIds_[row.logPlace], held.ts.secondsSince1970(), countsOf(held), row.notesCopies != 0};
            mergeCopy(merged, LogCopy{logId, event.ts.secondsSince1970(), countsOf(event)}, [&](const LogCopy& c) {
                // Noted by its log's place, 4 bytes rather than 8: a copy noted is this log's or,
                // when another log's, the row's own.
                copies_.push_back({*found, c.logId == logId ? logPlace : row.logPlace, c.ts, c.counts});
            });
            row.notesCopies = merged.notesCopies ? 1 : 0;
            setCounts(held, merged.counts);
            return;
        }
    }
    if (events_.size() >= UINT32_MAX - 1) throw std::length_error("too many events for one sync");
    const auto place = static_cast<std::uint32_t>(events_.size());
    events_.push_back(event);
    rows_.push_back({logPlace, key ? 1u : 0u, 0u});
    keys_.push_back(key.value_or(0));
    if (key) byKey_.insert(place, *key);
}

EventList FirstSync::store(SQLiteDB& db, RowNumbers& numbers,
                                      const std::function<void(const EventList&)>& handOver) {
    byKey_ = KeyIndex();
    {
        const std::vector<Entry> order = timeOrder();
        if (!copies_.empty()) moveCopies(order);
        putInPlace(order);
    }
    auto events = std::make_shared<const EventSeries>(std::move(events_).finish());
    handOver(events);
    insertRows(db, numbers, *events);
    rows_ = {};
    keys_ = {};
    logIds_ = {};
    copies_ = {};
    rowCopies_ = {};
    return events;
}

std::vector<FirstSync::Entry> FirstSync::timeOrder() {
    const std::size_t n = events_.size();
    std::vector<Entry> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = {events_[i].ts.secondsSince1970(), static_cast<std::uint32_t>(i)};
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        const double ta = a.ts, tb = b.ts;
        return ta < tb || (ta == tb && a.place < b.place);
    });
    return order;
}

void FirstSync::moveCopies(const std::vector<Entry>& order) {
    // Each event's copies stay in the order noted.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moves; // (place read, place in time)
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint32_t place = order[i].place;
        if (rows_[place].notesCopies) moves.emplace_back(place, static_cast<std::uint32_t>(i));
    }
    std::sort(moves.begin(), moves.end());
    for (HeldCopy& c : copies_)
        c.place = std::lower_bound(moves.begin(), moves.end(), std::make_pair(c.place, std::uint32_t{0}))->second;
    std::stable_sort(copies_.begin(), copies_.end(), [](const HeldCopy& a, const HeldCopy& b) { return a.place < b.place; });
}

void FirstSync::putInPlace(const std::vector<Entry>& order) {
    // Each cycle of the permutation in place: no second copy of the events.
    const std::size_t n = order.size();
    std::vector<bool> done(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (done[i]) continue;
        done[i] = true;
        std::size_t from = order[i].place;
        if (from == i) continue;
        const UsageEvent event = events_[i];
        const Row row = rows_[i];
        const std::uint64_t key = keys_[i];
        std::size_t at = i;
        while (from != i) {
            events_[at] = events_[from];
            rows_[at] = rows_[from];
            keys_[at] = keys_[from];
            done[from] = true;
            at = from;
            from = order[at].place;
        }
        events_[at] = event;
        rows_[at] = row;
        keys_[at] = key;
    }
}

void FirstSync::insertRows(SQLiteDB& db, RowNumbers& numbers, const EventSeries& events) {
    auto statementFor = [&](std::size_t rows) {
        std::string sql = kInsert;
        for (std::size_t r = 0; r < rows; ++r) {
            if (r > 0) sql += ',';
            sql += kInsertRow;
        }
        sql += ';';
        return db.prepare(sql);
    };
    const std::size_t n = events.size();
    std::unique_ptr<SQLiteStmt> batch, rest;
    std::array<std::string, kBatch> copiesOf; // bound without a copy: kept until the step
    std::size_t nextCopy = 0;
    for (std::size_t first = 0; first < n; first += kBatch) {
        const std::size_t rows = std::min(kBatch, n - first);
        if (rows == kBatch && !batch) batch = statementFor(rows);
        if (rows < kBatch) rest = statementFor(rows);
        SQLiteStmt& insert = rows == kBatch ? *batch : *rest;
        sqlite3_stmt* s = insert.stmt();
        sqlite3_reset(s);
        int rc = SQLITE_OK;
        for (std::size_t r = 0; r < rows; ++r)
            rc |= bindRow(s, static_cast<int>(r) * kColumns + 1, numbers, events[first + r], first + r, nextCopy, copiesOf[r]);
        if (rc != SQLITE_OK) throw SQLiteError(sqlite3_errmsg(db.handle()), SQLITE_ERROR);
        insert.step();
        sqlite3_reset(s);
    }
}

int FirstSync::bindRow(sqlite3_stmt* s, int first, RowNumbers& numbers, const UsageEvent& e, std::size_t place,
                       std::size_t& nextCopy, std::string& copies) {
    const std::int64_t session = numbers.labelId(e.sessionId), model = numbers.labelId(e.model);
    const Row row = rows_[place];
    int rc = sqlite3_bind_int64(s, first, static_cast<sqlite3_int64>(place + 1));
    rc |= bindEvent(s, first + 1, e, session, logIds_[row.logPlace], model,
                    row.keyed ? std::optional<std::uint64_t>(keys_[place]) : std::nullopt);
    copies.clear();
    if (row.notesCopies) {
        rowCopies_.clear();
        for (; nextCopy < copies_.size() && copies_[nextCopy].place == place; ++nextCopy) {
            const HeldCopy& c = copies_[nextCopy];
            noteCopy(rowCopies_, LogCopy{logIds_[c.logPlace], c.ts, c.counts});
        }
        copies = encodeCopies(rowCopies_);
    }
    rc |= copies.empty() ? sqlite3_bind_null(s, first + 12)
                         : sqlite3_bind_blob64(s, first + 12, copies.data(), copies.size(), SQLITE_STATIC);
    return rc;
}

} // namespace brimwell
