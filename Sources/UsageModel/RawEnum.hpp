#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace brimwell {

// One case of an enumeration with its raw text: the text that leaves memory (database
// columns, JSON, commands).
template <typename E>
struct RawCase {
    E value;
    std::string_view text;
};

// Specialise for each enumeration, listing every case in declaration order:
//
//   template <> struct RawEnumTraits<Colour> {
//       static constexpr std::array<RawCase<Colour>, 2> cases{{
//           {Colour::red, "red"}, {Colour::blue, "blue"}}};
//   };
//
// BRIMWELL_RAW_CASE(Colour, red) spells one entry whose raw text is the case name.
template <typename E>
struct RawEnumTraits;

#define BRIMWELL_RAW_CASE(Enum, name) ::brimwell::RawCase<Enum>{Enum::name, #name}

template <typename E>
concept RawEnum = requires {
    { RawEnumTraits<E>::cases.size() } -> std::convertible_to<std::size_t>;
};

// Every case of E in declaration order.
template <RawEnum E>
constexpr auto allCases() {
    constexpr auto& cases = RawEnumTraits<E>::cases;
    std::array<E, cases.size()> result{};
    for (std::size_t i = 0; i < cases.size(); ++i) result[i] = cases[i].value;
    return result;
}

// The raw text of a case; an out-of-range value (only reachable by casting) gives "".
template <RawEnum E>
constexpr std::string_view rawValue(E e) {
    for (const auto& c : RawEnumTraits<E>::cases)
        if (c.value == e) return c.text;
    return {};
}

// The case whose raw text is exactly `text` (case-sensitive, no trimming); absent otherwise.
template <RawEnum E>
constexpr std::optional<E> fromRawValue(std::string_view text) {
    for (const auto& c : RawEnumTraits<E>::cases)
        if (c.text == text) return c.value;
    return std::nullopt;
}

// Position of a case in allCases<E>(); cases.size() for an out-of-range value.
template <RawEnum E>
constexpr std::size_t caseIndex(E e) {
    const auto& cases = RawEnumTraits<E>::cases;
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i].value == e) return i;
    return cases.size();
}

// Orders two cases by their raw texts compared byte by byte: the tie rule where the model
// or the engine picks the largest or smallest entry of a map and two values are equal.
template <RawEnum E>
constexpr bool rawTextLess(E a, E b) {
    return rawValue(a) < rawValue(b);
}

} // namespace brimwell
