#include "RavenmoorApp/Logic/LaunchOptions.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <locale.h>

namespace brimwell {

namespace {

struct OptionRow {
    std::string_view option;
    LaunchMode mode;
};

// The options that take a value, in the order they are tested; --notify-test stands
// between the fourth and the fifth and takes none.
constexpr OptionRow beforeProbe[] = {
    {"--dump-meter", LaunchMode::dumpMeter},
    {"--dump-menubar", LaunchMode::dumpMenuBar},
    {"--dump-chart", LaunchMode::dumpChart},
    {"--dump-iconset", LaunchMode::dumpIconset},
};
constexpr OptionRow afterProbe[] = {
    {"--dump-chart-live", LaunchMode::dumpChartLive},
    {"--dump-ui", LaunchMode::dumpUI},
};

constexpr double defaultScale = 4.0;

double menuBarScale(const std::vector<std::string>& arguments) {
    const auto text = LaunchOptions::value(arguments, "--scale");
    if (!text) {
        return defaultScale;
    }
    return LaunchOptions::number(*text).value_or(defaultScale);
}

} // namespace

std::optional<std::string> LaunchOptions::value(const std::vector<std::string>& arguments, std::string_view option) {
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    if (found == arguments.end() || std::next(found) == arguments.end()) {
        return std::nullopt;
    }
    return *std::next(found);
}

std::optional<double> LaunchOptions::number(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) {
        return std::nullopt;
    }
    // strtod alone would read a decimal comma under a German locale; the C locale is
    // asked for by name so the user's locale never changes what --scale means.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    if (cLocale == nullptr) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double result = strtod_l(text.c_str(), &end, cLocale);
    if (end != text.c_str() + text.size()) {
        return std::nullopt; // trailing characters, or an embedded NUL
    }
    return result;
}

std::filesystem::path LaunchOptions::resolvedPath(const std::string& value, const std::filesystem::path& workingFolder) {
    const std::filesystem::path path(value);
    if (path.is_absolute()) {
        return path;
    }
    return workingFolder / path;
}

LaunchChoice LaunchOptions::parse(const std::vector<std::string>& arguments) {
    for (const auto& row : beforeProbe) {
        if (auto text = value(arguments, row.option)) {
            LaunchChoice choice{row.mode, std::move(*text), defaultScale};
            if (row.mode == LaunchMode::dumpMenuBar) {
                choice.scale = menuBarScale(arguments);
            }
            return choice;
        }
    }
    if (std::find(arguments.begin(), arguments.end(), "--notify-test") != arguments.end()) {
        return {LaunchMode::notifyTest, {}, defaultScale};
    }
    for (const auto& row : afterProbe) {
        if (auto text = value(arguments, row.option)) {
            return {row.mode, std::move(*text), defaultScale};
        }
    }
    return {};
}

} // namespace brimwell
