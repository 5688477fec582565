// A limit notice's text: any text must be matched in bounded time, and a reset time, when
// there is one, must follow the line within a day and a daylight-saving shift.
#include "UsageIngest/LogLineParser.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto anchor = brimwell::LogLineParser::anchor(text, std::string("2025-03-10T18:00:00Z"));
    if (anchor && anchor->resetsAt) {
        const double ahead = *anchor->resetsAt - anchor->ts;
        if (!(ahead > 0 && ahead <= 86'400 + 2 * 3'600)) std::abort();
    }
    return 0;
}
