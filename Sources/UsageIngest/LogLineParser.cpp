#include "UsageIngest/LogLineParser.hpp"

#include "UsageIngest/LineTailReader.hpp"
#include "UsageIngest/TimeParsing.hpp"

#include <simdjson.h>

#include <array>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cstring>
#include <string>
#include <utility>

namespace brimwell {

static_assert(LineTailReader::linePadding >= simdjson::SIMDJSON_PADDING);

namespace {

namespace od = simdjson::ondemand;

constexpr std::string_view kSyntheticModel = "<synthetic>";

// The outcome of reading one key of the table: absent (missing or null), present, or of the
// wrong JSON type, which makes the whole line undecodable.
enum class Read { absent, present, bad };

bool isNull(od::value& value) {
    bool null = false;
    return !value.is_null().get(null) && null;
}

Read readString(od::value value, std::string_view& out) {
    od::json_type type;
    if (value.type().get(type)) return Read::bad;
    if (type == od::json_type::null) return isNull(value) ? Read::absent : Read::bad;
    if (type != od::json_type::string) return Read::bad;
    return value.get_string().get(out) ? Read::bad : Read::present;
}

Read readInt64(od::value value, std::int64_t& out) {
    od::json_type type;
    if (value.type().get(type)) return Read::bad;
    if (type == od::json_type::null) return isNull(value) ? Read::absent : Read::bad;
    if (type != od::json_type::number) return Read::bad;
    // Fractions (12.5) and numbers beyond the signed 64-bit range fail here.
    return value.get_int64().get(out) ? Read::bad : Read::present;
}

// The notice text as the line holds it, kept undecoded until the model says it is a notice.
struct RawContent {
    enum class Form { none, string, array } form = Form::none;
    std::string_view text; // the unescaped string, or the array's JSON text
};

struct RawMessage {
    std::optional<std::string_view> model;
    std::optional<std::string_view> id;
    bool hasUsage = false;
    std::array<std::int64_t, 4> counts{}; // input, output, cache creation, cache read
    RawContent content;
};

struct RawLine {
    std::optional<std::string_view> type, timestamp, sessionId, effort, requestId;
    std::optional<RawMessage> message;
};

bool readUsage(od::object usage, RawMessage& message) {
    static constexpr std::array<std::string_view, 4> keys{
        "input_tokens", "output_tokens", "cache_creation_input_tokens", "cache_read_input_tokens"};
    for (auto result : usage) {
        od::field field;
        std::string_view key;
        if (std::move(result).get(field) || field.unescaped_key().get(key)) return false;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (key != keys[i]) continue;
            std::int64_t count = 0;
            Read read = readInt64(field.value(), count);
            if (read == Read::bad) return false;
            message.counts[i] = read == Read::present ? count : 0;
            break;
        }
    }
    return true;
}

RawContent readContent(od::value value) {
    RawContent content;
    od::json_type type;
    if (value.type().get(type)) return content;
    if (type == od::json_type::string) {
        if (!value.get_string().get(content.text)) content.form = RawContent::Form::string;
    } else if (type == od::json_type::array) {
        od::array array;
        if (!value.get_array().get(array) && !array.raw_json().get(content.text)) {
            content.form = RawContent::Form::array;
        }
    }
    return content;
}

bool readMessage(od::object object, RawMessage& message) {
    for (auto result : object) {
        od::field field;
        std::string_view key;
        if (std::move(result).get(field) || field.unescaped_key().get(key)) return false;
        if (key == "model") {
            std::string_view model;
            Read read = readString(field.value(), model);
            if (read == Read::bad) return false;
            message.model = read == Read::present ? std::optional(model) : std::nullopt;
        } else if (key == "id") {
            std::string_view id;
            if (readString(field.value(), id) == Read::present) message.id = id;
        } else if (key == "usage") {
            od::value value = field.value();
            od::json_type type;
            if (value.type().get(type)) return false;
            if (type == od::json_type::null) {
                if (!isNull(value)) return false;
                message.hasUsage = false;
                continue;
            }
            od::object usage;
            if (type != od::json_type::object || value.get_object().get(usage)) return false;
            message.counts = {};
            if (!readUsage(usage, message)) return false;
            message.hasUsage = true;
        } else if (key == "content") {
            // Tool output makes content large; only a notice's content is ever read.
            if (!message.model || *message.model == kSyntheticModel) message.content = readContent(field.value());
        }
    }
    return true;
}

enum class Outcome { decoded, undecodable, notAssistant };

Outcome readLine(od::document& doc, RawLine& line) {
    od::object object;
    if (doc.get_object().get(object)) return Outcome::undecodable;
    for (auto result : object) {
        od::field field;
        std::string_view key;
        if (std::move(result).get(field) || field.unescaped_key().get(key)) return Outcome::undecodable;
        std::optional<std::string_view>* target = nullptr;
        if (key == "type") target = &line.type;
        else if (key == "timestamp") target = &line.timestamp;
        else if (key == "sessionId") target = &line.sessionId;
        else if (key == "effort") target = &line.effort;
        if (target) {
            std::string_view text;
            Read read = readString(field.value(), text);
            if (read == Read::bad) return Outcome::undecodable;
            *target = read == Read::present ? std::optional(text) : std::nullopt;
            // Most of the log's bytes are user and progress lines, whose type comes before
            // their large bodies: stop there.
            if (target == &line.type && line.type && *line.type != "assistant") return Outcome::notAssistant;
        } else if (key == "requestId") {
            std::string_view text;
            if (readString(field.value(), text) == Read::present) line.requestId = text;
        } else if (key == "message") {
            od::value value = field.value();
            od::json_type type;
            if (value.type().get(type)) return Outcome::undecodable;
            if (type == od::json_type::null) {
                if (!isNull(value)) return Outcome::undecodable;
                line.message.reset();
                continue;
            }
            od::object message;
            if (type != od::json_type::object || value.get_object().get(message)) return Outcome::undecodable;
            line.message.emplace();
            if (!readMessage(message, *line.message)) return Outcome::undecodable;
        }
    }
    // Anything after the object (two records run together on one line) makes the line no
    // JSON object; On-Demand stops at the object's end unless asked.
    const char* rest = nullptr;
    if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) return Outcome::undecodable;
    return Outcome::decoded;
}

