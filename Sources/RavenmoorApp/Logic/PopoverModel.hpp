#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "RavenmoorApp/Logic/Pace.hpp"
#include "RavenmoorApp/Logic/WeekCopy.hpp"
#include "UsageGauge/StatusLineInstaller.hpp"
#include "UsageModel/UsageSnapshot.hpp"

namespace brimwell {

// How far the store has got with the user's logs; mirrors the store's readiness so the
// popover's choices can be decided and tested without Qt.
enum class Readiness { warmingUp, noLogsFound, noUsageYet, ready };

namespace PopoverModel {

// What the popover shows between its header and footer.
enum class Body { cards, warming, firstRun };

// The cards of the readings, top to bottom.
enum class Card { sessionWindow, weekMini, weekWindow, recommendation };

// The part of the store the popover reads, as plain values.
struct StoreView {
    const UsageSnapshot* snapshot = nullptr;       // live, never null when used
    const UsageSnapshot* sampleSnapshot = nullptr; // null outside sample mode
    Readiness readiness = Readiness::warmingUp;
    StatusLineInstaller::State installState = StatusLineInstaller::State::notInstalled;
};

// The snapshot on screen: the sample while one is set, else the live one.
const UsageSnapshot& shown(const StoreView& store);

// Cards in sample mode, or when ready with meters; the warming row while warming up;
// the first-run card otherwise.
Body body(const StoreView& store);

// The readings' cards in order: the session window, the week (the mini chart when there
// is a series, else the weekly window), the recommendation; a weekly Opus window never.
std::vector<Card> cards(const UsageSnapshot& shown);

// The header's chip outside sample mode: none without logs or with an anchored binding
// meter, "Estimated" with the helper installed, else "Connect gauge".
std::optional<std::string> confidenceChip(const StoreView& store);

// The warming row: its text and whether its ring turns. While the first pass runs,
// "Reading your usage history…" beside a turning ring; once a failure has stopped it (the
// footer shows the error), "Could not read your usage history" and no ring, since nothing is
// read until the next attempt and nothing should move, or wake the app, meanwhile.
struct WarmingRow {
    std::string text;
    bool turning = false;

    bool operator==(const WarmingRow&) const = default;
};
WarmingRow warmingRow(bool failed);

// The first-run card's title and body for a readiness.
struct FirstRun {
    std::string title;
    std::string body;

    bool operator==(const FirstRun&) const = default;
};
FirstRun firstRun(Readiness readiness);

// The window card's time left from `now` (the snapshot's moment) until `resetsAt`: "2d 5h",
// "4h 07m", "59m"; whole seconds rounded half away from zero as the "resets in" durations
// round them, minutes and hours truncated; the past as 0m; "—" without a reset.
std::string timeLeft(Date now, std::optional<Date> resetsAt);

// What a window card reads of its meter, NaN standing for unknown: the share of the cap
// spent, unknown unless the snapshot knows the window's limit (the raw log measure is a share
// of nothing, and the tray shows a dash for it), and the share of the window's time elapsed,
// unknown when its reset is not known (the window's span is not known then either).
struct CardReading {
    double tokensUsed = 0;
    double timeUsed = 0;
};
CardReading cardReading(const UsageSnapshot& snapshot, const WindowState& meter);

// The window card's pace badge; absent when either share is unknown.
std::optional<Pace::Status> paceBadge(CardReading reading);

// A clock text of a window card: "Mon 9 AM" on a weekly card, else "2:35 PM"; "—" without a
// date. On `zone`'s wall clock in the user's locale.
std::string clock(std::optional<Date> date, bool weekly, const platform::TimeZone& zone);

// The week card's badge severity: amber on the typical-weeks scale, else by standing.
Severity weekBadgeSeverity(const WeekSeries& series, WeekCopy::Standing standing);

// Whether the week card's headline is drawn in ink (a comfortable capped week) rather than
// in the week's tint.
bool weekHeadlineInInk(const WeekSeries& series, WeekCopy::Standing standing);

// The footer's status: "updated " and the time of day of `generatedAt` in the user's
// locale's short time style ("updated 2:35 PM", "updated 14:35").
std::string updatedText(Date generatedAt, const platform::TimeZone& zone);

} // namespace PopoverModel
} // namespace brimwell
