#pragma once

#include <nlohmann/json_fwd.hpp>

// Declares the JSON form of an enumeration with raw text: the raw text as a JSON string.
// from_json throws nlohmann::json::type_error for a non-string or an unknown text.
// Define it in the .cpp with BRIMWELL_DEFINE_RAW_ENUM_JSON (UsageModel/JsonForm.hpp).
#define BRIMWELL_DECLARE_RAW_ENUM_JSON(Enum)                \
    void to_json(nlohmann::json& j, Enum value);            \
    void from_json(const nlohmann::json& j, Enum& value)