// A content array's block texts joined with single spaces; absent when the JSON is not an
// array of objects whose "text", where present and not null, is a string.
std::optional<std::string> joinedBlockTexts(std::string_view json) {
    thread_local simdjson::dom::parser parser;
    simdjson::padded_string padded(json);
    simdjson::dom::element root;
    if (parser.parse(padded).get(root)) return std::nullopt;
    simdjson::dom::array blocks;
    if (root.get_array().get(blocks)) return std::nullopt;
    std::string joined;
    bool first = true;
    for (simdjson::dom::element block : blocks) {
        simdjson::dom::object object;
        if (block.get_object().get(object)) return std::nullopt;
        simdjson::dom::element text;
        if (object.at_key("text").get(text) || text.is_null()) continue;
        std::string_view piece;
        if (text.get_string().get(piece)) return std::nullopt;
        if (!first) joined += ' ';
        joined += piece;
        first = false;
    }
    return joined;
}

std::optional<std::string> noticeText(const RawContent& content) {
    switch (content.form) {
    case RawContent::Form::none: return std::nullopt;
    case RawContent::Form::string:
        if (auto joined = joinedBlockTexts(content.text)) return joined;
        return std::string(content.text);
    case RawContent::Form::array: return joinedBlockTexts(content.text);
    }
    return std::nullopt;
}

