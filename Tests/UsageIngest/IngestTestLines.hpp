/*
 * Builds single JSONL lines in the shapes the ingest tests write into logs: an assistant reply
 * with a usage block, a notice under the "<synthetic>" model with no usage, and a user message.
 * Each line ends in a newline, so callers concatenate them to form a file's contents. All
 * arguments are spliced in verbatim with no escaping, so they must not hold quotes or backslashes.
 */
#pragma once

#include <cstdint>
#include <string>

namespace brimwell::testing {

// One assistant line as Claude Code writes it; empty ids leave the key out.
inline std::string assistantLine(const std::string& timestamp, const std::string& messageId,
                                 const std::string& requestId, std::int64_t input, std::int64_t output,
                                 std::int64_t cacheCreation = 0, std::int64_t cacheRead = 0,
                                 const std::string& model = "claude-opus-4-6", const std::string& session = "s1") {
    // The sessionId key is written even when `session` is empty, which gives "sessionId":"" rather
    // than leaving the key out.
    std::string line = "{\"sessionId\":\"" + session + "\",\"message\":{\"model\":\"" + model + "\"";
    if (!messageId.empty()) line += ",\"id\":\"" + messageId + "\"";
    // All four counts are always present, since the cache counts default to 0; output_tokens comes
    // last.
    line += ",\"content\":[{\"type\":\"text\",\"text\":\"hi\"}],\"usage\":{\"input_tokens\":" + std::to_string(input) +
            ",\"cache_creation_input_tokens\":" + std::to_string(cacheCreation) +
            ",\"cache_read_input_tokens\":" + std::to_string(cacheRead) +
            ",\"output_tokens\":" + std::to_string(output) + "}}";
    // requestId sits at the top level beside type and timestamp, not inside message.
    if (!requestId.empty()) line += ",\"requestId\":\"" + requestId + "\"";
    line += ",\"type\":\"assistant\",\"timestamp\":\"" + timestamp + "\"}\n";
    return line;
}

// Carries no ids, no usage and no sessionId; only the timestamp and the text vary.
inline std::string noticeLine(const std::string& timestamp, const std::string& text) {
    return "{\"type\":\"assistant\",\"timestamp\":\"" + timestamp +
           "\",\"message\":{\"model\":\"<synthetic>\",\"content\":[{\"type\":\"text\",\"text\":\"" + text + "\"}]}}\n";
}

// The content here is a plain string, not the array of parts that assistant lines use.
inline std::string userLine(const std::string& timestamp, const std::string& body) {
    return "{\"type\":\"user\",\"timestamp\":\"" + timestamp + "\",\"message\":{\"role\":\"user\",\"content\":\"" + body +
           "\"}}\n";
}

} // namespace brimwell::testing
