/*
 * Composes what() as the action, the path, then the given reason or, when that is empty, the
 * code's message; the path and code are kept for callers.
 */
#include "UsageGauge/InstallerError.hpp"

namespace brimwell {

InstallerError::InstallerError(const std::string& action, std::filesystem::path path, std::error_code code,
                               const std::string& reason)
    : std::runtime_error(action + " " + path.string() + ": " + (reason.empty() ? code.message() : reason)),
      path_(std::move(path)), code_(code) {}

} // namespace brimwell
