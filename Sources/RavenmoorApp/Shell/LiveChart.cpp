#include "RavenmoorApp/Shell/LiveChart.hpp"

#include "UsageEngine/Aggregator.hpp"
#include "UsageGauge/GaugeReader.hpp"
#include "UsageIngest/IngestStore.hpp"
#include "UsageIngest/LogDiscovery.hpp"
#include "UsageIngest/StoreRoom.hpp"
#include "UsageModel/AppPaths.hpp"
#include "UsageModel/CategoryWeights.hpp"

#include <exception>

namespace brimwell {

LiveChart::Sources LiveChart::Sources::standard() {
    return {AppPaths::database(), std::nullopt, AppPaths::gaugeFile()};
}

std::optional<UsageSnapshot> LiveChart::snapshot(const Sources& sources, const platform::TimeZone& zone,
                                                 const std::function<Date()>& clock, std::ostream& out) {
    EventList events;
    std::vector<Anchor> anchors;
    try {
        IngestStore store(sources.database);
        store.sync(LogDiscovery(sources.logRoot).discover());
        try {
            // As the app does after a first sync: a file left without its indexes would make the
            // next open build them, on a disk that may have no room for them by then.
            store.finishFirstSync();
        } catch (const NoRoomError&) {
            // The rows are stored all the same, and the next sync or open builds the indexes.
        }
        events = store.allEvents();
        anchors = store.anchors();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // The one boundary where a broken database becomes a line for the developer.
        out << "live dump failed: " << error.what() << '\n' << std::flush;
        return std::nullopt;
    }
    const auto gauge = GaugeReader(sources.gaugeFile).read();
    const Aggregator aggregator(CategoryWeights::priors(1e-7), zone);
    return aggregator.snapshot(*events, anchors, gauge, clock(), IngestProgress::idle(), std::nullopt);
}

} // namespace brimwell
