/*
 * Builds a repeatable history in three stages that share one Random: planPeriods lays out
 * stretches of work day by day, makeEvents splits the requested event count over them through
 * allocate and fills each stretch with sorted turns of a few sessions, and addLimits reads the
 * finished events to place ceiling anchors and a gauge reading. Every stage draws from the same
 * engine in a fixed order, so adding, removing or reordering a draw anywhere changes every value
 * after it. The stages must run in that order, since makeEvents needs the periods and addLimits
 * needs the events.
 */
#include "common/HistoryGenerator.hpp"

#include "Platform/Numeric.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/ModelClass.hpp"
#include "UsageModel/WindowKind.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>

namespace brimwell::HistoryGenerator {

namespace {

constexpr double kHour = 3600.0;
constexpr double kDay = 86'400.0;
constexpr double kWeek = 604'800.0;
// Five hours in seconds: the length of a session block in addLimits.
constexpr double kSession = 18'000.0;
constexpr double kPi = 3.14159265358979323846;

// Draws from mt19937_64 by hand: its output is fixed by the standard, the library's
// distributions are not, and the history must be the same on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    // The top 53 bits of a draw scaled by 2^-53 fill a double's mantissa exactly, so the result
    // lies in [0, 1) and never reaches 1.
    double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; } // [0, 1)
    double between(double a, double b) { return a + (b - a) * unit(); }
    bool chance(double p) { return unit() < p; }
    // n must be nonzero; the result is the remainder of one 64-bit draw.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
    // Box-Muller, cosine half only: two uniform draws make one standard normal, and the sine
    // partner is thrown away.
    double normal() {
        double u1 = 1.0 - unit(); // (0, 1]: the logarithm stays finite
        double u2 = unit();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
    }
    double logNormal(double median, double sigma) { return median * std::exp(sigma * normal()); }
    // Lognormal around median, clamped to [0, most] before rounding, so a draw of 90,000 with most
    // = 50,000 yields 50,000.
    std::int64_t tokens(double median, double sigma, double most) {
        return platform::roundedInt64(std::clamp(logNormal(median, sigma), 0.0, most));
    }
    // Two draws laid out in the 8-4-4-4-12 hex shape of a version-4 identifier: the third group
    // starts with a literal 4, and the fourth sets bit 0x8000 over 14 random bits.
    std::string sessionId() {
        std::uint64_t a = engine_();
        std::uint64_t b = engine_();
        char text[40];
        std::snprintf(text, sizeof text, "%08llx-%04llx-4%03llx-%04llx-%012llx",
                      static_cast<unsigned long long>(a >> 32), static_cast<unsigned long long>((a >> 16) & 0xffff),
                      static_cast<unsigned long long>(a & 0xfff),
                      static_cast<unsigned long long>(0x8000 | ((b >> 48) & 0x3fff)),
                      static_cast<unsigned long long>(b & 0xffff'ffff'ffffULL));
        return text;
    }

private:
    std::mt19937_64 engine_;
};

// The model names of three stretches of the year, as the logs spell them.
struct ModelEra {
    const char* opus;
    const char* sonnet;
    const char* haiku;
};

constexpr ModelEra kEras[] = {
    {"claude-opus-4-1-20250805", "claude-sonnet-4-20250514", "claude-3-5-haiku-20241022"},
    {"claude-opus-4-5-20251101", "claude-sonnet-4-5-20250929", "claude-haiku-4-5-20251001"},
    {"claude-opus-4-6", "claude-sonnet-4-5-20250929", "claude-haiku-4-5-20251001"},
};

// Progress below 0.3 picks the first era, below 0.65 the second, and the rest the third.
const ModelEra& eraAt(double progress) {
    if (progress < 0.3) return kEras[0];
    if (progress < 0.65) return kEras[1];
    return kEras[2];
}

