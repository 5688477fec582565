// Loading the stored events into memory. The app asks for all of them on every refresh, and
// re-reading a million rows each time would cost far more than the refresh itself, so the
// store keeps them after the first read.
#include "UsageIngest/EventLoad.hpp"

#include "Platform/WorkerPool.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <optional>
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

// The events' places in the list, by rowid: the list is oldest first, equal times in storage
// order, which is the order of the time index's (ts, rowid) entries.
class Places {
public:
    static constexpr std::uint32_t nowhere = UINT32_MAX;

    Places(std::int64_t minRowid, std::int64_t maxRowid, std::int64_t count) : min_(minRowid) {
        // Rows numbered densely enough index their places directly; a table left with wide
        // gaps by deletions maps them through a hash table instead.
        if (count > 0 && maxRowid - minRowid < 4 * count + 1024) dense_.assign(static_cast<std::size_t>(maxRowid - minRowid + 1), nowhere);
    }
    // Throws SQLiteError for a rowid outside the ends it was made for: a row another process
    // added after the caller's connection read them, seen by a connection of the load's own.
    void set(std::int64_t rowid, std::uint32_t place) {
        if (dense_.empty()) {
            sparse_.emplace(rowid, place);
            return;
        }
        const auto at = static_cast<std::uint64_t>(rowid - min_);
        if (rowid < min_ || at >= dense_.size()) throw SQLiteError("the stored events changed while they were read", SQLITE_ERROR);
        dense_[at] = place;
    }
    std::uint32_t of(std::int64_t rowid) const {
        if (!dense_.empty()) {
            const auto at = static_cast<std::uint64_t>(rowid - min_);
            return rowid >= min_ && at < dense_.size() ? dense_[at] : nowhere;
        }
        auto it = sparse_.find(rowid);
        return it == sparse_.end() ? nowhere : it->second;
    }

private:
    std::int64_t min_;
    std::vector<std::uint32_t> dense_;
    std::unordered_map<std::int64_t, std::uint32_t> sparse_;
};

// The rowids whose times lie in [from, to) (unbounded where absent), oldest first.
std::vector<std::int64_t> rowidsByTime(SQLiteDB& db, std::optional<double> from, std::optional<double> to) {
    const char* sql = from && to ? "SELECT rowid FROM usage_event WHERE ts>=?1 AND ts<?2 ORDER BY ts,rowid;"
                      : from     ? "SELECT rowid FROM usage_event WHERE ts>=?1 ORDER BY ts,rowid;"
                      : to       ? "SELECT rowid FROM usage_event WHERE ts<?2 ORDER BY ts,rowid;"
                                 : "SELECT rowid FROM usage_event ORDER BY ts,rowid;";
    auto stmt = db.prepare(sql);
    if (from) stmt->bind(1, *from);
    if (to) stmt->bind(2, *to);
    std::vector<std::int64_t> rowids;
    while (stmt->step()) rowids.push_back(sqlite3_column_int64(stmt->stmt(), 0));
    return rowids;
}

// The stored labels by number; a number without a label reads as the empty text.
using Labels = std::vector<InternedText>;

Labels readLabels(SQLiteDB& db) {
    auto stmt = db.prepare("SELECT id,text FROM label;");
    sqlite3_stmt* s = stmt->stmt();
    Labels labels;
    while (stmt->step()) {
        const std::int64_t id = sqlite3_column_int64(s, 0);
        if (id <= 0 || id > INT32_MAX) continue;
        if (static_cast<std::size_t>(id) >= labels.size()) labels.resize(static_cast<std::size_t>(id) + 1);
        labels[static_cast<std::size_t>(id)] = InternedText(textColumn(s, 1));
    }
    return labels;
}

InternedText labelColumn(sqlite3_stmt* stmt, int index, const Labels& labels) {
    const std::int64_t id = sqlite3_column_int64(stmt, index);
    return id > 0 && static_cast<std::uint64_t>(id) < labels.size() ? labels[static_cast<std::size_t>(id)] : InternedText();
}

