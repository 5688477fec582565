#include "RavenmoorApp/Logic/WeekCopy.hpp"

#include "RavenmoorApp/Logic/DashText.hpp"
#include "RavenmoorApp/Logic/Pace.hpp"
#include "RavenmoorApp/Logic/NumberText.hpp"
#include "RavenmoorApp/Logic/TextFormat.hpp"
#include "Platform/Numeric.hpp"
#include "UsageEngine/TimeText.hpp"
#include "UsageModel/EffortLevel.hpp"
#include "UsageModel/ModelClass.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace brimwell::WeekCopy {
namespace {

const std::string kTimes = "\u00D7";
const std::string kUnknown = "\u2014";
const std::string kNoResetBody = "Time left and the landing show once Claude Code reports the week's reset.";

double landing(const WeekSeries& s) { return s.coneLikelyEnd.used; }

double limit(const WeekSeries& s) { return s.limitLevel.value_or(1.0); }

// Whether the week runs out before its reset: it has reached the cap, or its landing is above it.
bool runsOut(const WeekSeries& s) { return reachedLimit(s) || landing(s) > limit(s); }

// The dashboard's run-out headline: a moment at or before now has passed and reads so.
std::string runOutHeadline(const WeekSeries& s, Date crossing, const platform::TimeZone& zone) {
    return (ranOut(s) ? "You ran out " : "You run out ") + TimeText::dayAndTime(crossing, zone);
}

// The week so far in typical weeks, as a value and its unit. With no earlier week behind the
// norm the typical week is this week itself, and the figure would always read 1.00.
std::pair<std::string, std::string> ofTypical(const WeekSeries& s) {
    if (!s.norm.hasTypicalCurve()) return {kUnknown, ""};
    return {NumberText::fixed(s.usedNow, 2), kTimes};
}

// The week against a typical week. With no earlier week behind the norm and no weekday
// profile learned beyond this week's own days, the typical week is this week itself: the
// figure is only the week's own days over its finished ones.
std::string intensityText(const WeekSeries& s) {
    if (!s.norm.hasTypicalCurve() && !s.intensityIsMeaningful) return kUnknown;
    return NumberText::fixed(s.intensity, 2) + kTimes;
}

Stat typicalSoFar(const WeekSeries& s) {
    const auto [value, unit] = ofTypical(s);
    return {value, unit, "of a typical week so far", std::nullopt};
}

std::string timeLeft(const WeekSeries& s) {
    return resetKnown(s) ? TimeText::duration(s.windowEnd - s.now) : kUnknown;
}

std::string percent(double fraction) { return NumberText::percentDigits(fraction); }

// A share of the cap, spent or projected: only a week that reaches the cap reads 100.
std::string share(double fraction) { return NumberText::shareDigits(fraction); }

// A tile's value and unit for a share of the window that is known only with its reset.
std::pair<std::string, std::string> elapsedTile(const WeekSeries& s) {
    if (!resetKnown(s)) return {kUnknown, ""};
    return {percent(elapsedFraction(s)), "%"};
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The cheapest change the what-if space offers, as a label ("Sonnet at low effort") and
// where the week would land with it. An empty label means no suggestion.
struct Suggestion {
    std::string label;
    double landing = 0;
};

Suggestion suggestion(const WeekSeries& s) {
    const WhatIfSpace& space = *s.whatIf;
    const auto combination = space.cheapestCombination();
    const double factor = space.factor(combination.model, combination.effort);
    Suggestion out;
    if (combination.model) out.label = std::string(displayName(*combination.model));
    if (combination.effort) {
        if (!out.label.empty()) out.label += " at ";
        out.label += lower(label(*combination.effort)) + " effort";
    }
    out.landing = s.usedNow + factor * (landing(s) - s.usedNow);
    return out;
}

Content typicalContent(const WeekSeries& s) {
    Content c;
    const auto [elapsedValue, elapsedUnit] = elapsedTile(s);
    if (!resetKnown(s)) {
        // Nothing is projected without a reset: the figures so far are all there is.
        c.headline = "This week's reset is not known yet";
        c.body = "Connect the usage helper in Settings to see this against your account's real limits.";
        c.stats = {
            {kUnknown, "", "projected vs a typical week", std::nullopt},
            typicalSoFar(s),
            {elapsedValue, elapsedUnit, "of the week elapsed", std::nullopt},
            {kUnknown, "", "until reset (estimated)", std::nullopt},
        };
        return c;
    }
    const std::string intensity = intensityText(s);
    if (s.intensityIsMeaningful) {
        c.headline = "This week is running " + NumberText::fixed(s.intensity, 2) + kTimes + " a typical week for you";
        c.body = "That is the heaviest stretch in your recent history. Whether it breaks your account cap is a "
                 "question these logs cannot answer \u2014 the shape of the week is in them, the ceiling is not.";
    } else {
        c.headline = "Warming up \u2014 not enough of the week has elapsed yet to gauge your pace";
        c.body = "Connect the usage helper in Settings to see this against your account's real limits.";
    }
    c.stats = {
        {intensity, "", "projected vs a typical week",
         intensity == kUnknown ? std::nullopt : std::optional(Standing::close)},
        typicalSoFar(s),
        {percent(elapsedFraction(s)), "%", "of the week elapsed", std::nullopt},
        {timeLeft(s), "", "until reset (estimated)", std::nullopt},
    };
    return c;
}

Content capContent(const WeekSeries& s, const platform::TimeZone& zone) {
    const double elapsed = elapsedFraction(s);
    const double rate = Pace::status(s.usedNow, elapsed).ratio;
    // A spent cap is over whatever the pace: 100 % late in the week paces at about 1.0.
    const Standing pace = reachedLimit(s) || rate > 1.25 ? Standing::over
                          : rate > 1.05                  ? Standing::close
                                                         : Standing::comfortable;
    const std::string intensity = intensityText(s);
    const std::string landingPercent = share(landing(s));

    Content c;
    c.stats = {
        {share(s.usedNow), "%", "of the weekly cap used", pace},
        {percent(elapsed), "%", "of the week elapsed", std::nullopt},
        {NumberText::burnRate(rate), "", "used vs. time elapsed", std::nullopt},
        {intensity, "", "vs a typical week", std::nullopt},
        {timeLeft(s), "", "until reset", std::nullopt},
        {landingPercent, "%", "projected by reset", standing(s)},
    };
    if (!resetKnown(s)) {
        // Without a reset there is no elapsed share to pace against and no landing to project.
        c.stats[0].standing = reachedLimit(s) ? std::optional(Standing::over) : std::nullopt;
        const auto [elapsedValue, elapsedUnit] = elapsedTile(s);
        c.stats[1] = {elapsedValue, elapsedUnit, "of the week elapsed", std::nullopt};
        c.stats[2].value = kUnknown;
        c.stats[3].value = kUnknown; // the week against a typical one is a forecast's, and there is none
        c.stats[5] = {kUnknown, "", "projected by reset", std::nullopt};
        c.headline = s.crossing && reachedLimit(s) ? runOutHeadline(s, *s.crossing, zone)
                                                   : "This week's reset is not known yet";
        c.body = kNoResetBody;
        return c;
    }

    if (s.crossing && runsOut(s)) {
        c.headline = runOutHeadline(s, *s.crossing, zone);
        c.body = "That is " + TimeText::duration(s.windowEnd - *s.crossing) + " short of the reset.";
        // Once the week has run out no change gets it back inside; suggesting one says otherwise.
        if (s.whatIf && !ranOut(s)) {
            const auto suggested = suggestion(s);
            if (!suggested.label.empty()) {
                if (suggested.landing < limit(s)) {
                    c.body += " " + suggested.label + " lands you inside the cap.";
                } else {
                    c.body += " Even " + suggested.label +
                              " leaves you over \u2014 no single change gets you there on its own.";
                }
            }
        }
        return c;
    }
    const double scaledLanding = landing(s) * 100;
    // The rounded figure decides, so the sentence never contradicts the tile beside it.
    if (std::isfinite(scaledLanding) && std::fabs(scaledLanding) < 9.2e18 &&
        platform::roundedInt64(scaledLanding) <= 64 && s.norm.supportsUnderUseClaims()) {
        // The unspent share is rounded once, as itself, so this figure and the chart's
        // "% unspent" label agree at halves (0.605 leaves 40 %, not 100 - 61).
        c.headline = "You will leave about " + DashText::percentDigits(1.0 - landing(s)) + "% of the week unspent";
        c.body = "Room to spare at your current pace, with " + timeLeft(s) + " left in the window.";
        return c;
    }
    c.headline = "On track to finish the week around " + landingPercent + "%";
    c.body = intensity == kUnknown ? timeLeft(s) + " left in the window."
                                   : "Running " + intensity + " your usual pace with " + timeLeft(s) + " left.";
    return c;
}

} // namespace

bool reachedLimit(const WeekSeries& s) { return s.isCalibrated() && limit(s) > 0 && s.usedNow >= limit(s); }

bool ranOut(const WeekSeries& series) { return series.crossing && *series.crossing <= series.now; }

bool resetKnown(const WeekSeries& series) { return !(series.windowEnd == series.now); }

double elapsedFraction(const WeekSeries& series) {
    return (series.now - series.windowStart) / std::max(series.windowEnd - series.windowStart, 1.0);
}

Standing standing(const WeekSeries& series) {
    if (reachedLimit(series)) return Standing::over;
    double ratio = landing(series);
    if (series.limitLevel) ratio /= std::fmax(*series.limitLevel, 1e-9); // fmax turns a NaN limit into 1e-9
    if (ratio > 1.05) return Standing::over;
    if (ratio >= 0.95) return Standing::close;
    return Standing::comfortable;
}

Content content(const WeekSeries& series, const platform::TimeZone& zone) {
    if (series.scale == SeriesScale::typicalWeeks) return typicalContent(series);
    return capContent(series, zone);
}

Compact compact(const WeekSeries& s, const platform::TimeZone& zone) {
    Compact c;
    c.resetLine = resetKnown(s) ? timeLeft(s) + " \u00B7 " + (s.boundaryEstimated ? "resets ~" : "resets ") +
                                       TextFormat::date(s.windowEnd, u"EEE h a", zone)
                                 : kUnknown + " \u00B7 resets " + kUnknown;
    const std::string elapsed = resetKnown(s) ? percent(elapsedFraction(s)) + "%" : kUnknown;

    if (s.scale == SeriesScale::typicalWeeks) {
        c.headline = !resetKnown(s)           ? "Reset not known yet"
                     : s.intensityIsMeaningful ? "Running " + NumberText::fixed(s.intensity, 2) + kTimes + " a typical week"
                                               : "Warming up";
        c.badge = "No gauge";
        const auto [typical, times] = ofTypical(s);
        c.stats = {{typical + times, "of typical"}, {elapsed, "elapsed"}};
        c.standing = Standing::comfortable;
        return c;
    }

    c.stats = {{share(s.usedNow) + "%", "used"}, {elapsed, "elapsed"}};
    c.standing = standing(s);
    const double land = landing(s);
    if (!resetKnown(s) && !reachedLimit(s)) {
        c.headline = "Reset not known yet";
        c.badge = "No reset";
    } else if (runsOut(s)) {
        c.headline = !s.crossing ? "Over the cap by reset"
                     : ranOut(s) ? "Ran out " + TimeText::shortStamp(*s.crossing, zone)
                                 : "Runs out " + TimeText::shortStamp(*s.crossing, zone);
        c.badge = c.standing == Standing::over ? "Over pace" : "Cutting it fine";
    } else if (land < 0.65 * limit(s) && s.norm.supportsUnderUseClaims()) {
        c.headline = "Lands " + share(land) + "%, room to spare";
        c.badge = "Under pace";
    } else {
        c.headline = "On track for " + share(land) + "%";
        c.badge = c.standing == Standing::close ? "Close to the cap" : "On track";
    }
    return c;
}

Tint tint(const WeekSeries& series) {
    if (series.scale == SeriesScale::typicalWeeks) return Tint::warn;
    switch (standing(series)) {
    case Standing::over: return Tint::crit;
    case Standing::close: return Tint::warn;
    case Standing::comfortable: break;
    }
    return Tint::cyan;
}

} // namespace brimwell::WeekCopy
