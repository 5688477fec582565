// What Claude Code pipes into the status-line helper, and the gauge.json the helper writes.
#include "UsageModel/GaugeReading.hpp"
#include "UsageModel/StatusLineInput.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)brimwell::StatusLineInput::decode(text);
    if (auto reading = brimwell::GaugeReading::decode(text)) (void)reading->encode();
    return 0;
}
