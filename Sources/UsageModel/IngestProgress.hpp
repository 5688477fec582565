#pragma once

#include <cstdint>

#include "UsageModel/JsonFwd.hpp"

namespace brimwell {

// How far the log ingest has read.
struct IngestProgress {
    std::int64_t bytesDone = 0;  // bytes the sync has handled so far
    std::int64_t bytesTotal = 0; // summed sizes of all its log files
    bool complete = false;

    // The finished state a refresh pass reports: 0 of 0 bytes, complete.
    static IngestProgress idle() { return {0, 0, true}; }

    // Done share, at most 1; without a total, 1 when complete and 0 otherwise.
    double fraction() const;

    bool operator==(const IngestProgress&) const = default;
};

void to_json(nlohmann::json& j, const IngestProgress& p);
void from_json(const nlohmann::json& j, IngestProgress& p);

} // namespace brimwell
