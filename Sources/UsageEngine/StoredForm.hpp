#pragma once

#include "Platform/Date.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

// Strict readers for the alert machines' stored forms: a value of the wrong JSON type fails
// the whole decode (nlohmann::json::type_error) instead of being coerced.
namespace brimwell::stored {

inline double number(const nlohmann::json& value) {
    if (!value.is_number()) throw nlohmann::json::type_error::create(302, "expected a number", &value);
    return value.get<double>();
}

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

inline Date date(const nlohmann::json& value) { return Date::since2001(number(value)); }

// A date under `key`: absent when the key is missing or null.
inline std::optional<Date> optionalDate(const nlohmann::json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return date(*it);
}

} // namespace brimwell::stored
