/*
 * Tests for LogLineParser. parse reads one log line and returns a ParsedLine whose kind is usage,
 * anchor or ignored. A usage line carries a UsageEvent and, when both ids are present, a
 * responseKey. An anchor line carries a ceiling Anchor built from a limit notice. The tests pin
 * how strict the reader is about keys and whole-line JSON, how lone surrogate escapes are handled,
 * and how reset times are found in named zones; LogLineParser::anchor is also called directly with
 * a text and a timestamp.
 */
#include "UsageIngest/LogLineParser.hpp"

#include "Platform/TimeZone.hpp"

#include <gtest/gtest.h>

#include <string>

namespace brimwell {
namespace {

using Kind = ParsedLine::Kind;

// Every line() shares this timestamp, so expected events start from kT, and a fractional second in
// the text adds to it, as in kT + 0.25.
const double kT = 1'735'787'045.0; // 2025-01-02T03:04:05Z

// Builds an assistant record with a fixed timestamp, session and model. `usage` is the raw JSON of
// message.usage, `type` is raw JSON so non-string types can be tried, and `extra` is spliced in as
// further top-level keys and must begin with a comma.
std::string line(std::string_view usage, std::string_view extra = "", std::string_view type = "\"assistant\"") {
    // `extra` lands after sessionId, so passing a sessionId in it gives the object that key twice.
    return std::string("{\"type\":") + std::string(type) + ",\"timestamp\":\"2025-01-02T03:04:05Z\",\"sessionId\":\"s1\"" +
           std::string(extra) + ",\"message\":{\"model\":\"claude-opus-4-6\",\"usage\":" + std::string(usage) + "}}";
}

// The keys come in an unusual order, with type after message, and the timestamp has a fraction;
// the nested cache_creation breakdown is not part of the expected event.
TEST(LogLineParser, AssistantTurnsBecomeEvents) {
    auto parsed = LogLineParser::parse(
        R"J({"parentUuid":null,"sessionId":"abc","message":{"model":"claude-sonnet-4-5","id":"msg_1","type":"message",)J"
        R"J("content":[{"type":"text","text":"hi"}],"usage":{"input_tokens":3,"cache_creation_input_tokens":15005,)J"
        R"J("cache_read_input_tokens":11442,"cache_creation":{"ephemeral_5m_input_tokens":15005},"output_tokens":9}},)J"
        R"J("requestId":"req_1","type":"assistant","effort":"xhigh","timestamp":"2025-01-02T03:04:05.250Z"})J");
    ASSERT_EQ(parsed.kind, Kind::usage);
    // The four counts follow in the order input, output, cache creation, cache read, matching 3,
    // 9, 15005 and 11442 in the line; the effort "xhigh" comes from the top-level key.
    const UsageEvent expected{Date::since1970(kT + 0.25), "abc", "claude-sonnet-4-5", ModelClass::sonnet, EffortLevel::xhigh, 3, 9, 15005,
                              11442};
    EXPECT_EQ(parsed.usage, expected);
    // Both message.id and requestId are present, so the line gets a key that other copies of the
    // same response would share.
    EXPECT_EQ(parsed.responseKey, responseKey("msg_1", "req_1"));
}

TEST(LogLineParser, StrictAboutTheKeysItReads) {
    // Counts: at least one positive count makes usage, while all-zero or any negative count is
    // ignored. A null count reads as absent. A fraction, a string or a value past the int64
    // maximum is ignored, yet two int64 maxima together still count.
    struct Case {
        std::string text;
        Kind kind;
    };
    // type must be the exact string "assistant", though escapes may spell it. A wrong-typed
    // sessionId, effort or model ignores the line, but a numeric requestId does not. A date-only
    // or missing timestamp, missing or non-object message, progress wrapper, trailing record or
    // invalid UTF-8 is ignored; trailing whitespace and \r are not.
    const Case cases[] = {
        {line(R"J({"output_tokens":1})J"), Kind::usage},
        {line(R"J({})J"), Kind::ignored},
        {line(R"J({"input_tokens":0,"output_tokens":0})J"), Kind::ignored},
        {line(R"J({"input_tokens":-5,"output_tokens":3})J"), Kind::ignored},
        {line(R"J({"input_tokens":null,"output_tokens":1})J"), Kind::usage},
        {line(R"J({"output_tokens":12.5})J"), Kind::ignored},
        {line(R"J({"output_tokens":"12"})J"), Kind::ignored},
        {line(R"J({"output_tokens":9223372036854775808})J"), Kind::ignored},
        {line(R"J({"output_tokens":9223372036854775807,"input_tokens":9223372036854775807})J"), Kind::usage},
        {line(R"J({"output_tokens":-9223372036854775807,"input_tokens":-9223372036854775807})J"), Kind::ignored},
        {line(R"J("usage")J"), Kind::ignored},
        {line(R"J(null)J"), Kind::ignored},
        {line(R"J({"output_tokens":1})J", "", "\"Assistant\""), Kind::ignored},
        {line(R"J({"output_tokens":1})J", "", "\"\\u0061ssistan\\u0074\""), Kind::usage}, // escapes spell it too
        {line(R"J({"output_tokens":1})J", "", "5"), Kind::ignored},
        {line(R"J({"output_tokens":1})J", "", "null"), Kind::ignored},
        {line(R"J({"output_tokens":1})J", "", "\"user\""), Kind::ignored},
        {line(R"J({"output_tokens":1})J", ",\"sessionId\":7"), Kind::ignored},
        {line(R"J({"output_tokens":1})J", ",\"effort\":true"), Kind::ignored},
        {line(R"J({"output_tokens":1})J", ",\"requestId\":7"), Kind::usage},
        {R"J({"type":"assistant","timestamp":"2025-01-02T03:04:05Z","message":{"model":5,"usage":{"output_tokens":1}}})J",
         Kind::ignored},
        {R"J({"type":"assistant","timestamp":"2025-01-02","message":{"usage":{"output_tokens":1}}})J", Kind::ignored},
        {R"J({"type":"assistant","message":{"usage":{"output_tokens":1}}})J", Kind::ignored},
        {R"J({"type":"assistant","timestamp":"2025-01-02T03:04:05Z"})J", Kind::ignored},
        {R"J({"type":"assistant","timestamp":"2025-01-02T03:04:05Z","message":"x"})J", Kind::ignored},
        {R"J({"type":"progress","data":{"message":{"type":"assistant","message":{"usage":{"output_tokens":1}}}}})J",
         Kind::ignored},
        {R"J([1,2])J", Kind::ignored},
        {R"J({"type":"assistant",)J", Kind::ignored},
        {line(R"J({"output_tokens":1})J") + "{}", Kind::ignored}, // two records on one line
        {line(R"J({"output_tokens":1})J") + line(R"J({"output_tokens":1})J"), Kind::ignored},
        {line(R"J({"output_tokens":1})J") + " \r", Kind::usage},
        {"{}", Kind::ignored},
        {"", Kind::ignored},
        {"\xff\xfe{\"type\":\"assistant\"}", Kind::ignored},
    };
    // The streamed line is printed with any failing case.
    for (const auto& c : cases) EXPECT_EQ(LogLineParser::parse(c.text).kind, c.kind) << c.text;
}

// `levels` arrays one inside the other, the innermost holding `inner`, closing the line.
std::string nested(std::size_t levels, std::string_view inner = "1") {
    // For example nested(2) gives "[[1]]}", the final brace closing the line's top-level object.
    return std::string(levels, '[') + std::string(inner) + std::string(levels, ']') + "}";
}

// On-Demand decoding skips what it does not read; a line still counts only when all of it
// is JSON.
TEST(LogLineParser, OnlyLinesThatAreWholeJsonCount) {
    struct Case {
        std::string text;
        Kind kind;
    };
    // The prefix stops inside message, just after usage, so each case closes message with "}" (or
    // adds message keys first), then adds top-level keys and the final "}".
    const std::string usage = R"J({"type":"assistant","timestamp":"2025-01-02T03:04:05Z","message":{"model":"m",)J"
                              R"J("usage":{"output_tokens":1})J";
    // A synthetic-model notice, likewise left open inside message, so a well-formed tail turns it
    // into an anchor.
    const std::string synthetic = R"J({"type":"assistant","timestamp":"2025-03-10T18:00:00Z","message":{"model":)J"
                                  R"J("<synthetic>","content":"Session limit reached · resets 5pm (UTC)")J";
    // Worked depth: the line object is level 1, so nested(1'022) under "k" puts arrays at levels 2
    // to 1,023 and the 1 at 1,024, which counts; nested(1'023) puts the 1 at 1,025, which is
    // ignored, while nested(1'023, "") ends on an empty array at level 1,024, which counts.
    const Case cases[] = {
        {usage + R"J(},"junk":tru})J", Kind::ignored},
        {usage + R"J(,"content":[1 2]}})J", Kind::ignored},
        {usage + R"J(},"junk":"\q"})J", Kind::ignored},
        {usage + R"J(},"junk":{"a" 1}})J", Kind::ignored},
        {usage + R"J(},"junk":01})J", Kind::ignored},
        {synthetic + R"J(},"junk":[,]})J", Kind::ignored},
        {usage + R"J(},"junk":[123456789012345678901234567890,tru]})J", Kind::ignored},
        {usage + R"J(},"junk":[123456789012345678901234567890],"k":{"a" 1}})J", Kind::ignored},
        // Deeper than the DOM allows, behind a number only the second walk reads.
        {usage + R"J(},"junk":[123456789012345678901234567890],"k":)J" + std::string(100'000, '[') +
             std::string(100'000, ']') + "}",
         Kind::ignored},
        {usage + R"J(},"junk":[123456789012345678901234567890],"k":)J" + std::string(1'000, '[') +
             std::string(1'000, ']') + "}",
         Kind::usage},
        // Values 1,024 levels deep (the line's object is the first) are JSON, one level more
        // is too deep, with or without a number only the second walk reads.
        {usage + R"J(},"k":)J" + nested(1'022), Kind::usage},
        {usage + R"J(},"k":)J" + nested(1'023, ""), Kind::usage},
        {usage + R"J(},"k":)J" + nested(1'023), Kind::ignored},
        {usage + R"J(},"junk":[123456789012345678901234567890],"k":)J" + nested(1'022), Kind::usage},
        {usage + R"J(},"junk":[123456789012345678901234567890],"k":)J" + nested(1'023, ""), Kind::usage},
        {usage + R"J(},"junk":[123456789012345678901234567890],"k":)J" + nested(1'023), Kind::ignored},
        {usage + R"J(},"junk":[123456789012345678901234567890],"k":)J" + nested(1'023, "{}"), Kind::ignored},
        {usage + R"J(},"junk":[123456789012345678901234567890],"k":)J" + nested(1'024, ""), Kind::ignored},
        // Valid JSON the parser need not read still counts, however large its numbers.
        {usage + R"J(},"junk":123456789012345678901234567890})J", Kind::usage},
        {usage + R"J(,"content":[1,2,{"x":[null,-1.5e300]}]}})J", Kind::usage},
        {synthetic + R"J(},"junk":[true]})J", Kind::anchor},
    };
    for (const auto& c : cases) EXPECT_EQ(LogLineParser::parse(c.text).kind, c.kind) << c.text;
}

// JavaScript's JSON, which Claude Code reads and writes, allows a \u escape of a lone UTF-16
// surrogate in any string; such a line still counts, and the escape reads as U+FFFD.
TEST(LogLineParser, LoneSurrogateEscapesAreJson) {
    struct Case {
        std::string text;
        Kind kind;
        // Checked only when the line yields usage; the ignored cases leave it empty.
        std::string sessionId; // of the usage event
    };
    // Closes the session string and opens message with usage, leaving message and the line open
    // for each case to close.
    const std::string rest = R"J(","message":{"model":"m","usage":{"output_tokens":1})J";
    const std::string head = R"J({"type":"assistant","timestamp":"2025-01-02T03:04:05Z","sessionId":")J";
    const Case cases[] = {
        {head + R"J(s\ud800)J" + rest + "}}", Kind::usage, "s\xEF\xBF\xBD"},
        {head + R"J(\udfff\uDBFFx)J" + rest + "}}", Kind::usage, "\xEF\xBF\xBD\xEF\xBF\xBDx"},
        {head + R"J(\ud800\ud83d\ude00)J" + rest + "}}", Kind::usage, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {head + R"J(s)J" + rest + R"J(,"content":[{"text":"\ud83d"}]},"tool\udc00":"x"})J", Kind::usage, "s"},
        {head + R"J(s)J" + rest + R"J(},"junk":[123456789012345678901234567890,"\udead"]})J", Kind::usage, "s"},
        {head + R"J(\\ud800)J" + rest + "}}", Kind::usage, "\\ud800"}, // a backslash, then text
        // Still no JSON: the escape mended, something else is wrong.
        {head + R"J(s\ud800)J" + rest + R"J(},"junk":tru})J", Kind::ignored, ""},
        {head + R"J(s\ud80)J" + rest + "}}", Kind::ignored, ""},
        {head + R"J(s\ud800)J" + rest + "}", Kind::ignored, ""},
    };
    for (const auto& c : cases) {
        const auto parsed = LogLineParser::parse(c.text);
        EXPECT_EQ(parsed.kind, c.kind) << c.text;
        if (parsed.kind == Kind::usage) {
            EXPECT_EQ(parsed.usage.sessionId, c.sessionId) << c.text;
        }
    }
    // In a notice's text, whether the content is a string or an array of blocks.
    const std::string notice = R"J({"type":"assistant","timestamp":"2025-03-10T18:00:00Z","message":{"model":)J"
                               R"J("<synthetic>","content":)J";
    // The replacement character lands between "reached " and "·", yet the notice is still
    // recognised, both in string content and in block content.
    for (const std::string content :
         {R"J("Session limit reached \ud800· resets 5pm (UTC)")J",
          R"J([{"type":"text","text":"Session limit reached \ud800· resets 5pm (UTC)"}])J"}) {
        EXPECT_EQ(LogLineParser::parse(notice + content + "}}").kind, Kind::anchor) << content;
    }
}

// A line with only usage gets empty session and model, the model class of an empty name, zero for
// counts it lacks, and no response key.
TEST(LogLineParser, EventFields) {
    auto bare = LogLineParser::parse(
        R"({"type":"assistant","timestamp":"2025-01-02T03:04:05Z","message":{"usage":{"output_tokens":1}}})");
    ASSERT_EQ(bare.kind, Kind::usage);
    EXPECT_EQ(bare.usage.model, "");
    EXPECT_EQ(bare.usage.sessionId, "");
    EXPECT_EQ(bare.usage.modelClass, modelClassFromRawModel(""));
    EXPECT_EQ(bare.usage.input, 0);
    EXPECT_EQ(bare.usage.output, 1);
    EXPECT_FALSE(bare.responseKey); // no ids: one event per line

    struct EffortCase {
        const char* extra;
        std::optional<EffortLevel> effort;
    };
    // Effort is read only as an exact lowercase name. A wrong case or null leaves the event
    // without effort but still usage, unlike effort true, which ignores the whole line.
    const EffortCase efforts[] = {
        {",\"effort\":\"high\"", EffortLevel::high},
        {",\"effort\":\"High\"", std::nullopt},
        {",\"effort\":null", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : efforts) {
        auto parsed = LogLineParser::parse(line(R"J({"output_tokens":1})J", c.extra));
        ASSERT_EQ(parsed.kind, Kind::usage) << c.extra;
        EXPECT_EQ(parsed.usage.effort, c.effort) << c.extra;
    }
}

TEST(LogLineParser, ResponseKeyNeedsBothIds) {
    // The key must keep the two ids apart; joining "a"+"bc" and "ab"+"c" as plain text would make
    // the same key.
    EXPECT_NE(responseKey("a", "bc"), responseKey("ab", "c"));
    EXPECT_EQ(responseKey("msg_1", "req_1"), responseKey("msg_1", "req_1"));
    // requestId alone, without message.id, gives no key.
    auto onlyRequest = LogLineParser::parse(line(R"J({"output_tokens":1})J", ",\"requestId\":\"req_1\""));
    EXPECT_FALSE(onlyRequest.responseKey);
}

// Builds a synthetic-model assistant line whose content is raw JSON, with 18:00 UTC on 2025-03-10
// as the default time.
std::string notice(std::string_view contentJson, std::string_view timestamp = "2025-03-10T18:00:00Z") {
    return std::string(R"J({"type":"assistant","timestamp":")J") + std::string(timestamp) +
           R"J(","message":{"model":"<synthetic>","content":)J" + std::string(contentJson) + "}}";
}

// Quotes the text without escaping, so the text must hold no quote or backslash.
std::string jsonString(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Seconds since 1970 for a UTC wall time, computed through the same zone layer the parser uses.
double utc(int y, int m, int d, int h, int min) {
    return platform::TimeZone::utc().date(y, m, d, h, min)->secondsSince1970();
}

// Same for a named zone, so expected values follow that zone's offsets, daylight saving included.
double zoned(const char* zone, int y, int m, int d, int h, int min) {
    return platform::TimeZone::named(zone)->date(y, m, d, h, min)->secondsSince1970();
}

TEST(LogLineParser, LimitNoticesBecomeCeilingAnchors) {
    struct Case {
        std::string text;
        std::string timestamp;
        WindowKind window;
        std::optional<double> reset;
    };
    const double lineTime = utc(2025, 3, 10, 18, 0);
    // The reset is the next time the stated wall clock shows in the named zone, strictly after the
    // line's time. Example: New York is UTC-4 on 2025-03-10, so 5pm there is 21:00Z, later than
    // the line's 18:00Z, hence utc(2025, 3, 10, 21, 0).
    const Case cases[] = {
        {"Session limit reached · resets 5pm (America/New_York)", "2025-03-10T18:00:00Z", WindowKind::session5h,
         utc(2025, 3, 10, 21, 0)},
        // 18:00 in New York: 5 pm has passed, so the next day's.
        {"Session limit reached · resets 5pm (America/New_York)", "2025-03-10T22:00:00Z", WindowKind::session5h,
         zoned("America/New_York", 2025, 3, 11, 17, 0)},
        // Exactly the line's time also moves on a day.
        {"Session limit reached · resets 5pm (America/New_York)", "2025-03-10T21:00:00Z", WindowKind::session5h,
         zoned("America/New_York", 2025, 3, 11, 17, 0)},
        // The day after the spring-forward keeps the local clock time.
        {"session limit reached · resets 1am (America/New_York)", "2025-03-09T07:00:00Z", WindowKind::session5h,
         zoned("America/New_York", 2025, 3, 10, 1, 0)},
        {"Session limit reached · resets 12am (UTC)", "2025-03-10T18:00:00Z", WindowKind::session5h,
         utc(2025, 3, 11, 0, 0)},
        {"Session limit reached · resets 12pm (UTC)", "2025-03-10T08:00:00Z", WindowKind::session5h,
         utc(2025, 3, 10, 12, 0)},
        {"Session limit reached · resets 530pm (UTC)", "2025-03-10T08:00:00Z", WindowKind::session5h,
         utc(2025, 3, 10, 17, 30)},
        {"Session limit reached · resets 5:30 PM ( Asia/Tokyo )", "2025-03-10T00:00:00Z", WindowKind::session5h,
         zoned("Asia/Tokyo", 2025, 3, 10, 17, 30)},
        {"Session limit reached · resets 17:45 (UTC)", "2025-03-10T08:00:00Z", WindowKind::session5h,
         utc(2025, 3, 10, 17, 45)},
        {"Opus weekly limit reached · resets 3am (UTC)", "2025-03-10T18:00:00Z", WindowKind::weeklyOpus,
         utc(2025, 3, 11, 3, 0)},
        {"Weekly Opus limit reached · resets 3am (UTC)", "2025-03-10T18:00:00Z", WindowKind::weeklyAll,
         utc(2025, 3, 11, 3, 0)},
        {"Session limit reached · resets 5pm (Mars/Olympus)", "2025-03-10T18:00:00Z", WindowKind::session5h,
         std::nullopt},
        {"Session limit reached · resets 25 (UTC)", "2025-03-10T18:00:00Z", WindowKind::session5h, std::nullopt},
        {"Session limit reached · resets ٥pm (UTC)", "2025-03-10T18:00:00Z", WindowKind::session5h, std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = LogLineParser::parse(notice(jsonString(c.text), c.timestamp));
        ASSERT_EQ(parsed.kind, Kind::anchor) << c.text;
        const Anchor& a = parsed.anchor;
        EXPECT_EQ(a.source, AnchorSource::syntheticLog) << c.text;
        EXPECT_EQ(a.kind, AnchorKind::ceiling) << c.text;
        // Every notice is a ceiling anchor with a used fraction of 1.0, whatever its window or
        // reset.
        EXPECT_EQ(a.usedFraction, std::optional(1.0)) << c.text;
        EXPECT_EQ(a.window, c.window) << c.text;
        EXPECT_EQ(a.resetsAt.has_value(), c.reset.has_value()) << c.text;
        if (a.resetsAt && c.reset) {
            EXPECT_EQ(a.resetsAt->secondsSince1970(), *c.reset) << c.text;
        }
    }
    // The anchor's own time is the line's timestamp, not the reset time.
    EXPECT_EQ(LogLineParser::parse(notice(jsonString(cases[0].text))).anchor.ts.secondsSince1970(), lineTime);
}

// The zone layer answers only for years about 1019 to 3998 and reads other instants as the
// range's edge; a reset computed from the edge would lie centuries from the line.
TEST(LogLineParser, NoResetTimeOutsideTheZoneCalendar) {
    // Cases outside the zone range still yield an anchor but no reset. The 3900 and 1100 cases are
    // inside it, and since 5pm has passed by 18:00 they reset at 17:00 the next day.
    struct Case {
        const char* timestamp;
        std::optional<double> reset;
    };
    const Case cases[] = {
        {"5022-03-10T18:00:00Z", std::nullopt},
        {"1000-03-10T18:00:00Z", std::nullopt},
        {"0001-01-01T00:00:00Z", std::nullopt},
        {"9999-12-31T23:59:59Z", std::nullopt},
        {"3900-03-10T18:00:00Z", utc(3900, 3, 11, 17, 0)},
        {"1100-03-10T18:00:00Z", utc(1100, 3, 11, 17, 0)},
    };
    for (const auto& c : cases) {
        auto anchor = LogLineParser::anchor("Session limit reached · resets 5pm (UTC)", c.timestamp);
        // The anchor exists even when the timestamp lies outside the zone range; only resetsAt is
        // dropped.
        ASSERT_TRUE(anchor) << c.timestamp;
        EXPECT_EQ(anchor->resetsAt.has_value(), c.reset.has_value()) << c.timestamp;
        if (anchor->resetsAt && c.reset) {
            EXPECT_EQ(anchor->resetsAt->secondsSince1970(), *c.reset) << c.timestamp;
        }
    }
}

// A notice is one short sentence at the start of its text; long texts must not make the
// search run for minutes (a 28 KB repetition took about five).
TEST(LogLineParser, NoticeSearchLooksOnlyAtTheStartOfTheText) {
    // Appends whole pieces until at least `bytes` are there, so the text may run up to one piece
    // over.
    auto repeated = [](std::string_view piece, std::size_t bytes) {
        std::string text;
        while (text.size() < bytes) text += piece;
        return text;
    };
    const std::string notice = "Session limit reached · resets 5pm (UTC)";
    const std::string time = "2025-03-10T18:00:00Z";
    struct Case {
        std::string text;
        bool anchored;
    };
    // A notice at the start is found whatever follows it, and so is one after 200 bytes, but one
    // after 28,000 bytes is not; long texts made of near-notice fragments find nothing.
    const Case cases[] = {
        {repeated("session limit ", 28'000), false},
        {repeated("session limit · resets 5 (", 28'000), false},
        {repeated("opus limit·", 28'000) + " resets 5pm (UTC)", false},
        {notice + repeated(" session limit", 28'000), true},
        {repeated("x", 200) + notice, true},
        {repeated("x", 28'000) + notice, false},
    };
    for (const auto& c : cases) {
        auto anchor = LogLineParser::anchor(c.text, time);
        EXPECT_EQ(anchor.has_value(), c.anchored) << c.text.substr(0, 60);
        if (anchor && c.anchored) {
            // At 18:00 UTC, 5pm UTC has passed, so the reset is the next day's 17:00, one
            // 86,400-second day later.
            EXPECT_EQ(anchor->resetsAt, Date::since1970(utc(2025, 3, 10, 17, 0) + 86'400));
        }
    }
}

// A reset with a date, a comma in place of "·", "5-hour" or a missing zone makes the line ignored,
// unlike an unknown zone, which keeps the anchor without a reset.
TEST(LogLineParser, TextsThatAreNoNoticeAreIgnored) {
    const char* texts[] = {
        "Limit reached · resets Oct 6, 1pm (UTC)",
        "Session limit reached · resets Oct 6, 1pm (UTC)",
        "Session limit reached, resets 5pm (UTC)",
        "5-hour limit reached · resets 2pm (UTC)",
        "Session limit reached · resets 5pm",
    };
    for (const char* text : texts) EXPECT_EQ(LogLineParser::parse(notice(jsonString(text))).kind, Kind::ignored) << text;
    // The notice line here has no timestamp, so it is ignored.
    EXPECT_EQ(LogLineParser::parse(R"J({"type":"assistant","message":{"model":"<synthetic>","content":"Session limit reached · resets 5pm (UTC)"}})J")
                  .kind,
              Kind::ignored);
}

TEST(LogLineParser, NoticeTextFromContentBlocks) {
    const std::string expectedReset = "Weekly limit reached · resets 9am (UTC)";
    const std::string contents[] = {
        // A string holding the JSON of the blocks.
        R"J("[{\"type\":\"text\",\"text\":\"Weekly limit reached\"},{\"text\":\"· resets 9am (UTC)\"}]")J",
        R"J([{"type":"text","text":"Weekly limit reached"},{"type":"image"},{"text":"· resets 9am (UTC)"}])J",
        R"J([{"text":"Weekly limit reached"},{"text":null},{"text":"· resets 9am (UTC)"}])J",
    };
    // Block texts are read in order. Blocks without a string text, such as an image block or a
    // null text, are skipped, and a string holding the blocks' JSON is read like the array itself.
    for (const auto& content : contents) {
        auto parsed = LogLineParser::parse(notice(content, "2025-03-10T18:00:00Z"));
        ASSERT_EQ(parsed.kind, Kind::anchor) << content;
        EXPECT_EQ(parsed.anchor.window, WindowKind::weeklyAll);
        EXPECT_EQ(parsed.anchor.resetsAt, Date::since1970(utc(2025, 3, 11, 9, 0)));
    }
    // A non-string text in any block makes the line ignored even when another block holds a full
    // notice, as do nested arrays, an object, a number or null as content.
    const char* unusable[] = {R"J([{"text":5},{"text":"Weekly limit reached · resets 9am (UTC)"}])J",
                              R"J([["Weekly limit reached · resets 9am (UTC)"]])J", R"J({"text":"x"})J", "5", "null"};
    for (const char* content : unusable) EXPECT_EQ(LogLineParser::parse(notice(content)).kind, Kind::ignored) << content;
}

// Both the text and a parseable timestamp are needed; "yesterday" has the wrong form and gives no
// anchor.
TEST(LogLineParser, AnchorNeedsTextAndTime) {
    EXPECT_FALSE(LogLineParser::anchor(std::nullopt, "2025-03-10T18:00:00Z"));
    EXPECT_FALSE(LogLineParser::anchor("Session limit reached · resets 5pm (UTC)", std::nullopt));
    EXPECT_FALSE(LogLineParser::anchor("Session limit reached · resets 5pm (UTC)", "yesterday"));
    EXPECT_TRUE(LogLineParser::anchor("Session limit reached · resets 5pm (UTC)", "2025-03-10T18:00:00Z"));
}

} // namespace
} // namespace brimwell
