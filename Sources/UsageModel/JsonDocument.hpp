#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace brimwell {

// The JSON document that is exactly `text` (surrounding whitespace allowed); absent for
// anything else: invalid syntax or UTF-8, trailing bytes, a raw NUL byte, nesting deeper than 512. A number too large
// for a double reads as null, so a field holding one counts as absent rather than failing the
// whole document. Never throws (short of running out of memory, which it also absorbs).
std::optional<nlohmann::json> parseJsonDocument(std::string_view text);

// As parseJsonDocument, for a caller that writes the document back whole: a number that would
// not be written back as the same number (an integer beyond 64 bits, more digits than a
// double holds, one beyond a double's range) is refused instead of rounded or read as null.
// On refusal `refusal`, when given, says why in words. Never throws.
std::optional<nlohmann::json> parseJsonDocumentExactly(std::string_view text, std::string* refusal = nullptr);

} // namespace brimwell
