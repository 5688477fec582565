#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace brimwell {

// A failed SQLite call: the library's message and result code. what() is the text shown to
// the user: "SQLite error <code>: <message>".
class SQLiteError : public std::runtime_error {
public:
    SQLiteError(std::string message, std::int32_t code);

    const std::string& message() const { return message_; }
    std::int32_t code() const { return code_; }
    // Same text as what().
    std::string description() const { return what(); }

private:
    std::string message_;
    std::int32_t code_;
};

} // namespace brimwell
