#pragma once

#include "RavenmoorApp/Logic/Appearance.hpp"
#include "UsageModel/UsageSnapshot.hpp"

#include <array>
#include <string_view>

namespace brimwell {

// The fixed list of UI screenshots the developer dump writes, and the calm variant of the
// sample week that two of them show. Plain values only; the widgets are built by the dump.
struct Screenshots {
    Screenshots() = delete;

    // What a row shows.
    enum class View {
        now,             // the popover over the sample store "A" (over pace, helper installed)
        models,          // the models tab of A's snapshot, framed 640 x 300 points
        history,         // the history calendar of A's snapshot, cell 13, gap 3, framed 640 x 300
        settings,        // the settings window over A, framed 460 x 560 points
        firstRunNoLogs,  // the popover of a fresh install that found no logs
        firstRunNoUsage, // the popover of a fresh install whose logs hold no usage
        bars,            // five pace bars at half-time, burn rates 0.35 to 1.6
        weekTab,         // the dashboard's week column over A, 900 points wide
        weekTabCalm,     // the same over the calm variant of the sample week
        nowSample,       // the popover of a user without logs looking at the sample week
    };

    struct Row {
        std::string_view file;
        Appearance scheme;
        View view;
    };

    static constexpr std::array<Row, 13> rows{{
        {"now-light.png", Appearance::light, View::now},
        {"now-dark.png", Appearance::dark, View::now},
        {"models-dark.png", Appearance::dark, View::models},
        {"history-dark.png", Appearance::dark, View::history},
        {"settings.png", Appearance::light, View::settings},
        {"now-first-run-no-logs.png", Appearance::dark, View::firstRunNoLogs},
        {"now-first-run-no-usage.png", Appearance::dark, View::firstRunNoUsage},
        {"bars.png", Appearance::dark, View::bars},
        {"week-tab-dark.png", Appearance::dark, View::weekTab},
        {"week-tab-light.png", Appearance::light, View::weekTab},
        {"week-tab-calm-dark.png", Appearance::dark, View::weekTabCalm},
        {"week-tab-calm-light.png", Appearance::light, View::weekTabCalm},
        {"now-sample.png", Appearance::dark, View::nowSample},
    }};

    // The burn rates of the pace bars, in order.
    static constexpr std::array<double, 5> barRatios{0.35, 0.85, 1.0, 1.15, 1.6};

    // How steeply the calm variant's forecast rises, as a share of the original's.
    static constexpr double calmFactor = 0.22;

    // The snapshot with its week's forecasts and cone ends pulled toward usedNow, keeping
    // calmFactor of their distance, and with no breach and no crossing; everything else,
    // the limit, actual use, baseline and sessions included, as it was. A snapshot without
    // a week series comes back unchanged.
    static UsageSnapshot comfortable(UsageSnapshot snapshot);

    // The background grey behind a screenshot: white level 0.12 dark, 0.95 light.
    static constexpr double backgroundWhite(Appearance scheme) { return scheme == Appearance::dark ? 0.12 : 0.95; }
};

} // namespace brimwell