// Sunday first: Monday to Thursday carry the work, Friday less, the weekend little.
constexpr double kWeekdayLevel[7] = {0.25, 1.0, 1.1, 1.05, 1.0, 0.8, 0.3};

// One stretch of work: several sessions side by side between start and end.
struct Period {
    Date start;
    Date end;
    double weight = 0;
    int parallel = 1;
    double progress = 0; // how far into the history, 0...1
};

struct Session {
    std::string id;
    ModelClass mainClass = ModelClass::sonnet;
    std::optional<EffortLevel> effort;
    double context = 0; // tokens the next turn reads from the cache
};

// Two holiday spans as fractions of the history: for 365 days, about days 7 to 14 and 219 to 233,
// when planPeriods adds no work.
bool onHoliday(double progress) {
    return (progress >= 0.02 && progress < 0.04) || (progress >= 0.6 && progress < 0.64);
}

// Weight grows with hours, intensity and parallelism: 3 hours at intensity 1 with 2 sessions gives
// 3 x 1 x 1.4 = 4.2. All draws happen before the cutoff test, so a dropped stretch still uses up
// its draws; a stretch starting at or after now is dropped, and one running past now is cut at
// now.
void addPeriod(std::vector<Period>& periods, Random& random, Date day, double fromHour, double spread,
               double shortest, double longest, double intensity, double progress, Date now) {
    Period p;
    p.start = day + (fromHour + random.between(0, spread)) * kHour;
    p.end = p.start + random.between(shortest, longest) * kHour;
    p.parallel = 1 + (random.chance(0.5) ? 1 : 0) + (random.chance(0.2) ? 1 : 0);
    p.weight = (p.end - p.start) / kHour * intensity * (0.6 + 0.4 * p.parallel);
    p.progress = progress;
    if (!(p.start < now)) return;
    p.end = std::min(p.end, now);
    periods.push_back(p);
}

std::vector<Period> planPeriods(Random& random, const platform::TimeZone& zone, Date now, double days) {
    // first is local midnight `days` before now, so span is a little over days x 86,400 s, and
    // progress runs from 0 to just under 1.
    Date first = zone.startOfDay(now - days * kDay);
    double span = now - first;
    // One lognormal factor per week plus two spare slots; the week index below is also clamped to
    // the last slot.
    std::vector<double> weekFactor(static_cast<std::size_t>(days / 7) + 2);
    for (double& f : weekFactor) f = random.logNormal(1.0, 0.2);

    std::vector<Period> periods;
    Date day = first;
    // The 4,000-day bound lies above the largest span generate accepts (3,650 days).
    for (std::size_t d = 0; day < now && d < 4'000; ++d) {
        // The next midnight comes through the zone, so days with a clock change last 23 or 25
        // hours; if the zone fails to advance, a flat 86,400 s keeps the loop moving.
        Date next = zone.startOfDay(zone.addingDays(day, 1));
        if (!(next > day)) next = day + kDay;
        double progress = (day - first) / span;
        // Weekday 1 is Sunday and 7 is Saturday, matching kWeekdayLevel's order; the clamp keeps
        // the index in range.
        int weekday = std::clamp(zone.fields(day).weekday, 1, 7);
        auto week = static_cast<std::size_t>(platform::saturatingInt64((day - first) / kWeek));
        // Intensity multiplies the weekday level, the week's factor, a daily lognormal and a ramp
        // from 0.6 at the start to 1.4 at the end, which makes use grow over the history.
        double intensity = kWeekdayLevel[weekday - 1] * weekFactor[std::min(week, weekFactor.size() - 1)] *
                           random.logNormal(1.0, 0.3) * (0.6 + 0.8 * progress);
        bool weekend = weekday == 1 || weekday == 7;
        // Stretches of one day never overlap: morning ends by 13:30, afternoon by 19:30.
        if (!weekend && !onHoliday(progress) && !random.chance(0.04)) {
            if (random.chance(0.85)) addPeriod(periods, random, day, 8, 2, 2, 3.5, intensity, progress, now);
            if (random.chance(0.9)) addPeriod(periods, random, day, 13.5, 1.5, 2.5, 4.5, intensity, progress, now);
            if (random.chance(0.3)) addPeriod(periods, random, day, 20, 1.5, 0.75, 2.5, intensity, progress, now);
        } else if (weekend && !onHoliday(progress) && random.chance(0.45)) {
            // Weekend stretches also stay apart: the first ends by 15:30 and the second starts at
            // 17:00 or later.
            addPeriod(periods, random, day, 10, 3, 1, 2.5, intensity, progress, now);
            if (random.chance(0.5)) addPeriod(periods, random, day, 17, 4, 0.75, 2, intensity, progress, now);
        }
        day = next;
    }
    // The user is at work right now: the last stretch runs up to now.
    if (periods.empty() || periods.back().end < now - 60.0) {
        Period p;
        // It starts no earlier than the last stretch's end, so the added stretch never overlaps
        // it; its weight is just its hours.
        p.start = periods.empty() ? now - 1.5 * kHour : std::max(periods.back().end, now - 1.5 * kHour);
        p.end = now;
        p.parallel = 1;
        p.weight = (p.end - p.start) / kHour;
        p.progress = 1;
        periods.push_back(p);
    }
    return periods;
}