// Reads the rows with rowids in [first, last] into their places; how many it placed.
std::size_t readRows(SQLiteDB& db, std::int64_t first, std::int64_t last, const Places& places, const Labels& labels,
                     EventSeries::Builder& events) {
    auto stmt = db.prepare("SELECT rowid,ts,session_label,model_label,model_class,input,output,cache_creation,"
                           "cache_read,effort FROM usage_event WHERE rowid BETWEEN ? AND ?;");
    stmt->bind(1, first);
    stmt->bind(2, last);
    sqlite3_stmt* s = stmt->stmt();
    ModelClassMemo classOf;
    std::size_t placed = 0;
    while (stmt->step()) {
        const std::uint32_t place = places.of(sqlite3_column_int64(s, 0));
        if (place == Places::nowhere || place >= events.size()) continue;
        UsageEvent& e = events[place];
        e.ts = Date::since1970(sqlite3_column_double(s, 1));
        e.sessionId = labelColumn(s, 2, labels);
        e.model = labelColumn(s, 3, labels);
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
        ++placed;
    }
    return placed;
}

// Below this many events one thread loads them sooner than several start; past it, up to a
// most, the calling thread among them. The count is told by the span of the row numbers.
constexpr std::int64_t kSpreadLoadRows = 50'000;
constexpr std::size_t kMostLoadThreads = 4;
static_assert(kSpreadLoadRows == 50'000 && kMostLoadThreads == 4, "ARCHITECTURE.md quotes a span of 50,000 row numbers, four threads");

// The ends of both orders, each from its own index (one aggregate per query: two in one query
// scan the whole table).
struct Ends {
    std::optional<double> minTs;
    double maxTs = 0;
    std::int64_t minRowid = 0, maxRowid = 0;
};

Ends endsOf(SQLiteDB& db) {
    auto endOf = [&](const char* sql) -> std::optional<double> {
        auto stmt = db.prepare(sql);
        if (!stmt->step() || stmt->columnIsNull(0)) return std::nullopt;
        return stmt->columnDouble(0);
    };
    auto rowidEnd = [&](const char* sql) -> std::int64_t {
        auto stmt = db.prepare(sql);
        return stmt->step() ? stmt->columnInt64(0) : 0;
    };
    Ends ends;
    ends.minTs = endOf("SELECT MIN(ts) FROM usage_event;");
    ends.maxTs = endOf("SELECT MAX(ts) FROM usage_event;").value_or(0);
    ends.minRowid = rowidEnd("SELECT MIN(rowid) FROM usage_event;");
    ends.maxRowid = rowidEnd("SELECT MAX(rowid) FROM usage_event;");
    return ends;
}

// One load spread `spread` ways over the pool: job 0 reads through `db`, every other job
// through a read-only connection of its own on `path`.
class SpreadLoad {
public:
    SpreadLoad(SQLiteDB& db, const std::string& path, const Ends& ends, const Labels& labels, WorkerPool& pool)
        : db_(db), path_(path), ends_(ends), labels_(labels), pool_(pool) {}

    LoadedEvents operator()(std::size_t spread) {
        LoadedEvents loaded;
        auto byTime = rowidsByTimeSpread(spread);
        loaded.rowids = joined(byTime);
        Places places(ends_.minRowid, ends_.maxRowid, static_cast<std::int64_t>(loaded.rowids.size()));
        for (std::size_t k = 0; k < loaded.rowids.size(); ++k) places.set(loaded.rowids[k], static_cast<std::uint32_t>(k));
        // The parts go only once the places have their memory: freeing a block of megabytes
        // makes glibc take blocks up to its size from the heap from then on, and the places (4 MB
        // for a million events) would stay in the heap after they are freed.
        byTime.clear();
        EventSeries::Builder events(loaded.rowids.size(),
                                    [&](std::size_t n, const std::function<void(std::size_t)>& job) { pool_.run(n, job); });
        readInPlace(spread, std::move(places), events);
        loaded.events = std::move(events).finish();
        return loaded;
    }

private:
    // The order first, from the time index alone: each row then goes straight to its place as
    // the table is read, with no sort and no second copy of the list. Each job reads one span
    // of times, oldest first.
    std::vector<std::vector<std::int64_t>> rowidsByTimeSpread(std::size_t spread) {
        std::vector<std::vector<std::int64_t>> byTime(spread);
        pool_.run(spread, [&](std::size_t j) {
            auto own = connectionFor(j);
            const double start = ends_.minTs.value_or(0), width = (ends_.maxTs - start) / static_cast<double>(spread);
            std::optional<double> from, to;
            if (j > 0) from = start + width * static_cast<double>(j);
            if (j + 1 < spread) to = start + width * static_cast<double>(j + 1);
            byTime[j] = rowidsByTime(own ? *own : db_, from, to);
        });
        return byTime;
    }

    // The spans' rowids in one list, oldest first.
    static std::vector<std::int64_t> joined(const std::vector<std::vector<std::int64_t>>& byTime) {
        std::size_t rows = 0;
        for (const auto& part : byTime) rows += part.size();
        // Room for the rowids later syncs add at the end: a vector filled to its capacity would
        // copy all of them into fresh pages at the first pass that stores a line. Room never
        // used is never touched, so it takes no memory.
        std::vector<std::int64_t> rowids;
        rowids.reserve(rows + rows / 4);
        for (const auto& part : byTime) rowids.insert(rowids.end(), part.begin(), part.end());
        return rowids;
    }

    // Reads the table in storage order, each row straight into its place.
    void readInPlace(std::size_t spread, Places places, EventSeries::Builder& events) {
        std::vector<std::size_t> placed(spread);
        pool_.run(spread, [&](std::size_t j) {
            auto own = connectionFor(j);
            const std::int64_t width = (ends_.maxRowid - ends_.minRowid) / static_cast<std::int64_t>(spread) + 1;
            const std::int64_t from = ends_.minRowid + width * static_cast<std::int64_t>(j);
            const std::int64_t to = j + 1 < spread ? from + width - 1 : ends_.maxRowid;
            placed[j] = readRows(own ? *own : db_, from, to, places, labels_, events);
        });
        std::size_t total = 0;
        for (std::size_t n : placed) total += n;
        if (total != events.size()) throw SQLiteError("the stored events changed while they were read", SQLITE_ERROR);
    }

    // The connection of job `j` when it is not the caller's.
    std::unique_ptr<SQLiteDB> connectionFor(std::size_t j) {
        if (j == 0) return nullptr;
        auto own = std::make_unique<SQLiteDB>(SQLiteDB::ReadOnly{}, path_);
        own->exec("PRAGMA cache_size=-2048;");
        return own;
    }

    SQLiteDB& db_;
    const std::string& path_;
    const Ends& ends_;
    const Labels& labels_;
    WorkerPool& pool_;
};

} // namespace

LoadedEvents loadEvents(SQLiteDB& db, const std::string& path) {
    const Ends ends = endsOf(db);
    // Rowids are handed out one after another, so their span tells the size well enough to
    // choose how to load.
    const std::int64_t count = ends.minTs ? ends.maxRowid - ends.minRowid + 1 : 0;
    // A million rows cost SQLite about half a microsecond each to step and decode, twice over
    // (the order, then the rows): a file database spreads both passes over threads with
    // read-only connections of their own.
    const std::size_t threads = !path.empty() && count >= kSpreadLoadRows ? std::max<std::size_t>(1, workerThreads(kMostLoadThreads)) : 1;
    WorkerPool pool(threads - 1);
    const Labels labels = readLabels(db);
    SpreadLoad load(db, path, ends, labels, pool);
    try {
        return load(threads);
    } catch (const SQLiteError&) {
        // A connection of its own may fail where the caller's does not (descriptors run out,
        // say): one thread on the caller's connection still loads everything.
        if (threads == 1) throw;
        return load(1);
    }
}

} // namespace brimwell
