/*
 * Turns one session bar into display text. The long and short cap texts both read the bar's cap
 * readout and switch on its kind. The model mix comes from the bucketed byModelClass shares,
 * filtered and sorted largest first. plainText joins the time span, the week cost, a cap line
 * chosen by capBasis and the mix line with line feeds.
 */
#include "RavenmoorApp/Logic/SessionDetail.hpp"

#include <algorithm>

#include "RavenmoorApp/Logic/DashText.hpp"
#include "RavenmoorApp/Logic/NumberText.hpp"
#include "UsageEngine/TimeText.hpp"

namespace brimwell::SessionDetail {

// The other bucket breaks out to the final return, which is also what any value outside the listed
// enumerators reaches.
std::string_view bucketName(ChartBucket b) {
    switch (b) {
    case ChartBucket::opus: return "Opus";
    case ChartBucket::fable: return "Fable";
    case ChartBucket::sonnet: return "Sonnet";
    case ChartBucket::other: break;
    }
    return "Haiku & other";
}

std::string pct(double fraction) { return DashText::percentText(fraction); }

// A session's share of its cap reads "100%" only once the cap was reached.
std::string capPct(double fraction) { return NumberText::sharePercent(fraction); }

std::optional<std::string> capText(const SessionBar& bar) {
    const auto readout = bar.capReadout();
    switch (readout.kind()) {
    case SessionCapReadout::Case::measured: return capPct(*readout.fraction()) + " of the 5h cap";
    case SessionCapReadout::Case::estimated: return "\u2248" + capPct(*readout.fraction()) + " of the 5h cap";
    // This case carries no figure, so the readout's fraction is not read.
    case SessionCapReadout::Case::atOrOverCap: return "over cap on this estimate";
    case SessionCapReadout::Case::unknown: break;
    }
    return std::nullopt;
}

std::string capCompact(const SessionBar& bar) {
    const auto readout = bar.capReadout();
    switch (readout.kind()) {
    case SessionCapReadout::Case::measured:
    case SessionCapReadout::Case::estimated: return capPct(*readout.fraction()) + " of cap";
    case SessionCapReadout::Case::atOrOverCap: return "over cap";
    case SessionCapReadout::Case::unknown: break;
    }
    // An unknown readout still yields text, an em dash, so the compact cell is never empty.
    return "\u2014";
}

std::vector<MixEntry> mixBreakdown(const SessionBar& bar) {
    std::vector<MixEntry> entries;
    for (const auto& [bucket, value] : chartBucketed(bar.byModelClass))
        if (value > 0.005) entries.push_back({bucket, value});
    // Shares at or below 0.005 were dropped above. The stable sort keeps chartBucketed's order for
    // ties: Opus 0.4, Sonnet 0.4, other 0.2 stays in that order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const MixEntry& a, const MixEntry& b) { return a.share > b.share; });
    return entries;
}

std::string weekCost(const SessionBar& bar, SeriesScale scale) {
    // On the cap scale the cost is a percent with one decimal. Otherwise it is a multiple of a
    // typical week with two decimals, so 0.5 reads "0.50×".
    if (scale == SeriesScale::capFraction) return NumberText::sharePercent(bar.weeklyCost, 1) + " of the week";
    return DashText::fixed(bar.weeklyCost, 2) + "\u00D7 a typical week";
}

std::optional<std::string> capFootnote(const SessionBar& bar) {
    // Measured bases fall through to an absent footnote, since their figure needs no explanation.
    switch (bar.capBasis) {
    case SessionCapBasis::learnedScale: return "estimated from how much a full cap usually costs";
    case SessionCapBasis::uncalibrated: return "no gauge \u2014 session cap unknown";
    case SessionCapBasis::ownCeiling:
    case SessionCapBasis::liveGauge: break;
    }
    return std::nullopt;
}

std::string plainText(const SessionBar& bar, SeriesScale scale, const platform::TimeZone& zone) {
    std::string text = TimeText::shortStamp(bar.start, zone) + " \u2013 " + TimeText::clock(bar.end, zone) +
                       "  \u00B7  " + TimeText::duration(bar.end - bar.start);
    // Appended piece by piece: GCC 12 at -O3 misreads "\n" + std::string as an overlapping copy.
    text += '\n';
    text += weekCost(bar, scale);
    text += '\n';
    // Plain text has no footnote, so the learnedScale and uncalibrated wordings are written into
    // the cap line itself.
    switch (bar.capBasis) {
    case SessionCapBasis::ownCeiling:
    case SessionCapBasis::liveGauge: text += capText(bar).value_or(""); break;
    case SessionCapBasis::learnedScale:
        text += capText(bar).value_or("") + " \u2014 estimated from how much a full cap usually costs";
        break;
    case SessionCapBasis::uncalibrated: text += "no gauge \u2014 session cap unknown"; break;
    }
    const auto mix = mixBreakdown(bar);
    // With no bucket above the threshold, the text ends after the cap line, with no trailing line
    // feed.
    if (!mix.empty()) {
        text += "\n";
        for (std::size_t i = 0; i < mix.size(); ++i) {
            if (i > 0) text += " \u00B7 ";
            text += std::string(bucketName(mix[i].bucket)) + " " + pct(mix[i].share);
        }
    }
    return text;
}

} // namespace brimwell::SessionDetail