// Each period's share of the events, by weight, summing to exactly `total`.
std::vector<std::size_t> allocate(const std::vector<Period>& periods, std::size_t total) {
    // Largest-remainder split: floor each exact share, then hand out the leftover events one by
    // one in order of largest fraction. Weights 1, 1, 1 with total 10 give exact shares of 3.33,
    // floors of 3, 3, 3, and the one left goes to period 0, since stable_sort keeps ties in index
    // order.
    double sum = 0;
    for (const Period& p : periods) sum += p.weight;
    std::vector<std::size_t> counts(periods.size(), 0);
    std::vector<double> rest(periods.size(), 0);
    std::size_t given = 0;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        double exact = sum > 0 ? static_cast<double>(total) * periods[i].weight / sum : 0;
        counts[i] = static_cast<std::size_t>(std::max<std::int64_t>(platform::saturatingInt64(exact), 0));
        rest[i] = exact - static_cast<double>(counts[i]);
        given += counts[i];
    }
    std::vector<std::size_t> order(periods.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rest[a] > rest[b]; });
    // With every weight zero, all floors are 0 and this loop deals the events round-robin; with no
    // periods it stops at once and the counts are empty.
    for (std::size_t k = 0; given < total && !order.empty(); k = (k + 1) % order.size(), ++given) ++counts[order[k]];
    return counts;
}

// The opus share rises from 0.45 to 0.70 with progress, sonnet takes the rest up to 0.95, and
// haiku the last 5 %.
Session startSession(Random& random, double progress) {
    Session s;
    s.id = random.sessionId();
    double opus = 0.45 + 0.25 * progress;
    double u = random.unit();
    s.mainClass = u < opus ? ModelClass::opus : u < 0.95 ? ModelClass::sonnet : ModelClass::haiku;
    // Older logs name no effort level.
    if (progress >= 0.4 && s.mainClass != ModelClass::haiku) {
        double e = random.unit();
        // Cumulative thresholds give low 5 %, medium 15 %, high 60 %, xhigh 12 % and max 8 %.
        s.effort = e < 0.05   ? EffortLevel::low
                   : e < 0.2  ? EffortLevel::medium
                   : e < 0.8  ? EffortLevel::high
                   : e < 0.92 ? EffortLevel::xhigh
                              : EffortLevel::max;
    }
    // Each session starts with 14,000 to 24,000 tokens of cached context.
    s.context = random.between(14'000, 24'000);
    return s;
}

