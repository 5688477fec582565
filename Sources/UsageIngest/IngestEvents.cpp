// Reading events and anchors back. The events are kept in memory after the first read: the
// app asks for all of them on every refresh, and re-reading a million rows each time would
// cost far more than the refresh itself.
#include "UsageIngest/IngestStore.hpp"

#include "UsageIngest/LogReadPool.hpp"

#include <algorithm>
#include <cmath>
#include <sqlite3.h>

#include <exception>
#include <functional>
#include <system_error>
#include <thread>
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

} // namespace

namespace {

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
    void set(std::int64_t rowid, std::uint32_t place) {
        if (!dense_.empty()) dense_[static_cast<std::size_t>(rowid - min_)] = place;
        else sparse_.emplace(rowid, place);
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

// A connection of a loading thread: the store's own, or a read-only one on the same file.
class ReadConnection {
public:
    explicit ReadConnection(sqlite3* shared) : db_(shared) {}
    explicit ReadConnection(const std::string& path) {
        const int rc = sqlite3_open_v2(path.c_str(), &owned_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        db_ = owned_;
        if (rc != SQLITE_OK) {
            // A failed open still returns a handle to close; the destructor will not run.
            const SQLiteError error(owned_ ? sqlite3_errmsg(owned_) : "open failed", rc);
            sqlite3_close(owned_);
            throw error;
        }
        sqlite3_busy_timeout(db_, SQLiteDB::busyTimeoutMs);
        sqlite3_exec(db_, "PRAGMA cache_size=-2048;", nullptr, nullptr, nullptr);
    }
    ~ReadConnection() {
        if (owned_) sqlite3_close(owned_);
    }
    ReadConnection(const ReadConnection&) = delete;
    ReadConnection& operator=(const ReadConnection&) = delete;

    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (const int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr); rc != SQLITE_OK) fail(rc);
        return stmt;
    }
    // Steps `stmt`; true for a row. Throws SQLiteError on a failure.
    bool step(sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail(rc);
        return false;
    }
    [[noreturn]] void fail(int rc) {
        const char* message = db_ ? sqlite3_errmsg(db_) : nullptr;
        throw SQLiteError(message ? message : "open failed", rc);
    }

private:
    sqlite3* owned_ = nullptr;
    sqlite3* db_ = nullptr;
};

struct Finalize {
    sqlite3_stmt* stmt;
    ~Finalize() { sqlite3_finalize(stmt); }
};

// The rowids whose times lie in [from, to) (unbounded where absent), oldest first.
std::vector<std::int64_t> rowidsByTime(ReadConnection& conn, std::optional<double> from, std::optional<double> to) {
    const char* sql = from && to ? "SELECT rowid FROM usage_event WHERE ts>=?1 AND ts<?2 ORDER BY ts,rowid;"
                      : from     ? "SELECT rowid FROM usage_event WHERE ts>=?1 ORDER BY ts,rowid;"
                      : to       ? "SELECT rowid FROM usage_event WHERE ts<?2 ORDER BY ts,rowid;"
                                 : "SELECT rowid FROM usage_event ORDER BY ts,rowid;";
    sqlite3_stmt* stmt = conn.prepare(sql);
    Finalize finalize{stmt};
    if (from) sqlite3_bind_double(stmt, 1, *from);
    if (to) sqlite3_bind_double(stmt, 2, *to);
    std::vector<std::int64_t> rowids;
    while (conn.step(stmt)) rowids.push_back(sqlite3_column_int64(stmt, 0));
    return rowids;
}

// The stored labels by number; a number without a label reads as the empty text.
using Labels = std::vector<InternedText>;

Labels readLabels(ReadConnection& conn) {
    sqlite3_stmt* s = conn.prepare("SELECT id,text FROM label;");
    Finalize finalize{s};
    Labels labels;
    while (conn.step(s)) {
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
std::size_t readRows(ReadConnection& conn, std::int64_t first, std::int64_t last, const Places& places,
                     const Labels& labels, EventSeries::Builder& events) {
    sqlite3_stmt* s = conn.prepare("SELECT rowid,ts,session_label,model_label,model_class,input,output,cache_creation,"
                                   "cache_read,effort FROM usage_event WHERE rowid BETWEEN ? AND ?;");
    Finalize finalize{s};
    sqlite3_bind_int64(s, 1, first);
    sqlite3_bind_int64(s, 2, last);
    ModelClassMemo classOf;
    std::size_t placed = 0;
    while (conn.step(s)) {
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

// Runs job(0) .. job(n-1), job(0) on this thread and the rest on threads of their own (on this
// thread too when no more threads can start); rethrows the first failure once all have ended.
void runSpread(std::size_t n, const std::function<void(std::size_t)>& job) {
    std::vector<std::exception_ptr> errors(n);
    auto run = [&](std::size_t j) {
        try {
            job(j);
        } catch (...) {
            errors[j] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::vector<std::size_t> here{0};
    for (std::size_t j = 1; j < n; ++j) {
        try {
            threads.emplace_back(run, j);
        } catch (const std::system_error&) {
            here.push_back(j);
        }
    }
    for (std::size_t j : here) run(j);
    for (auto& t : threads) t.join();
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

// Below this many events one thread loads them sooner than several start.
constexpr std::int64_t kSpreadLoadRows = 50'000;

} // namespace

void IngestStore::ensureEventsLoaded() {
    if (eventsLoaded_) return;
    // The load ends by handing the page cache's memory back, the unique index's pages with it.
    responseIndexWarm_ = false;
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

    // The ends of both orders, each from its own index (one aggregate per query: two in one
    // query scan the whole table).
    auto endOf = [&](const char* sql) -> std::optional<double> {
        auto stmt = db_->prepare(sql);
        if (!stmt->step() || stmt->columnIsNull(0)) return std::nullopt;
        return stmt->columnDouble(0);
    };
    auto rowidEnd = [&](const char* sql) -> std::int64_t {
        auto stmt = db_->prepare(sql);
        return stmt->step() ? stmt->columnInt64(0) : 0;
    };
    const std::optional<double> minTs = endOf("SELECT MIN(ts) FROM usage_event;");
    const double maxTs = endOf("SELECT MAX(ts) FROM usage_event;").value_or(0);
    const std::int64_t minRowid = rowidEnd("SELECT MIN(rowid) FROM usage_event;");
    const std::int64_t maxRowid = rowidEnd("SELECT MAX(rowid) FROM usage_event;");
    // Rowids are handed out one after another, so their span tells the size well enough to
    // choose how to load.
    const std::int64_t count = minTs ? maxRowid - minRowid + 1 : 0;
    // A million rows cost SQLite about half a microsecond each to step and decode, twice over
    // (the order, then the rows): a file database spreads both passes over threads with
    // read-only connections of their own. Nothing writes meanwhile: the store holds its lock.
    const std::size_t threads = !path_.empty() && count >= kSpreadLoadRows ? std::max<std::size_t>(1, workerThreads(4)) : 1;
    std::optional<EventSeries::Builder> events;
    std::vector<std::int64_t> rowids;
    const Labels labels = [&] {
        ReadConnection conn(db_->handle());
        return readLabels(conn);
    }();
    auto load = [&](std::size_t spread) {
        auto connectionFor = [&](std::size_t j) {
            return j == 0 ? std::make_unique<ReadConnection>(db_->handle()) : std::make_unique<ReadConnection>(path_);
        };

        // The order first, from the time index alone: each row then goes straight to its
        // place as the table is read, with no sort and no second copy of the list.
        std::vector<std::vector<std::int64_t>> byTime(spread);
        runSpread(spread, [&](std::size_t j) {
            auto conn = connectionFor(j);
            const double start = minTs.value_or(0), width = (maxTs - start) / static_cast<double>(spread);
            std::optional<double> from, to;
            if (j > 0) from = start + width * static_cast<double>(j);
            if (j + 1 < spread) to = start + width * static_cast<double>(j + 1);
            byTime[j] = rowidsByTime(*conn, from, to);
        });
        rowids.clear();
        std::size_t rows = 0;
        for (const auto& part : byTime) rows += part.size();
        // Room for the rowids later syncs add at the end: a vector filled to its capacity would
        // copy all of them into fresh pages at the first pass that stores a line. Room never
        // used is never touched, so it takes no memory.
        rowids.reserve(rows + rows / 4);
        for (auto& part : byTime) {
            rowids.insert(rowids.end(), part.begin(), part.end());
            part = {};
        }
        Places places(minRowid, maxRowid, static_cast<std::int64_t>(rows));
        for (std::size_t k = 0; k < rowids.size(); ++k) places.set(rowids[k], static_cast<std::uint32_t>(k));

        events.emplace(rowids.size(), spread);
        std::vector<std::size_t> placed(spread);
        runSpread(spread, [&](std::size_t j) {
            auto conn = connectionFor(j);
            const std::int64_t width = (maxRowid - minRowid) / static_cast<std::int64_t>(spread) + 1;
            const std::int64_t from = minRowid + width * static_cast<std::int64_t>(j);
            const std::int64_t to = j + 1 < spread ? from + width - 1 : maxRowid;
            placed[j] = readRows(*conn, from, to, places, labels, *events);
        });
        std::size_t total = 0;
        for (std::size_t n : placed) total += n;
        if (total != events->size())
            throw SQLiteError("the stored events changed while they were read", SQLITE_ERROR);
    };
    try {
        load(threads);
    } catch (const SQLiteError&) {
        // A connection of its own may fail where the store's does not (descriptors run out,
        // say): one thread on the store's connection still loads everything.
        if (threads == 1) throw;
        events.reset();
        rowids = {};
        load(1);
    }
    events_ = std::make_shared<const EventSeries>(std::move(*events).finish());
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
    if (!since) return events.toVector();
    // No time is at or after NaN; the comparison below would let every event through.
    if (std::isnan(since->secondsSince1970())) return {};
    auto first = std::partition_point(events.begin(), events.end(), [&](const UsageEvent& e) { return e.ts < *since; });
    return std::vector<UsageEvent>(first, events.end());
}

std::vector<Anchor> IngestStore::anchors() {
    std::lock_guard lock(mutex_);
    return readAnchors();
}

std::vector<Anchor> IngestStore::readAnchors() {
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
