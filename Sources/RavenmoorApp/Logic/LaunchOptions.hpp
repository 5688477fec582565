#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimwell {

// What the process runs: the application, or one developer mode that renders pictures or
// probes notifications and then ends.
enum class LaunchMode {
    application,
    dumpMeter,     // --dump-meter FILE: the sample meter strip
    dumpMenuBar,   // --dump-menubar FILE [--scale X]: the menu-bar strip
    dumpChart,     // --dump-chart DIR: the four built-in week charts
    dumpIconset,   // --dump-iconset DIR: the icon set
    notifyTest,    // --notify-test: the notification probe
    dumpChartLive, // --dump-chart-live DIR: the week chart of the user's own logs
    dumpUI,        // --dump-ui DIR: the screenshots of the views
};

// The parsed command line: the mode and the argument it runs with.
struct LaunchChoice {
    LaunchMode mode = LaunchMode::application;
    std::string value; // the option's value as given (a file or folder); empty for application and notifyTest
    double scale = 4.0; // the menu-bar strip's scale; 4 unless --scale gives a number

    bool operator==(const LaunchChoice&) const = default;
};

// The developer options of the app's command line. Options are tested in a fixed order,
// not in the order they are given, and the first one present with a value wins.
struct LaunchOptions {
    LaunchOptions() = delete;

    // The mode the command line asks for. `arguments` is the whole command line, the
    // program's own path first. Never throws (but std::bad_alloc).
    static LaunchChoice parse(const std::vector<std::string>& arguments);

    // The element after the first one equal to `option` (exactly, case-sensitively),
    // whatever it looks like; absent when the option is missing or is the last element.
    // Later occurrences are never looked at.
    static std::optional<std::string> value(const std::vector<std::string>& arguments, std::string_view option);

    // The whole text as a C-locale floating-point number (inf, nan and hex forms included);
    // absent when any character is left over, the text is empty or starts with a space.
    static std::optional<double> number(const std::string& text);

    // The option's value as an absolute path: a relative one is taken relative to
    // `workingFolder`, an empty one names `workingFolder` itself.
    static std::filesystem::path resolvedPath(const std::string& value, const std::filesystem::path& workingFolder);
};

} // namespace brimwell
