/*
 * Decides from a plain StoreView what the popover shows: which snapshot (a sample wins over the
 * live one), which body, which cards in what order, and the header chip. It also builds the window
 * cards' texts and badges. A card's shares go from cardReading to paceBadge, with NaN marking an
 * unknown share, which drops the badge. Every function reads only its arguments; nothing is kept
 * between calls.
 */
#include "RavenmoorApp/Logic/PopoverModel.hpp"

#include "Platform/Numeric.hpp"
#include "RavenmoorApp/Logic/PaceRailsModel.hpp"
#include "RavenmoorApp/Logic/TextFormat.hpp"
#include "UsageEngine/TimeText.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

namespace brimwell::PopoverModel {
namespace {

// The first meter of the kind, or null; callers use the pointer mostly as a test for whether that
// window is present.
const WindowState* meter(const UsageSnapshot& snap, WindowKind kind) {
    for (const auto& m : snap.meters)
        if (m.kind == kind) return &m;
    return nullptr;
}

} // namespace

const UsageSnapshot& shown(const StoreView& store) {
    // Without a sample this dereferences snapshot, so the live snapshot must be set whenever no
    // sample is.
    return store.sampleSnapshot ? *store.sampleSnapshot : *store.snapshot;
}

Body body(const StoreView& store) {
    // Sample mode shows cards whatever the readiness. A ready store with no meters is not warming
    // up, so it falls through to the first-run card.
    if (store.sampleSnapshot) return Body::cards;
    if (store.readiness == Readiness::ready && !shown(store).meters.empty()) return Body::cards;
    if (store.readiness == Readiness::warmingUp) return Body::warming;
    return Body::firstRun;
}

std::vector<Card> cards(const UsageSnapshot& snap) {
    std::vector<Card> out;
    if (meter(snap, WindowKind::session5h)) out.push_back(Card::sessionWindow);
    // At most one week card: the mini chart when a series exists, otherwise the weekly window, and
    // neither when both are absent.
    if (snap.weekSeries) {
        out.push_back(Card::weekMini);
    } else if (meter(snap, WindowKind::weeklyAll)) {
        out.push_back(Card::weekWindow);
    }
    if (snap.recommendation) out.push_back(Card::recommendation);
    return out;
}

std::optional<std::string> confidenceChip(const StoreView& store) {
    // No logs means no chip, decided before any snapshot is read.
    if (store.readiness == Readiness::noLogsFound) return std::nullopt;
    const auto binding = shown(store).bindingMeter();
    // A snapshot with no binding meter is not anchored and falls through to the install state.
    if (binding && binding->confidence.anchored) return std::nullopt;
    if (store.installState == StatusLineInstaller::State::installed) return "Estimated";
    return "Connect gauge";
}

WarmingRow warmingRow(bool failed) {
    if (failed) return {"Could not read your usage history", false};
    return {"Reading your usage history\u2026", true};
}

FirstRun firstRun(Readiness readiness) {
    if (readiness == Readiness::noLogsFound) {
        return {"Nothing to measure yet",
                "Brimwell reads the logs Claude Code already writes to ~/.claude/projects. There aren't any on this "
                "computer yet \u2014 start a session and the meter fills in seconds after your first turn."};
    }
    return {"Waiting for your first turn",
            "Claude Code is here, but hasn't billed a token yet. Send it something and Brimwell starts drawing your "
            "week."};
}

std::string timeLeft(Date now, std::optional<Date> resetsAt) {
    if (!resetsAt) return "\u2014";
    const double seconds = *resetsAt - now;
    if (std::isnan(seconds)) return "\u2014";
    // Whole seconds rounded, as every "resets in" duration beside the card rounds them: counted
    // differently, the two read a minute apart for half of each minute's last second.
    const std::int64_t s = std::max<std::int64_t>(platform::roundedInt64(seconds), 0);
    // 190000 s reads "2d 4h": 2 whole days, then 17200 s left, which is 4 whole hours.
    if (s >= 86400) return std::to_string(s / 86400) + "d " + std::to_string((s % 86400) / 3600) + "h";
    if (s >= 3600) {
        char text[32];
        // %02d pads the minutes: 14820 s reads "4h 07m".
        std::snprintf(text, sizeof text, "%dh %02dm", static_cast<int>(s / 3600), static_cast<int>((s % 3600) / 60));
        return text;
    }
    // Under an hour the minutes are truncated: 3599 s reads "59m", and 59 s reads "0m".
    return std::to_string(s / 60) + "m";
}

CardReading cardReading(const UsageSnapshot& snapshot, const WindowState& meter) {
    constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
    // Each share becomes NaN on its own: tokens when the limit is unknown, time when there is no
    // reset.
    return {snapshot.limitKnown(meter) ? meter.used : unknown, meter.resetsAt ? meter.elapsedFraction : unknown};
}

std::optional<Pace::Status> paceBadge(CardReading reading) {
    // Both shares must be known; a NaN in either means no badge rather than a rate read from
    // nothing.
    if (!PaceRailsModel::rateKnown(reading.tokensUsed, reading.timeUsed)) return std::nullopt;
    return Pace::status(reading.tokensUsed, reading.timeUsed);
}

std::string clock(std::optional<Date> date, bool weekly, const platform::TimeZone& zone) {
    if (!date) return "\u2014";
    return weekly ? TextFormat::date(*date, u"EEE h a", zone) : TimeText::clock(*date, zone);
}

Severity weekBadgeSeverity(const WeekSeries& series, WeekCopy::Standing standing) {
    // On the typical-weeks scale the badge is amber for every standing.
    if (series.scale == SeriesScale::typicalWeeks) return Severity::amber;
    switch (standing) {
    case WeekCopy::Standing::over: return Severity::red;
    case WeekCopy::Standing::close: return Severity::amber;
    // Comfortable leaves the switch and ends as green below.
    case WeekCopy::Standing::comfortable: break;
    }
    return Severity::green;
}

bool weekHeadlineInInk(const WeekSeries& series, WeekCopy::Standing standing) {
    // Ink only for a comfortable week on the cap scale; on the typical-weeks scale the headline
    // always takes the tint.
    return series.scale == SeriesScale::capFraction && standing == WeekCopy::Standing::comfortable;
}

std::string updatedText(Date generatedAt, const platform::TimeZone& zone) {
    return "updated " + TextFormat::shortTime(generatedAt, zone);
}

} // namespace brimwell::PopoverModel
