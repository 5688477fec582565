/*
 * Each scene starts from capWeek with its own landing and overrides only what differs. Fields left
 * alone keep capWeek's values: the window, the now at hour 84, the median norm and the intensity.
 * The scenes come back in the order over, track, under, nogauge, matching the names ChartScenarios
 * uses.
 */
#pragma once

#include <string>
#include <vector>

#include "ChartFixtures.hpp"

namespace brimwell::testing {

// Four weeks shaped like the chart pictures' scenarios: over the cap with a run-out, on
// track, well under with a typical history, and without a gauge (typical-weeks scale).
struct ChartScene {
    std::string name;
    WeekSeries series;
};

inline std::vector<ChartScene> chartScenes() {
    std::vector<ChartScene> scenes;

    // Landing at 1.3 puts the run-out crossing at hour 140. Its last session, hours 82–87, spans
    // now and is marked current.
    auto over = capWeek(1.3);
    over.crossing = at(140);
    over.sessions = {bar(2, 7, 0.8, {{ModelClass::sonnet, 1}}), bar(30, 35, 0.9, {{ModelClass::fable, 1}}),
                     bar(60, 65, 1.0, {{ModelClass::opus, 0.7}, {ModelClass::sonnet, 0.3}}),
                     bar(82, 87, 0.5, {{ModelClass::opus, 1}}, SessionCapBasis::liveGauge, true)};
    over.whatIf = WhatIfSpace{};
    over.whatIf->byFamily = {{ModelClass::opus, 0.7}, {ModelClass::sonnet, 0.3}};
    over.whatIf->familyMultiplier = {{ModelClass::opus, 5}, {ModelClass::sonnet, 1}, {ModelClass::haiku, 0.3}};
    over.whatIf->outputShare = 0.4;
    scenes.push_back({"over", over});

    auto track = capWeek(0.85);
    // Track copies over's what-if space, so both offer the same per-family shares and multipliers.
    track.whatIf = over.whatIf;
    scenes.push_back({"track", track});

    auto under = capWeek(0.4);
    // Under rewrites the used amount, the history and the whole cone to 0.25 → 0.4 with edges
    // 0.3–0.5. Its sessions use haiku alone.
    under.usedNow = 0.25;
    under.actual = {{at(0), 0}, {at(84), 0.25}};
    under.forecastLikely = {{at(84), 0.25}, {at(168), 0.4}};
    under.forecastHigh = {{at(84), 0.25}, {at(168), 0.5}};
    under.forecastLow = {{at(84), 0.25}, {at(168), 0.3}};
    under.sessions = {bar(10, 15, 0.3, {{ModelClass::haiku, 1}})};
    scenes.push_back({"under", under});

    auto nogauge = capWeek(1.2);
    nogauge.scale = SeriesScale::typicalWeeks;
    // Without a gauge there is no cap line or crossing, the boundary is flagged as estimated, and
    // the session is uncalibrated.
    nogauge.limitLevel.reset();
    nogauge.boundaryEstimated = true;
    nogauge.crossing.reset();
    nogauge.sessions = {bar(10, 15, 0.3, {{ModelClass::fable, 1}}, SessionCapBasis::uncalibrated)};
    scenes.push_back({"nogauge", nogauge});
    return scenes;
}

} // namespace brimwell::testing