// Whether the line can name the type "assistant" at all: literally, or through \u escapes
// (the only escapes that can spell letters). Most of a log's bytes are tool output in user
// and progress lines that do neither, and need no JSON decoding to be ignored. The scan
// looks at 16 or 32 bytes a step (plain vector extensions: SSE2 or AVX2 on x86-64, NEON on ARM) for an
// "as...t" spaced like the word, or a backslash before a u, and checks each hit exactly.
bool hitAt(const char* p, std::size_t k, std::size_t n) {
    if (p[k] == '\\') return k + 1 < n && p[k + 1] == 'u';
    return p[k] == 'a' && k + 9 <= n && std::memcmp(p + k, "assistant", 9) == 0;
}

// The scan from byte `i` on, 16 bytes a step; hands back where it stopped (fewer than 24
// bytes before the end) through `i`.
bool scanFrom(const char* p, std::size_t n, std::size_t& i) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    for (; i + 24 <= n; i += 16) {
        Bytes at, next, eighth;
        std::memcpy(&at, p + i, 16);
        std::memcpy(&next, p + i + 1, 16);
        std::memcpy(&eighth, p + i + 8, 16);
        auto hit = ((at == 'a') & (next == 's') & (eighth == 't')) | ((at == '\\') & (next == 'u'));
        std::uint64_t halves[2];
        std::memcpy(halves, &hit, 16);
        if ((halves[0] | halves[1]) == 0) continue;
        for (std::size_t k = i; k < i + 16; ++k)
            if (hitAt(p, k, n)) return true;
    }
    return false;
}

bool mayBeAssistantFrom(const char* p, std::size_t n, std::size_t i) {
    if (scanFrom(p, n, i)) return true;
    for (; i < n; ++i)
        if (hitAt(p, i, n)) return true;
    return false;
}

bool mayBeAssistantPortable(const char* p, std::size_t n) { return mayBeAssistantFrom(p, n, 0); }

#if defined(__x86_64__)
// The same 32 bytes a step, on processors that have AVX2: the scan is most of the time spent
// on a log's bytes.
__attribute__((target("avx2"))) bool mayBeAssistantAvx2(const char* p, std::size_t n) {
    const __m256i a = _mm256_set1_epi8('a'), s = _mm256_set1_epi8('s'), t = _mm256_set1_epi8('t');
    const __m256i backslash = _mm256_set1_epi8('\\'), u = _mm256_set1_epi8('u');
    std::size_t i = 0;
    for (; i + 40 <= n; i += 32) {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
        const __m256i eighth = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 8));
        const __m256i word = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(at, a), _mm256_cmpeq_epi8(next, s)),
                                              _mm256_cmpeq_epi8(eighth, t));
        const __m256i escape = _mm256_and_si256(_mm256_cmpeq_epi8(at, backslash), _mm256_cmpeq_epi8(next, u));
        auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(word, escape)));
        for (; mask != 0; mask &= mask - 1)
            if (hitAt(p, i + static_cast<std::size_t>(__builtin_ctz(mask)), n)) return true;
    }
    return mayBeAssistantFrom(p, n, i);
}
#endif

bool mayBeAssistant(const char* p, std::size_t n) {
#if defined(__x86_64__)
    static const auto scan = __builtin_cpu_supports("avx2") ? mayBeAssistantAvx2 : mayBeAssistantPortable;
    return scan(p, n);
#else
    return mayBeAssistantPortable(p, n);
#endif
}

