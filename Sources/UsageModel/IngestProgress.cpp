/*
 * Reports ingest progress as a capped fraction and converts it to and from a JSON object of its
 * three fields.
 */
#include "UsageModel/IngestProgress.hpp"

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

using namespace jsonform;

double IngestProgress::fraction() const {
    if (bytesTotal < 1) return complete ? 1 : 0;
    const double done = static_cast<double>(bytesDone) / static_cast<double>(bytesTotal);
    // Work past the total is capped: 150 of 100 gives 1, while 50 of 100 gives 0.5.
    return done < 1 ? done : 1;
}

void to_json(json& j, const IngestProgress& p) {
    j = {{"bytesDone", p.bytesDone}, {"bytesTotal", p.bytesTotal}, {"complete", p.complete}};
}

void from_json(const json& j, IngestProgress& p) {
    p = {field<std::int64_t>(j, "bytesDone"), field<std::int64_t>(j, "bytesTotal"),
         field<bool>(j, "complete")};
}

} // namespace brimwell
