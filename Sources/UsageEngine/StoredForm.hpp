#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

// The one strict reader the alert machines' stored forms need beyond the model's own
// (UsageModel/JsonForm.hpp): a value of the wrong JSON type fails the whole decode
// (nlohmann::json::type_error) instead of being coerced.
namespace brimwell::stored {

// A whole number within the signed 64-bit range; a float counts only when it has no
// fractional part.
inline std::int64_t wholeNumber(const nlohmann::json& value) {
    // An unsigned number of 2^63 or more would wrap to a negative one.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) {
        throw nlohmann::json::type_error::create(302, "whole number out of range", &value);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
    }
    throw nlohmann::json::type_error::create(302, "expected a whole number", &value);
}

} // namespace brimwell::stored
