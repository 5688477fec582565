// How good the week-end forecast is: replays every finished week of a generated heavy year
// with each forecast path at the live tuning, next to a plain linear projection of the use so
// far, and prints the median and 90th percentile of the absolute error at several points of
// the week. Measures; asserts nothing.
//
// Run: BacktestReplay [events]   (default 1000000)

#include "common/HistoryGenerator.hpp"

#include "UsageEngine/Backtest.hpp"
#include "UsageEngine/EventTimeline.hpp"
#include "UsageEngine/ForecastTuning.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/WindowKind.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace brimwell;

namespace {

constexpr double kHour = 3600.0;
constexpr double kWeek = 604'800.0;
constexpr double kFloor = 1e-9;
// Weeks need this much history before them for every path to learn from: the weekday
// profile looks back eight weeks.
constexpr double kLearning = 8 * kWeek;

const double kPointHours[] = {12, 24, 48, 72, 96, 120, 144, 156};
constexpr std::size_t kPoints = std::size(kPointHours);

struct Column {
    const char* title;
    std::vector<std::vector<double>> errors = std::vector<std::vector<double>>(kPoints);
    double seconds = 0;
};

std::size_t pointOf(Date start, Date t) {
    for (std::size_t i = 0; i < kPoints; ++i)
        if (t == start + kPointHours[i] * kHour) return i;
    return kPoints;
}

// The fraction of the weekly cap per log unit that the gauge reading implies.
double capScale(const GeneratedHistory& h, const EventTimeline& events) {
    auto window = h.gauge.windows.find(std::string(statusLineKey(WindowKind::weeklyAll)));
    double units = events.sumIn(h.weeklyReset - kWeek, Date::since1970(h.gauge.capturedAt));
    if (window == h.gauge.windows.end() || !window->second.usedPercentage || !(units > kFloor)) return 1;
    return *window->second.usedPercentage / 100 / units;
}

std::string cell(std::vector<double> errors) {
    if (errors.empty()) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%5.1f / %5.1f (%zu)", 100 * Backtest::percentile(errors, 0.5),
                  100 * Backtest::percentile(errors, 0.9), errors.size());
    return text;
}

} // namespace

int main(int argc, char** argv) {
    HistoryGenerator::Options options;
    if (argc > 1) options.eventCount = std::strtoull(argv[1], nullptr, 10);
    GeneratedHistory history = HistoryGenerator::generate(options);
    const CategoryWeights weights = CategoryWeights::priors(1e-7);
    EventTimeline events(history.events, weights);
    double scale = capScale(history, events);

    std::vector<std::pair<Date, Date>> weeks;
    std::size_t idle = 0;
    for (Date end = history.weeklyReset - kWeek; events.earliest() && end - kWeek >= *events.earliest() + kLearning;
         end = end - kWeek) {
        if (events.sumIn(end - kWeek, end) * scale > kFloor) weeks.insert(weeks.begin(), {end - kWeek, end});
        else ++idle; // a week without use has no error to speak of: every forecast is infinitely off
    }

    Column columns[] = {{"single shape"}, {"composite"}, {"bottom-up"}, {"linear"}};
    for (auto [start, end] : weeks) {
        std::vector<Date> samples;
        for (double h : kPointHours) samples.push_back(start + h * kHour);
        for (int path = 0; path < 3; ++path) {
            auto began = std::chrono::steady_clock::now();
            Backtest::Result r = Backtest::evaluate(
                events, history.timeZone, start, end, samples, ForecastTuning::defaultRecencyHalfLife,
                path == 1 ? Backtest::UseComposite::yes : Backtest::UseComposite::no, scale,
                ForecastTuning::defaultIntensityShrinkage,
                path == 2 ? Backtest::UseBottomUp::yes : Backtest::UseBottomUp::no,
                ForecastTuning::defaultRecencyWeight);
            columns[path].seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            for (const auto& trial : r.trials)
                if (std::size_t i = pointOf(start, trial.asOf); i < kPoints)
                    columns[path].errors[i].push_back(trial.absoluteErrorPct);
        }
        // The plain alternative: the use so far stretched over the whole week.
        double actual = scale * events.sumIn(start, end);
        for (std::size_t i = 0; i < kPoints; ++i) {
            Date t = samples[i];
            double predicted = scale * events.sumIn(start, t) * (end - start) / (t - start);
            columns[3].errors[i].push_back(std::abs(predicted - actual) / std::max(actual, kFloor));
        }
    }

    std::printf("Forecast back-test: %zu events, %zu finished weeks replayed", history.events.size(), weeks.size());
    if (idle) std::printf(" (%zu without use left out)", idle);
    std::printf(", time zone %s\n", history.timeZone.name().c_str());
    std::printf("Absolute error of the week-end forecast, %% of the week's real total: median / p90 (trials)\n\n");
    std::printf("%-10s", "into week");
    for (const Column& c : columns) std::printf("  %-22s", c.title);
    std::printf("\n");
    for (std::size_t i = 0; i < kPoints; ++i) {
        std::printf("%-10s", (std::to_string(kPointHours[i] / 24).substr(0, 4) + " d").c_str());
        for (const Column& c : columns) std::printf("  %-22s", cell(c.errors[i]).c_str());
        std::printf("\n");
    }
    std::printf("%-10s", "all");
    for (const Column& c : columns) {
        std::vector<double> all;
        for (const auto& e : c.errors) all.insert(all.end(), e.begin(), e.end());
        std::printf("  %-22s", cell(all).c_str());
    }
    std::printf("\n\nReplay time per path (%zu sample times each):", weeks.size() * kPoints);
    for (int path = 0; path < 3; ++path) std::printf(" %s %.2f s;", columns[path].title, columns[path].seconds);
    std::printf("\n");
    return 0;
}
