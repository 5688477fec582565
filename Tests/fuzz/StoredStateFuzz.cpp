// The stored forms the app reads back from its own files, which a crash, a full disk or a
// hand edit can leave in any shape: each must decode or throw nlohmann's exception.
#include "UsageEngine/NotificationFSM.hpp"
#include "UsageEngine/ThresholdAlerts.hpp"
#include "UsageEngine/WeekdayProfile.hpp"
#include "UsageGauge/StatusLineInstaller.hpp"
#include "UsageModel/JsonDocument.hpp"
#include "UsageModel/LiveModel.hpp"
#include "UsageModel/UsageSnapshot.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

template <typename T>
void decode(const nlohmann::json& document) {
    try {
        (void)document.get<T>();
    } catch (const nlohmann::json::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto document = brimwell::parseJsonDocument(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document) return 0;
    decode<brimwell::ThresholdAlerts>(*document);
    decode<brimwell::NotificationFSM>(*document);
    decode<brimwell::WeekdayProfile>(*document);
    decode<brimwell::LiveModel>(*document);
    decode<brimwell::UsageSnapshot>(*document);
    decode<brimwell::StatusLineInstaller::InstallMarker>(*document);
    return 0;
}
