// The guarded JSON reader. What the exact reader accepts must come back the same through
// the installer's writer (indented dump, read again).
#include "UsageModel/JsonDocument.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)brimwell::parseJsonDocument(text);
    const auto exact = brimwell::parseJsonDocumentExactly(text);
    if (exact) {
        const std::string written = exact->dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
        const auto again = brimwell::parseJsonDocumentExactly(written);
        if (!again || *again != *exact) std::abort();
    }
    return 0;
}
