#pragma once

#include "Platform/Date.hpp"
#include "UsageModel/Anchor.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brimwell {

// What one log line says: a usage event, a limit-notice anchor, or nothing of use.
struct ParsedLine {
    enum class Kind { ignored, usage, anchor };

    Kind kind = Kind::ignored;
    UsageEvent usage;   // meaningful when kind == usage
    Anchor anchor;      // meaningful when kind == anchor
    // Usage only: identifies the API response when the line names both its message id and
    // request id. Claude Code writes one line per content block of a response, so several
    // lines share a key and together make one event.
    std::optional<std::uint64_t> responseKey;

    static ParsedLine ignoredLine() { return {}; }
};

// Turns Claude Code's JSONL lines into usage events and limit anchors. Stateless; never throws.
struct LogLineParser {
    // The meaning of one line, given without its newline. Bad or foreign lines are ignored.
    static ParsedLine parse(std::string_view line);

    // As parse(), for a line followed in memory by at least LineTailReader::linePadding
    // readable bytes (such as the reader's lines); avoids copying the line.
    static ParsedLine parsePadded(std::string_view line);

    // The ceiling anchor a limit notice states, taken at the line's timestamp; absent when
    // the text or timestamp is missing or the text is no limit notice (only its first 256
    // UTF-16 units are searched). The reset time is absent when the notice's hour or zone
    // cannot be used, or the line's time lies outside the time-zone layer's calendar range.
    static std::optional<Anchor> anchor(const std::optional<std::string>& noticeText,
                                        const std::optional<std::string>& timestamp);
};

// A stable 64-bit key of an API response from its message id and request id (the same on
// every machine and run, so it can be stored).
std::uint64_t responseKey(std::string_view messageId, std::string_view requestId);

} // namespace brimwell
