#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace brimwell {

// A text kept once per process. Session ids and model names repeat across hundreds of
// thousands of events; each event holds a 4-byte handle instead of its own copy, and two
// handles are equal exactly when their texts are. Reads and compares like a std::string.
//
// Cost: making one looks the text up in a process-wide table (a lock, a hash, and a copy
// the first time a text is seen; a small per-thread cache makes repeats cheaper); reading
// one is two loads. Texts are never released: a process holds each distinct one for its
// life, which for session ids and model names is a few hundred kilobytes at most.
// Handles may be copied and read on any thread.
class InternedText {
public:
    // The empty text.
    InternedText() = default;
    // The handle of `text`, adding it to the table the first time. Throws std::bad_alloc, or
    // std::length_error once the table holds 2^28 distinct texts.
    InternedText(std::string_view text);
    InternedText(const std::string& text) : InternedText(std::string_view(text)) {}
    InternedText(const char* text) : InternedText(std::string_view(text)) {}

    // The text; the reference stays valid for the life of the process.
    const std::string& str() const;
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    std::string_view view() const { return str(); }
    bool empty() const { return id_ == 0; }
    std::size_t size() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }

    friend bool operator==(InternedText a, InternedText b) { return a.id_ == b.id_; }
    friend bool operator==(const InternedText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const InternedText& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const InternedText& a, const char* b) { return a.view() == b; }
    // Orders by text, as std::string does.
    friend bool operator<(const InternedText& a, const InternedText& b) { return a.id_ != b.id_ && a.view() < b.view(); }

    // The text's number in the table: equal texts have equal numbers; 0 is the empty text.
    std::uint32_t id() const { return id_; }

private:
    std::uint32_t id_ = 0;
};

std::ostream& operator<<(std::ostream& out, const InternedText& text);

} // namespace brimwell

template <>
struct std::hash<brimwell::InternedText> {
    std::size_t operator()(const brimwell::InternedText& text) const noexcept { return text.id(); }
};
