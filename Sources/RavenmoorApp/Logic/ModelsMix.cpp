/*
 * Turns the week's use per model class into the Models tab's legend rows, the Opus and Fable
 * share, the shared-cap sentence and the stacked bar's segment widths.
 */
#include "RavenmoorApp/Logic/ModelsMix.hpp"

#include <algorithm>

#include "RavenmoorApp/Logic/DashText.hpp"

namespace brimwell::ModelsMix {

std::vector<Row> rows(const ModelBreakdown& models) {
    std::vector<Row> out;
    const double total = models.total();
    // A NaN or zero total also gives no rows.
    if (!(total > 0)) return out;
    for (ModelClass m : allCases<ModelClass>()) {
        const auto it = models.byClass.find(m);
        if (it == models.byClass.end() || !(it->second > 0)) continue;
        const double share = it->second / total;
        out.push_back({m, chartBucket(m), share, std::string(displayName(m)), DashText::percentText(share)});
    }
    // The sort compares the raw values rather than the shares; being stable keeps the allCases
    // order for ties.
    std::stable_sort(out.begin(), out.end(), [&](const Row& a, const Row& b) {
        return models.byClass.at(a.model) > models.byClass.at(b.model);
    });
    return out;
}

double opusClassShare(const ModelBreakdown& models) {
    const double total = models.total();
    if (!(total > 0)) return 0;
    double sum = 0;
    for (const auto& [cls, value] : models.byClass)
        if (isOpusClass(cls)) sum += value;
    // Example: Opus 30 and Fable 20 out of 100 give 0.5.
    return sum / total;
}

std::optional<std::string> sharedCapNote(const ModelBreakdown& models) {
    const auto has = [&](ModelClass m) {
        const auto it = models.byClass.find(m);
        return it != models.byClass.end() && it->second > 0;
    };
    if (!has(ModelClass::opus) || !has(ModelClass::fable)) return std::nullopt;
    return "Opus and Fable share the same weekly cap \u2014 together they are " +
           DashText::percentDigits(opusClassShare(models)) + "% of this week.";
}

std::vector<double> segmentWidths(const std::vector<Row>& rows, double width) {
    std::vector<double> widths;
    const double n = static_cast<double>(rows.size());
    // Example: three rows on a 200-point bar leave 197 points; a 1% share (1.97) is widened to 3.
    const double room = width - 1.5 * (n - 1);
    for (const auto& r : rows) widths.push_back(std::max(r.share * room, 3.0));
    return widths;
}

} // namespace brimwell::ModelsMix
