// The dashboard after a refresh pass over a heavy user's year of a million events: how long
// the window takes to open and paint its This Week tab, to paint its History tab, and to
// repaint the chart for one pointer move. The snapshot is computed once, outside the timing,
// as the app has it ready before the window draws.

#include "common/HistoryGenerator.hpp"

#include "RavenmoorApp/Widgets/DashboardView.hpp"
#include "RavenmoorApp/Widgets/DashboardPieces.hpp"
#include "RavenmoorApp/Widgets/WeekChartView.hpp"
#include "UsageEngine/Aggregator.hpp"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace brimwell;

namespace {

const QSize windowSize(720, 620);

const UsageSnapshot& yearSnapshot() {
    static const UsageSnapshot snapshot = [] {
        const auto h = HistoryGenerator::generate({});
        const Aggregator aggregator(CategoryWeights::priors(1e-7), h.timeZone);
        return aggregator.snapshot(h.events, h.anchors, h.gauge, h.now, IngestProgress::idle(), std::nullopt);
    }();
    return snapshot;
}

void paint(QWidget& w, QImage& image) {
    image.fill(Qt::transparent);
    w.render(&image);
}

// A new window with the snapshot, laid out and painted once with the This Week tab showing.
void openAndPaintWeekTab(benchmark::State& state) {
    const auto& snapshot = yearSnapshot();
    QImage image(windowSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        DashboardView view;
        view.setSnapshot(snapshot, false);
        view.resize(windowSize);
        view.layout()->activate();
        paint(view, image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["sessions"] = static_cast<double>(snapshot.weekSeries ? snapshot.weekSeries->sessions.size() : 0);
}

// Switching to the History tab of an open window and painting it.
void paintHistoryTab(benchmark::State& state) {
    const auto& snapshot = yearSnapshot();
    QImage image(windowSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<DashboardView>();
        view->setSnapshot(snapshot, false);
        view->resize(windowSize);
        view->layout()->activate();
        state.ResumeTiming();
        view->tabs()->setCurrentIndex(2);
        paint(*view, image);
        benchmark::DoNotOptimize(image.bits());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["days"] = static_cast<double>(snapshot.calendar.size());
}

// A new snapshot (the next refresh pass) reaching an open window: every tab updated in place.
void updateOpenWindow(benchmark::State& state) {
    const auto& snapshot = yearSnapshot();
    DashboardView view;
    view.setSnapshot(snapshot, false);
    view.resize(windowSize);
    QImage image(windowSize, QImage::Format_ARGB32_Premultiplied);
    paint(view, image);
    auto next = snapshot;
    bool flip = false;
    for (auto _ : state) {
        next.generatedAt = snapshot.generatedAt + (flip ? 30 : 0);
        if (next.weekSeries) next.weekSeries->usedNow = snapshot.weekSeries->usedNow + (flip ? 1e-4 : 0);
        flip = !flip;
        view.setSnapshot(next, false);
        paint(view, image);
        benchmark::DoNotOptimize(image.bits());
    }
}

// One pointer move over the chart of an open window: the hover target, the chart's repaint
// (its cached base with the marker on top) and the tooltip card's.
void hoverRepaint(benchmark::State& state) {
    const auto& snapshot = yearSnapshot();
    DashboardView view;
    view.setSnapshot(snapshot, false);
    view.resize(windowSize);
    view.layout()->activate();
    QImage whole(windowSize, QImage::Format_ARGB32_Premultiplied);
    paint(view, whole);
    WeekChartView* chart = view.weekBody()->chart();
    QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
    paint(*chart, image);
    const auto f = WeekChart::frame(snapshot.weekSeries.value_or(WeekSeries{}), chart->width(), chart->height());
    QImage card(QSize(240, 200), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        const double x = f.top.x + (f.top.width - 1) * ((step * 37) % 100) / 100.0;
        const double y = step % 2 ? f.top.midY() : f.bottom.midY();
        ++step;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), chart->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
        paint(*chart, image);
        // The card fades in on the event loop, which does not run here: paint its content as
        // its paint event does.
        if (const auto target = chart->hoverTarget()) {
            const auto content = ChartTooltip::content(*target, chart->model().series, chart->model().zone);
            card.fill(Qt::transparent);
            QPainter p(&card);
            paintChartTooltip(p, QRectF(QPointF(8, 8), chartTooltipSize(content)), content, Appearance::dark);
        }
        benchmark::DoNotOptimize(image.bits());
    }
}

} // namespace

BENCHMARK(openAndPaintWeekTab)->Unit(benchmark::kMillisecond);
BENCHMARK(paintHistoryTab)->Unit(benchmark::kMillisecond);
BENCHMARK(updateOpenWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(hoverRepaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Offscreen unless a platform was asked for: the numbers are the painting's, not a server's.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    yearSnapshot();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
