#include "RavenmoorApp/Logic/NotificationSettingsPanel.hpp"
#include "RavenmoorApp/Logic/PopoverModel.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace brimwell {
namespace {

namespace fs = std::filesystem;

// Words that name the other platform's things. "Mac" stands alone so that "machine" passes.
const std::regex foreignWords(
    R"(\bMac\b|macOS|Keychain|System Settings|System Preferences|\bFinder\b|\bDock\b|menu[ -]?bar|Notification Center|)"
    R"(Control Center|Spotlight|Launchpad|iCloud|\bApple\b|Cmd-|\bCommand-click|Option-click)",
    std::regex::icase);

// Texts that may keep such words: the lines the developer options print (scripts read them)
// and the bundle's folder layout, which no window shows.
const std::set<std::string> developerTexts{
    "delivered and sitting in Notification Center: ",
    "cannot allocate the menu-bar strip",
    "--dump-menubar",
    "MacOS",
};

// Every string literal of a C++ source, adjacent literals joined as the compiler joins them;
// comments, character literals and #include lines are skipped. Raw strings are taken whole.
std::vector<std::string> stringLiterals(const std::string& src) {
    std::vector<std::string> out;
    bool joining = false; // only blanks and comments since the last literal ended
    for (std::size_t i = 0; i < src.size();) {
        const char c = src[i];
        if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
        } else if (src.compare(i, 2, "/*") == 0) {
            i = src.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
        } else if (c == '#' && src.compare(i, 8, "#include") == 0) {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
            joining = false;
        } else if (c == '\'') {
            for (++i; i < src.size() && src[i] != '\''; ++i)
                if (src[i] == '\\') ++i;
            ++i;
            joining = false;
        } else if (c == 'R' && src.compare(i, 2, "R\"") == 0) {
            const std::size_t open = src.find('(', i);
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = src.find(close, open);
            out.push_back(src.substr(open + 1, end - open - 1));
            i = end + close.size();
            joining = false;
        } else if (c == '"') {
            std::string text;
            for (++i; i < src.size() && src[i] != '"'; ++i) {
                if (src[i] == '\\' && i + 1 < src.size()) {
                    text += src[i];
                    ++i;
                }
                text += src[i];
            }
            ++i;
            if (joining && !out.empty()) out.back() += text;
            else out.push_back(text);
            joining = true;
        } else {
            if (!std::isspace(static_cast<unsigned char>(c))) joining = false;
            ++i;
        }
    }
    return out;
}

TEST(PlatformWords, TheLiteralScannerJoinsAdjacentLiteralsAndSkipsComments) {
    const auto found = stringLiterals("// \"System Settings\"\n#include \"a/Mac.hpp\"\n"
                                      "f(tr(\"Blocked in System \" /* x */ \"Settings\"), 'a', \"b\\\"c\");");
    EXPECT_EQ(found, (std::vector<std::string>{"Blocked in System Settings", "b\\\"c"}));
}

// Everything a window, the popover, the tray or a banner shows is written in these folders:
// the app's own texts and widget strings, the engine's sentences and alert texts, and the
// errors of the other libraries that the popover and settings show as the last error.
TEST(PlatformWords, NoTextTheUserSeesNamesTheOtherPlatform) {
    const fs::path root = BRIMWELL_SOURCE_DIR "/Sources";
    std::vector<std::string> offenders;
    std::size_t scanned = 0;
    for (const char* folder :
         {"RavenmoorApp", "UsageEngine", "UsageModel", "UsageGauge", "UsageIngest", "Platform"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".hpp") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            for (const auto& literal : stringLiterals(text.str())) {
                ++scanned;
                if (developerTexts.count(literal)) continue;
                if (std::regex_search(literal, foreignWords))
                    offenders.push_back(fs::relative(entry.path(), root).string() + ": \"" + literal + "\"");
            }
        }
    }
    EXPECT_GT(scanned, 500u); // the scan found the sources
    EXPECT_EQ(offenders, std::vector<std::string>{});
}

// The same words in texts built at run time from parts.
TEST(PlatformWords, BuiltTextsSpeakOfLinux) {
    std::vector<std::string> texts;
    for (auto readiness : {Readiness::noLogsFound, Readiness::noUsageYet, Readiness::ready}) {
        const auto card = PopoverModel::firstRun(readiness);
        texts.push_back(card.title);
        texts.push_back(card.body);
    }
    for (const char* desktop : {"", "X-Cinnamon", "GNOME", "KDE", "XFCE"})
        texts.push_back(NotificationSettingsPanel::forDesktop(desktop, [](const std::string&) { return false; })
                            .unavailableReason);
    for (const auto& text : texts) EXPECT_FALSE(std::regex_search(text, foreignWords)) << text;
    EXPECT_NE(PopoverModel::firstRun(Readiness::noLogsFound).body.find("There aren't any on this computer yet"),
              std::string::npos);
}

TEST(NotificationSettingsPanel, TheRunningDesktopsOwnProgramWhenInstalled) {
    using Command = NotificationSettingsPanel::Command;
    const std::set<std::string> installed{"gnome-control-center", "systemsettings", "xfce4-notifyd-config"};
    const auto onPath = [&](const std::string& program) { return installed.count(program) > 0; };
    struct Case {
        const char* desktop;
        std::optional<Command> command;
    } cases[] = {
        {"GNOME", Command{"gnome-control-center", {"notifications"}}},
        {"ubuntu:GNOME", Command{"gnome-control-center", {"notifications"}}},
        {"KDE", Command{"systemsettings", {"kcm_notifications"}}},
        {"XFCE", Command{"xfce4-notifyd-config", {}}},
        {"xfce", Command{"xfce4-notifyd-config", {}}},
        {"Budgie:GNOME", Command{"gnome-control-center", {"notifications"}}},
        {"X-Cinnamon", std::nullopt},
        {"", std::nullopt},
        {"GNOMEISH:KDEx", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto panel = NotificationSettingsPanel::forDesktop(c.desktop, onPath);
        EXPECT_EQ(panel.command, c.command) << c.desktop;
        EXPECT_EQ(panel.unavailableReason.empty(), c.command.has_value()) << c.desktop;
    }
    EXPECT_EQ(NotificationSettingsPanel::forDesktop("MATE", onPath).unavailableReason,
              "Brimwell doesn't know where this desktop keeps its notification settings. Look for them in the "
              "desktop's own settings.");
    // A known desktop whose program is missing is not offered either, and says which program.
    const auto missing = NotificationSettingsPanel::forDesktop("XFCE", [](const std::string&) { return false; });
    EXPECT_EQ(missing.command, std::nullopt);
    EXPECT_EQ(missing.unavailableReason, "Xfce's notification settings open with xfce4-notifyd-config, which is not "
                                         "installed.");
}

} // namespace
} // namespace brimwell
