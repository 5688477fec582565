#pragma once

// Building blocks of the model's JSON forms, for the .cpp files that define to_json/from_json.
// The forms: field names as keys, enumerations as raw text, absent optionals left out, dates
// as seconds since 2001, enum-keyed maps as one flat list alternating raw text and value.
// Every reader throws nlohmann::json exceptions on a mismatch; public decoders catch them.

#include "Platform/Date.hpp"
#include "UsageModel/RawEnum.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>

namespace brimwell::jsonform {

using nlohmann::json;

// A JSON number as a double. Throws type_error for anything else (nlohmann's own get<double>
// would also take a boolean).
inline double number(const json& j) {
    if (!j.is_number()) throw json::type_error::create(302, "expected a number", &j);
    return j.get<double>();
}

// A JSON string. Throws type_error for anything else.
inline std::string text(const json& j) {
    if (!j.is_string()) throw json::type_error::create(302, "expected a string", &j);
    return j.get<std::string>();
}

template <RawEnum E>
json enumToJson(E value) {
    return json(std::string(rawValue(value)));
}

// The case named by a JSON string. Throws type_error for a non-string or an unknown text.
template <RawEnum E>
E enumFromJson(const json& j) {
    if (!j.is_string()) throw json::type_error::create(302, "expected a raw text", &j);
    const auto value = fromRawValue<E>(j.get_ref<const std::string&>());
    if (!value) throw json::type_error::create(302, "unknown raw text", &j);
    return *value;
}

inline json dateToJson(Date d) { return d.secondsSince2001(); }
inline Date dateFromJson(const json& j) { return Date::since2001(number(j)); }

// Reads one value with the model's conventions: doubles strictly, dates since 2001.
template <typename T>
T read(const json& j) {
    if constexpr (std::is_same_v<T, double>) return number(j);
    else if constexpr (std::is_same_v<T, Date>) return dateFromJson(j);
    else if constexpr (std::is_same_v<T, std::string>) return text(j);
    else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) throw json::type_error::create(302, "expected a boolean", &j);
        return j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        // Whole numbers only: nlohmann would truncate 1.5 and accept true.
        if (!j.is_number_integer()) throw json::type_error::create(302, "expected an integer", &j);
        if (j.is_number_unsigned() &&
            j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            throw json::out_of_range::create(406, "integer out of range", &j);
        if (std::is_unsigned_v<T> && !j.is_number_unsigned() && j.get<std::int64_t>() < 0)
            throw json::out_of_range::create(406, "integer out of range", &j);
        return j.get<T>();
    }
    else return j.get<T>();
}

template <typename T>
json write(const T& value) {
    if constexpr (std::is_same_v<T, Date>) return dateToJson(value);
    else return json(value);
}

// Required member: throws out_of_range when missing.
template <typename T>
T field(const json& j, const char* key) {
    return read<T>(j.at(key));
}

// Optional member: absent when missing or null.
template <typename T>
std::optional<T> optionalField(const json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return read<T>(*it);
}

// Writes the member only when the value is present.
template <typename T>
void putOptional(json& j, const char* key, const std::optional<T>& value) {
    if (value) j[key] = write(*value);
}

// {k1: v1, k2: v2} as ["k1", v1, "k2", v2], keys in map order.
template <RawEnum E, typename V>
json enumMapToJson(const std::map<E, V>& map) {
    json list = json::array();
    for (const auto& [key, value] : map) {
        list.push_back(enumToJson(key));
        list.push_back(write(value));
    }
    return list;
}

// The inverse of enumMapToJson. Throws type_error for an odd length, unknown key or bad value.
template <RawEnum E, typename V>
std::map<E, V> enumMapFromJson(const json& j) {
    if (!j.is_array() || j.size() % 2 != 0)
        throw json::type_error::create(302, "expected a flat key/value list", &j);
    std::map<E, V> map;
    for (std::size_t i = 0; i < j.size(); i += 2) map[enumFromJson<E>(j[i])] = read<V>(j[i + 1]);
    return map;
}

} // namespace brimwell::jsonform

// Defines the functions BRIMWELL_DECLARE_RAW_ENUM_JSON declares; use inside namespace brimwell.
#define BRIMWELL_DEFINE_RAW_ENUM_JSON(Enum)                                                  \
    void to_json(nlohmann::json& j, Enum value) { j = ::brimwell::jsonform::enumToJson(value); } \
    void from_json(const nlohmann::json& j, Enum& value) {                                   \
        value = ::brimwell::jsonform::enumFromJson<Enum>(j);                                 \
    }