UsageEvent turn(Random& random, Session& session, Date ts, const ModelEra& era) {
    UsageEvent e;
    e.ts = ts;
    e.sessionId = session.id;
    // About 18 % of turns in non-haiku sessions are subagent calls on the era's haiku model; they
    // leave the session's context untouched.
    bool subagent = session.mainClass != ModelClass::haiku && random.chance(0.18);
    if (subagent) {
        e.model = era.haiku;
        e.input = random.tokens(12, 1.5, 20'000);
        e.output = random.tokens(80, 1.0, 8'000);
        e.cacheCreation = random.tokens(2'500, 0.9, 60'000);
        e.cacheRead = platform::roundedInt64(random.between(0, 30'000));
    } else {
        e.model = session.mainClass == ModelClass::opus     ? era.opus
                  : session.mainClass == ModelClass::sonnet ? era.sonnet
                                                            : era.haiku;
        e.effort = session.effort;
        // Most main turns send a handful of fresh input tokens (median 3, at most 50); 3 % send a
        // block of up to 50,000.
        e.input = random.chance(0.03) ? random.tokens(1'500, 1.0, 50'000) : random.tokens(3, 0.7, 50);
        e.output = random.tokens(150, 1.3, 32'000);
        // Each turn reads the whole context from cache and writes the new part: context 100,000,
        // growth 1,200 and output 150 give cacheRead 100,000, cacheCreation 1,200 and a next
        // context of 101,350. Past 165,000 the context is replaced instead.
        double growth = std::min(random.logNormal(1'200, 1.2), 40'000.0);
        if (session.context > 165'000) {
            // Compaction: a fresh summary becomes the cached context.
            session.context = random.between(25'000, 45'000);
            e.cacheCreation = platform::roundedInt64(session.context);
            e.cacheRead = platform::roundedInt64(random.between(12'000, 16'000));
        } else {
            e.cacheCreation = platform::roundedInt64(growth);
            e.cacheRead = platform::roundedInt64(session.context);
            session.context += growth + static_cast<double>(e.output);
        }
    }
    // The class comes from the model name written into the event rather than from the session, so
    // subagent turns follow their own model.
    e.modelClass = modelClassFromRawModel(e.model);
    return e;
}

std::vector<UsageEvent> makeEvents(Random& random, const std::vector<Period>& periods, std::size_t total) {
    // The counts sum to total, and planPeriods always returns at least one period, so exactly
    // total events come out.
    std::vector<std::size_t> counts = allocate(periods, total);
    std::vector<UsageEvent> events;
    events.reserve(total);
    std::optional<Session> resumable;
    std::vector<double> times;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const Period& p = periods[i];
        const ModelEra& era = eraAt(p.progress);
        std::vector<Session> sessions;
        for (int k = 0; k < p.parallel; ++k) {
            // Only the first slot may resume: with 25 % chance it continues the previous period's
            // first session, with the same id and the context that grew there.
            if (k == 0 && resumable && random.chance(0.25)) sessions.push_back(*resumable);
            else sessions.push_back(startSession(random, p.progress));
        }
        times.assign(counts[i], 0);
        for (double& t : times) {
            // Millisecond timestamps, as the logs write them.
            t = std::floor(random.between(p.start.secondsSince1970(), p.end.secondsSince1970()) * 1000.0) / 1000.0;
        }
        // Sorting makes each period's turns ascending; sessions are picked uniformly per turn, so
        // parallel sessions interleave.
        std::sort(times.begin(), times.end());
        for (double t : times)
            events.push_back(turn(random, sessions[random.below(sessions.size())], Date::since1970(t), era));
        // This copy is taken after the turns, so a resumed session carries its grown context
        // forward.
        resumable = sessions.front();
    }
    // Periods come in order and never overlap, so this is a check more than a sort.
    auto byTime = [](const UsageEvent& a, const UsageEvent& b) { return a.ts < b.ts; };
    if (!std::is_sorted(events.begin(), events.end(), byTime)) std::stable_sort(events.begin(), events.end(), byTime);
    return events;
}

// The element at floor(p x count) of the sorted values; 0 for none.
double quantile(std::vector<double> values, double p) {
    // values is a copy, so sorting leaves the caller's vector alone; p = 0.97 over 100 values
    // picks index 97, and p = 1 is clamped to the last.
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto index = static_cast<std::size_t>(
        std::clamp<std::int64_t>(platform::saturatingInt64(p * static_cast<double>(values.size())), 0,
                                 static_cast<std::int64_t>(values.size()) - 1));
    return values[index];
}

Anchor ceiling(Date ts, WindowKind window, Date resetsAt) {
    // A ceiling notice at ts with level 1.0 for the given window, resetting at resetsAt.
    return Anchor{ts, AnchorSource::syntheticLog, window, AnchorKind::ceiling, 1.0, resetsAt};
}

// The first Thursday 18:00 local time after now.
Date nextWeeklyReset(const platform::TimeZone& zone, Date now) {
    // Scans today and the eight days after it for weekday 5, Thursday when 1 is Sunday; if today
    // is Thursday past 18:00, the one a week later is taken. A day with no local 18:00 is skipped,
    // and if none is found the reset falls a week from now.
    Date today = zone.startOfDay(now);
    for (int k = 0; k <= 8; ++k) {
        platform::LocalFields f = zone.fields(zone.addingDays(today, k));
        if (f.weekday != 5) continue;
        auto reset = zone.date(f.year, f.month, f.day, 18);
        if (reset && *reset > now) return *reset;
    }
    return now + kWeek;
}

struct Block {
    Date start;
    Date last;
    double units = 0;
};

GaugeWindow gaugeWindow(double used, double cap, std::optional<Date> resetsAt) {
    GaugeWindow w;
    // The fraction used / cap goes through wholePercent; a cap of 0 reads as 0.
    w.usedPercentage = static_cast<double>(platform::wholePercent(cap > 0 ? used / cap : 0));
    if (resetsAt) w.resetsAt = resetsAt->secondsSince1970();
    return w;
}

// Ceilings where the user would have hit a cap (the busiest sessions and weeks, with caps
// chosen so), and a gauge reading measured against the same caps.
void addLimits(GeneratedHistory& history) {
    // Units are each event's weighted effective cost, the same measure for blocks, weeks and the
    // gauge.
    const CategoryWeights weights = CategoryWeights::priors(1e-7);
    const Date now = history.now;
    const Date capturedAt = now - 90.0;

    std::vector<Block> blocks;
    std::map<std::int64_t, double> weekUnits;
    std::map<std::int64_t, double> weekOpusUnits;
    std::map<std::int64_t, Date> weekLast;
    std::map<std::int64_t, Date> weekLastOpus;
    double currentWeek = 0;
    double currentWeekOpus = 0;
    for (const UsageEvent& e : history.events) {
        double units = weights.effective(e);
        // Blocks are fixed five-hour windows from their first event, not rolling ones: an event at
        // start + 5 h or later opens a new block.
        if (blocks.empty() || !(e.ts < blocks.back().start + kSession)) blocks.push_back({e.ts, e.ts, 0});
        // The running session counts what the gauge saw: its events before the capture.
        bool running = blocks.back().start + kSession > now;
        if (!running || e.ts < capturedAt) blocks.back().units += units;
        blocks.back().last = e.ts;
        // Week 0 is the week ending at weeklyReset: an event 3 days before the reset falls in week
        // 0, and one 8 days before falls in week 1.
        std::int64_t week = platform::saturatingInt64(std::floor((history.weeklyReset - e.ts) / kWeek));
        weekUnits[week] += units;
        // Events are ascending, so the last write for each week holds its latest event.
        weekLast[week] = e.ts;
        if (isOpusClass(e.modelClass)) {
            weekOpusUnits[week] += units;
            weekLastOpus[week] = e.ts;
        }
        // Only week 0 before the capture feeds the gauge, so it counts what the status line would
        // have seen.
        if (week == 0 && e.ts < capturedAt) {
            currentWeek += units;
            if (isOpusClass(e.modelClass)) currentWeekOpus += units;
        }
    }

    std::vector<double> finished;
    for (const Block& b : blocks)
        if (!(b.start + kSession > now)) finished.push_back(b.units);
    // The 97th percentile of finished blocks becomes the cap, so roughly the busiest 3 % of them
    // reach it, each getting a session ceiling just after its last event.
    double sessionCap = quantile(finished, 0.97);
    for (const Block& b : blocks)
        if (!(b.start + kSession > now) && sessionCap > 0 && b.units >= sessionCap)
            history.anchors.push_back(ceiling(b.last + 0.001, WindowKind::session5h, b.start + kSession));

    // Only completed weeks (index 1 and up) can set a weekly cap; the busiest one's total becomes
    // the cap, and that week gets one ceiling.
    auto busiest = [](const std::map<std::int64_t, double>& totals) {
        std::optional<std::pair<std::int64_t, double>> top;
        for (auto [week, units] : totals)
            if (week >= 1 && (!top || units > top->second)) top = std::pair{week, units};
        return top;
    };
    auto weekEnd = [&](std::int64_t week) { return history.weeklyReset - static_cast<double>(week) * kWeek; };
    double weeklyCap = 0;
    double opusCap = 0;
    if (auto top = busiest(weekUnits)) {
        weeklyCap = top->second;
        history.anchors.push_back(ceiling(weekLast[top->first] + 0.001, WindowKind::weeklyAll, weekEnd(top->first)));
    }
    if (auto top = busiest(weekOpusUnits)) {
        opusCap = top->second;
        history.anchors.push_back(
            ceiling(weekLastOpus[top->first] + 0.001, WindowKind::weeklyOpus, weekEnd(top->first)));
    }
    // Ceilings are appended session ones first, then weekly ones, so this sort restores the
    // ascending ts that GeneratedHistory documents.
    std::stable_sort(history.anchors.begin(), history.anchors.end(),
                     [](const Anchor& a, const Anchor& b) { return a.ts < b.ts; });

    history.gauge.capturedAt = capturedAt.secondsSince1970();
    history.gauge.source = "statusLine";
    // The session window shows only a block still running at now; otherwise it reads 0 used with
    // no reset time.
    bool sessionRunning = !blocks.empty() && blocks.back().start + kSession > now;
    history.gauge.windows[std::string(statusLineKey(WindowKind::session5h))] =
        gaugeWindow(sessionRunning ? blocks.back().units : 0, sessionCap,
                    sessionRunning ? std::optional<Date>(blocks.back().start + kSession) : std::nullopt);
    history.gauge.windows[std::string(statusLineKey(WindowKind::weeklyAll))] =
        gaugeWindow(currentWeek, weeklyCap, history.weeklyReset);
    history.gauge.windows[std::string(statusLineKey(WindowKind::weeklyOpus))] =
        gaugeWindow(currentWeekOpus, opusCap, history.weeklyReset);
}

} // namespace

GeneratedHistory generate(const Options& options) {
    // Options are checked before any draw, so bad input throws without touching Random.
    auto zone = platform::TimeZone::named(options.timeZone);
    if (!zone) throw std::invalid_argument("unknown time zone " + options.timeZone);
    if (!(options.days >= 1 && options.days <= 3'650)) throw std::invalid_argument("history span out of range");

    // Fields follow declaration order: events, anchors and gauge start empty and are filled below.
    GeneratedHistory history{{}, {}, {}, options.now, *zone, nextWeeklyReset(*zone, options.now)};
    Random random(options.seed);
    std::vector<Period> periods = planPeriods(random, *zone, options.now, options.days);
    history.events = makeEvents(random, periods, options.eventCount);
    addLimits(history);
    return history;
}

} // namespace brimwell::HistoryGenerator