// Whether the value at `depth` (the document's own value is at 1) and everything in it is
// valid JSON, read through On-Demand, which (unlike the DOM) takes integers beyond 64 bits as
// numbers. A value deeper than the DOM allows is refused as the DOM refuses it, which also
// bounds the recursion. A container is opened only below the walking parser's own depth
// limit, `maxDepth`: On-Demand keeps a slot per open container and does not check the bound
// itself (only a Debug build asserts).
bool isWholeValue(od::value value, int depth, int maxDepth) {
    od::json_type type;
    if (depth > static_cast<int>(simdjson::DEFAULT_MAX_DEPTH) || value.type().get(type)) return false;
    if ((type == od::json_type::array || type == od::json_type::object) && depth >= maxDepth) return false;
    switch (type) {
    case od::json_type::array: {
        od::array array;
        if (value.get_array().get(array)) return false;
        for (auto element : array) {
            od::value item;
            if (element.get(item) || !isWholeValue(item, depth + 1, maxDepth)) return false;
        }
        return true;
    }
    case od::json_type::object: {
        od::object object;
        if (value.get_object().get(object)) return false;
        for (auto result : object) {
            od::field field;
            std::string_view key;
            if (std::move(result).get(field) || field.unescaped_key().get(key)) return false;
            if (!isWholeValue(field.value(), depth + 1, maxDepth)) return false;
        }
        return true;
    }
    case od::json_type::number: {
        double number;
        return !value.get_double().get(number);
    }
    case od::json_type::string: {
        std::string_view text;
        return !value.get_string().get(text);
    }
    case od::json_type::boolean: {
        bool flag;
        return !value.get_bool().get(flag);
    }
    case od::json_type::null: return isNull(value);
    }
    return false;
}

// Whether the whole line is one valid JSON document. On-Demand checks only what it reads, so
// a broken literal or array in a skipped part would pass; a full parse settles it, and is
// paid only by the few lines that count.
bool isWholeJson(const char* data, std::size_t length, std::size_t capacity) {
    thread_local simdjson::dom::parser validator;
    simdjson::dom::element root;
    const auto error =
        validator.parse(reinterpret_cast<const std::uint8_t*>(data), length, /*realloc_if_needed=*/false).get(root);
    if (error != simdjson::NUMBER_ERROR) return !error;
    // The DOM refuses integers beyond 64 bits, which JSON allows: a line with a number it
    // refused is walked again, by a parser of its own (the caller's strings live in the first).
    thread_local od::parser walker = [] {
        od::parser parser;
        // Room for a container at the DOM's deepest level, whose values the DOM takes. A
        // failed allocation leaves the default limit, which only refuses that one level more.
        [[maybe_unused]] const auto error = parser.allocate(0, simdjson::DEFAULT_MAX_DEPTH + 1);
        return parser;
    }();
    od::document doc;
    od::value value;
    if (walker.iterate(data, length, capacity).get(doc) || doc.get_value().get(value) ||
        !isWholeValue(value, 1, static_cast<int>(walker.max_depth()))) {
        return false;
    }
    const char* rest = nullptr;
    return doc.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;
}

// The value of four hex digits at p, or -1.
int hex4(const char* p) {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The line with every \u escape of a lone UTF-16 surrogate (one not in a high-low pair)
// turned into \ufffd, the replacement character, in `mended`; false when it has none.
// JavaScript's JSON reader, Claude Code's, takes such escapes and writes them back, but
// simdjson refuses them as no text. Same length, so the line's padding still holds.
bool mendLoneSurrogates(const char* data, std::size_t length, std::string& mended) {
    bool changed = false;
    std::size_t i = 0;
    while (i < length) {
        const void* found = std::memchr(data + i, '\\', length - i);
        if (!found) break;
        i = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        // An escape other than \u (among them \\, so an escaped backslash before a u
        // spells no escape) is two bytes.
        if (i + 6 > length || data[i + 1] != 'u') {
            i += 2;
            continue;
        }
        const int unit = hex4(data + i + 2);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 12 <= length && data[i + 6] == '\\' && data[i + 7] == 'u') {
            const int next = hex4(data + i + 8);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                i += 12;
                continue;
            }
        }
        if (high || low) {
            if (!changed) {
                mended.reserve(length + simdjson::SIMDJSON_PADDING);
                mended.assign(data, length);
                changed = true;
            }
            std::memcpy(mended.data() + i + 2, "fffd", 4);
        }
        i += 6;
    }
    return changed;
}

