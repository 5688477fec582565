/*
 * Joins the home directory with the app's support folder and the gauge.json name.
 */
#include "UsageModel/GaugePaths.hpp"

#include "Platform/Home.hpp"

namespace brimwell {

std::filesystem::path GaugePaths::gaugeFile() {
    return platform::homeDirectory() / "Library/Application Support/Brimwell" / "gauge.json";
}

} // namespace brimwell
