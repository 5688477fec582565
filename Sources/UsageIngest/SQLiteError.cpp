/*
 * Builds the what() text from code and message; the base is built first, so message is read before
 * it is moved.
 */
#include "UsageIngest/SQLiteError.hpp"

namespace brimwell {

SQLiteError::SQLiteError(std::string message, std::int32_t code)
    : std::runtime_error("SQLite error " + std::to_string(code) + ": " + message),
      message_(std::move(message)),
      code_(code) {}

} // namespace brimwell
