// One log line, as the tail reader hands it over, and its timestamp alone.
#include "UsageIngest/LogLineParser.hpp"
#include "UsageIngest/TimeParsing.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    (void)brimwell::LogLineParser::parse(line);
    (void)brimwell::TimeParsing::iso8601UTC(line);
    return 0;
}
