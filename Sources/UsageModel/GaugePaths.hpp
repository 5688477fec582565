#pragma once

#include <filesystem>

namespace brimwell {

// gauge.json alone, for callers that need nothing else of AppPaths.
struct GaugePaths {
    GaugePaths() = delete;

    // home/Library/Application Support/Brimwell/gauge.json, the same path as
    // AppPaths::gaugeFile(); computed afresh on each call, touches no file.
    static std::filesystem::path gaugeFile();
};

} // namespace brimwell
