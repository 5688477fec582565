#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace brimwell {

// A step of installing or removing the status-line helper that failed. what() reads like
// "cannot read /home/u/.claude/settings.json: Is a directory"; the store shows it after
// "Install failed: " or "Uninstall failed: ".
class InstallerError : public std::runtime_error {
public:
    // action: what could not be done ("cannot read"); path: the file it concerns; reason: the
    // cause in words, or empty to take it from `code`.
    InstallerError(const std::string& action, std::filesystem::path path, std::error_code code,
                   const std::string& reason = {});

    const std::filesystem::path& path() const { return path_; }
    // The system's error, or an empty code when the content was at fault (bad JSON).
    std::error_code code() const { return code_; }

private:
    std::filesystem::path path_;
    std::error_code code_;
};

} // namespace brimwell
