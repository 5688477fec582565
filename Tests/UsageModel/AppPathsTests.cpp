/*
 * Checks where AppPaths puts the app's files below $HOME, how isOurShim recognises the status line
 * shim inside a command, and when hasLegacySupport sees something at an earlier data folder.
 * ScratchHome points HOME at a fresh temporary folder for each fixture test and puts the old value
 * back afterwards. Because of this, path functions that read HOME when called resolve inside that
 * folder.
 */
#include "UsageModel/AppPaths.hpp"
#include "UsageModel/GaugePaths.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdlib.h>
#include <string>

namespace brimwell {
namespace {

namespace fs = std::filesystem;

// A fresh scratch folder set as $HOME for one test; the old $HOME comes back afterwards and
// the folder is deleted unless the test failed (so its contents can be looked at).
class ScratchHome : public testing::Test {
protected:
    void SetUp() override {
        // saved_ stays empty when HOME was unset, so TearDown unsets it again instead of setting
        // an empty value.
        if (const char* old = std::getenv("HOME")) saved_ = old;
        std::string pattern = (fs::temp_directory_path() / "brimwell-home-XXXXXX").string();
        // If mkdtemp fails, the ASSERT ends the test before HOME is touched, and TearDown then
        // only puts back the saved value.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        setenv("HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_) {
            setenv("HOME", saved_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
        // On failure the folder is kept for a look, as ScratchFolder does.
        if (!HasFailure()) {
            std::error_code ignored;
            fs::remove_all(home_, ignored);
        }
    }

    fs::path home_;

private:
    std::optional<std::string> saved_;
};

using AppPathsTest = ScratchHome;

TEST_F(AppPathsTest, LocationsLieBelowTheHomeFolder) {
    const std::string support = home_.string() + "/Library/Application Support/Brimwell";
    const struct {
        const char* member;
        fs::path path;
        std::string expected;
    } cases[] = {
        {"home", AppPaths::home(), home_.string()},
        {"support", AppPaths::support(), support},
        {"gaugeFile", AppPaths::gaugeFile(), support + "/gauge.json"},
        {"database", AppPaths::database(), support + "/usage.db"},
        {"notificationState", AppPaths::notificationState(), support + "/notification-state.json"},
        {"installedShim", AppPaths::installedShim(), support + "/bin/brimwell-statusline"},
        {"GaugePaths::gaugeFile", GaugePaths::gaugeFile(), support + "/gauge.json"},
    };
    // Comparing both the path and its exact string catches differences in separators or trailing
    // slashes that element-wise path equality could hide.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(c.path, fs::path(c.expected));
        EXPECT_EQ(c.path.string(), c.expected);
    }
    EXPECT_EQ(AppPaths::support().filename(), AppPaths::directoryName());
    EXPECT_EQ(AppPaths::installedShim().filename(), AppPaths::shimName());
    // The legacy folders come back in a fixed order, first one before second.
    EXPECT_EQ(AppPaths::legacySupport(),
              (std::vector<fs::path>{home_ / "Library/Application Support/Emberlode",
                                     home_ / "Library/Application Support/Ravenmoor"}));
    EXPECT_EQ(AppPaths::legacyShimNames(),
              (std::vector<std::string>{"emberlode-statusline", "marrowgate-statusline"}));
    // Nothing is created by naming it.
    EXPECT_TRUE(fs::is_empty(home_));
}

TEST_F(AppPathsTest, LocationsFollowAChangedHome) {
    const fs::path before = AppPaths::support();
    // HOME is changed without restoring it here, since TearDown puts the saved value back.
    setenv("HOME", "/elsewhere/user", 1);
    EXPECT_EQ(AppPaths::support(), fs::path("/elsewhere/user/Library/Application Support/Brimwell"));
    // GaugePaths must follow the changed HOME too, so it cannot have kept a path computed earlier.
    EXPECT_EQ(GaugePaths::gaugeFile(), AppPaths::gaugeFile());
    EXPECT_NE(AppPaths::support(), before);
}

// Matching is case-sensitive. Any of the three shim names counts wherever it appears as a
// substring: inside a quoted path, after a wrapper's variable, after other commands, or with a
// prefix or suffix such as "-v2" or ".sh". A space in place of the hyphen, a shortened name, or an
// absent or empty command does not count.
TEST(AppPaths, IsOurShim) {
    const struct {
        std::optional<std::string> command;
        bool ours;
    } cases[] = {
        {std::nullopt, false},
        {"", false},
        {"\"/Users/ada/Library/Application Support/Brimwell/bin/brimwell-statusline\"", true},
        {"VRX_WRAPPED_STATUSLINE='npx -y ccline --theme dark' "
         "\"/home/ada/Library/Application Support/Brimwell/bin/brimwell-statusline\"",
         true},
        {"brimwell-statusline", true},
        {"echo hi; brimwell-statusline --verbose", true},
        {"/opt/tools/emberlode-statusline", true},
        {"~/bin/marrowgate-statusline --compact", true},
        {"/usr/local/bin/old-emberlode-statusline-v2", true},
        {"marrowgate-statusline.sh", true},
        {"Brimwell-Statusline", false},
        {"BRIMWELL-STATUSLINE", false},
        {"/usr/local/bin/Emberlode-Statusline", false},
        {"brimwell statusline", false},
        {"brimwell-status", false},
        {"\"/Users/ada/Library/Application Support/Brimwell/bin/other-line\"", false},
        {"bash ~/.claude/statusline.sh", false},
        {"npx -y ccstatusline@latest", false},
    };
    for (const auto& c : cases) {
        // Quoting the command in the trace tells an empty command apart from an absent one.
        SCOPED_TRACE(c.command ? "\"" + *c.command + "\"" : "(absent)");
        EXPECT_EQ(AppPaths::isOurShim(c.command), c.ours);
    }
}

using LegacySupportTest = ScratchHome;

// Only an entry at exactly a legacy name counts: a folder, a plain file, or a link to an existing
// folder. A dangling link does not count, so existence is judged through the link. Longer names
// and the current folder alone also do not count.
TEST_F(LegacySupportTest, AnyEntryAtAnEarlierDataFolderCounts) {
    enum class Kind { folder, file, linkToFolder, danglingLink };
    struct Entry {
        const char* name; // below home/Library/Application Support
        Kind kind;
    };
    const struct {
        const char* label;
        std::vector<Entry> entries;
        bool expected;
    } cases[] = {
        {"nothing", {}, false},
        {"only the current folder", {{"Brimwell", Kind::folder}}, false},
        {"first legacy folder", {{"Emberlode", Kind::folder}}, true},
        {"only the second legacy folder", {{"Ravenmoor", Kind::folder}}, true},
        {"both", {{"Emberlode", Kind::folder}, {"Ravenmoor", Kind::folder}}, true},
        {"a plain file at a legacy path", {{"Ravenmoor", Kind::file}}, true},
        {"a link to a folder", {{"Emberlode", Kind::linkToFolder}}, true},
        {"a dangling link", {{"Emberlode", Kind::danglingLink}}, false},
        {"a longer name", {{"Emberlode-old", Kind::folder}, {"RavenmoorBackup", Kind::file}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path base = home_ / "Library" / "Application Support";
        // Library is wiped for each case so that entries from an earlier case cannot decide a
        // later one, and the link target is made again.
        fs::remove_all(home_ / "Library");
        fs::create_directories(base);
        fs::create_directories(home_ / "target");
        for (const Entry& e : c.entries) {
            const fs::path at = base / e.name;
            switch (e.kind) {
            case Kind::folder: fs::create_directories(at); break;
            // The temporary stream writes one byte and closes at the end of the statement, leaving
            // a real file.
            case Kind::file: std::ofstream(at) << "x"; break;
            case Kind::linkToFolder: fs::create_directory_symlink(home_ / "target", at); break;
            // The link points at home_/gone, which no case ever creates.
            case Kind::danglingLink: fs::create_directory_symlink(home_ / "gone", at); break;
            }
        }
        EXPECT_EQ(AppPaths::hasLegacySupport(), c.expected);
    }
}

TEST_F(LegacySupportTest, MissingApplicationSupportFolderIsNoLegacy) {
    EXPECT_FALSE(AppPaths::hasLegacySupport());
    // A HOME that does not exist at all gives false as well.
    setenv("HOME", (home_ / "no" / "such" / "home").c_str(), 1);
    EXPECT_FALSE(AppPaths::hasLegacySupport());
}

} // namespace
} // namespace brimwell