// The meaning of a line that may name an assistant turn; absent when it is no JSON object
// (on simdjson's terms) or one with a key of the wrong type.
std::optional<ParsedLine> parseJson(const char* data, std::size_t length, std::size_t capacity) {
    thread_local od::parser parser;
    od::document doc;
    if (parser.iterate(data, length, capacity).get(doc)) return std::nullopt;
    RawLine line;
    switch (readLine(doc, line)) {
    case Outcome::undecodable: return std::nullopt;
    case Outcome::notAssistant: return ParsedLine::ignoredLine();
    case Outcome::decoded: break;
    }
    if (!line.type || *line.type != "assistant" || !line.message) return ParsedLine::ignoredLine();

    const RawMessage& message = *line.message;
    const std::string_view model = message.model.value_or(std::string_view());
    ParsedLine parsed;
    if (model == kSyntheticModel) {
        auto timestamp = line.timestamp ? std::optional<std::string>(*line.timestamp) : std::nullopt;
        auto anchor = LogLineParser::anchor(noticeText(message.content), timestamp);
        // Checked with or without an anchor: a notice text simdjson could not read, as a string
        // or in a block, finds none, and the line is to be mended.
        if (!isWholeJson(data, length, capacity)) return std::nullopt;
        if (!anchor) return ParsedLine::ignoredLine();
        parsed.kind = ParsedLine::Kind::anchor;
        parsed.anchor = *anchor;
        return parsed;
    }
    if (!message.hasUsage || !line.timestamp) return ParsedLine::ignoredLine();
    auto ts = TimeParsing::iso8601UTC(*line.timestamp);
    if (!ts) return ParsedLine::ignoredLine();
    // A wider sum: four counts near the int64 limits cannot wrap around into a valid turn.
    __int128 sum = 0;
    for (std::int64_t count : message.counts) sum += count;
    if (sum < 1) return ParsedLine::ignoredLine();
    if (!isWholeJson(data, length, capacity)) return std::nullopt;

    parsed.kind = ParsedLine::Kind::usage;
    UsageEvent& event = parsed.usage;
    event.ts = *ts;
    event.sessionId = std::string(line.sessionId.value_or(std::string_view()));
    event.model = std::string(model);
    event.modelClass = modelClassFromRawModel(model);
    event.input = message.counts[0];
    event.output = message.counts[1];
    event.cacheCreation = message.counts[2];
    event.cacheRead = message.counts[3];
    if (line.effort) event.effort = fromRawValue<EffortLevel>(*line.effort);
    if (message.id && line.requestId) parsed.responseKey = responseKey(*message.id, *line.requestId);
    return parsed;
}

ParsedLine parseIn(const char* data, std::size_t length, std::size_t capacity) {
    if (length < 3 || !mayBeAssistant(data, length)) return ParsedLine::ignoredLine();
    if (auto parsed = parseJson(data, length, capacity)) return std::move(*parsed);
    // Only a line simdjson refused pays for the look at its escapes.
    thread_local std::string mended;
    if (!mendLoneSurrogates(data, length, mended)) return ParsedLine::ignoredLine();
    return parseJson(mended.data(), length, mended.capacity()).value_or(ParsedLine::ignoredLine());
}

} // namespace

ParsedLine LogLineParser::parsePadded(std::string_view line) {
    return parseIn(line.data(), line.size(), line.size() + LineTailReader::linePadding);
}

ParsedLine LogLineParser::parse(std::string_view line) {
    if (line.size() < 3) return ParsedLine::ignoredLine();
    std::string padded;
    padded.reserve(line.size() + simdjson::SIMDJSON_PADDING);
    padded.assign(line);
    return parseIn(padded.data(), line.size(), padded.capacity());
}

std::uint64_t responseKey(std::string_view messageId, std::string_view requestId) {
    // FNV-1a over both ids with a separator no UTF-8 text contains, then a finalizer that
    // spreads FNV's weak low bits.
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](unsigned char byte) {
        h ^= byte;
        h *= 0x100000001b3ull;
    };
    for (unsigned char c : messageId) mix(c);
    mix(0xff);
    for (unsigned char c : requestId) mix(c);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

} // namespace brimwell
