/*
 * Tests for StatusLineInstaller. The installer copies a helper into the support folder's bin and
 * points the settings file's statusLine at it, as a quoted shell command. Any earlier status
 * command is passed through a VRX_WRAPPED_STATUSLINE assignment. It keeps a byte backup of the
 * settings and a JSON marker, and state() reads the marker together with the current settings to
 * report notInstalled, installed or conflict. Most cases go through the fixture's install(),
 * settings(), marker() and runStatusCommand() helpers and check what uninstall() puts back.
 */
#include "InstallerFixture.hpp"

#include <sys/stat.h>

#include <algorithm>

namespace fs = std::filesystem;
using nlohmann::json;

namespace brimwell {
namespace {

using State = StatusLineInstaller::State;

// Adds nothing to the shared fixture; it gives the TEST_F cases below their own suite name.
class StatusLineInstallerTest : public testing::InstallerTest {};

// Wraps the path in single quotes without escaping, so it matches commandLine's output only for
// paths with no single quote, e.g. /h/bin/x becomes '/h/bin/x'.
std::string quotedPath(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(StatusLineInstallerCommand, QuotesForAPosixShell) {
    // A single quote inside the wrapped command closes the quoting, adds an escaped quote and
    // reopens it: echo it's becomes 'echo it'\''s'. The helper path is quoted separately after the
    // assignment.
    EXPECT_EQ(StatusLineInstaller::commandLine("/Users/u/Library/Application Support/Brimwell/bin/brimwell-statusline",
                                               "echo it's"),
              "VRX_WRAPPED_STATUSLINE='echo it'\\''s' "
              "'/Users/u/Library/Application Support/Brimwell/bin/brimwell-statusline'");
    // With nothing to wrap, whether absent or an empty string, no variable is set and only the
    // quoted path remains.
    EXPECT_EQ(StatusLineInstaller::commandLine("/h/bin/brimwell-statusline", std::nullopt),
              "'/h/bin/brimwell-statusline'");
    EXPECT_EQ(StatusLineInstaller::commandLine("/h/bin/brimwell-statusline", ""), "'/h/bin/brimwell-statusline'");
}

// With no settings file at first, install creates one holding only the statusLine. It writes no
// backup, because there are no earlier bytes, and records createdSettings true so that uninstall
// deletes the file.
TEST_F(StatusLineInstallerTest, FreshInstallCreatesSettingsAndUninstallDeletesThem) {
    EXPECT_EQ(installer().state(), State::notInstalled);
    install();

    const fs::path shim = installer().shimDestURL();
    EXPECT_EQ(shim, support() / "bin/brimwell-statusline");
    EXPECT_EQ(testing::readFile(shim), testing::readFile(shimSource()));
    // The copied helper must be executable for the shell to run it.
    EXPECT_EQ(fs::status(shim).permissions(), fs::perms(0755));
    EXPECT_EQ(settings(), (json{{"statusLine", {{"type", "command"}, {"command", quotedPath(shim)}}}}));
    EXPECT_FALSE(fs::exists(installer().backupURL()));
    const StatusLineInstaller::InstallMarker expected{true, shim.string(), std::nullopt, true, installTime};
    EXPECT_EQ(marker(), expected);
    EXPECT_EQ(installer().state(), State::installed);
    // With no earlier command to wrap, running the installed status command prints nothing.
    EXPECT_EQ(runStatusCommand(), "");
    // No scratch files are left behind in any of the three folders the install writes.
    EXPECT_TRUE(temporaries(home() / ".claude").empty());
    EXPECT_TRUE(temporaries(support()).empty());
    EXPECT_TRUE(temporaries(support() / "bin").empty());

    installer().uninstall();
    EXPECT_FALSE(fs::exists(settingsPath()));
    EXPECT_FALSE(fs::exists(installer().markerURL()));
    // Uninstall leaves the copied helper in place; only the settings and the marker are undone.
    EXPECT_TRUE(fs::exists(shim));
    EXPECT_EQ(installer().state(), State::notInstalled);
}

// A kill between writing and renaming leaves a scratch file that no later install reuses.
TEST_F(StatusLineInstallerTest, ScratchFilesOfGoneInstallsAreRemovedAndOthersKept) {
    // A process number that cannot belong to a live process, so its scratch files count as left by
    // a gone install.
    const std::string gone = "2147483647"; // above any process identifier
    // The test's parent process is alive, so files carrying its number must survive.
    const std::string running = std::to_string(::getppid());
    const fs::path claude = home() / ".claude";
    const fs::path bin = support() / "bin";
    // Scratch names are a per-folder prefix, a process number and .tmp; each folder gets one file
    // from a gone process and one from a live one.
    for (const auto& [folder, prefix] : {std::pair{claude, ".settings.vrx."}, std::pair{support(), ".statusline-install."},
                                         std::pair{bin, ".brimwell-statusline."}}) {
        testing::writeFile(folder / (prefix + gone + ".tmp"), "half");
        testing::writeFile(folder / (prefix + running + ".tmp"), "half");
    }
    // Its prefix is none of the installer's, so it is kept even though its process is gone.
    testing::writeFile(claude / (".other." + gone + ".tmp"), "not ours");

    installer().removeScratchFilesOfGoneInstalls();
    auto left = temporaries(claude);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".other." + gone + ".tmp", ".settings.vrx." + running + ".tmp"}));
    EXPECT_EQ(temporaries(support()), std::vector<std::string>{".statusline-install." + running + ".tmp"});
    EXPECT_EQ(temporaries(bin), std::vector<std::string>{".brimwell-statusline." + running + ".tmp"});
}

TEST_F(StatusLineInstallerTest, EarlierStatusLineIsWrappedAndRestoredExactly) {
    struct Case {
        const char* name;
        json statusLine;
        // nullopt when the earlier entry has no usable command, so the installed command sets no
        // variable.
        std::optional<std::string> wrapped; // the command the helper is handed
    };
    const std::vector<Case> cases = {
        {"plain string", "my-status", "my-status"},
        {"object with a further key", {{"type", "command"}, {"command", "~/bin/line.sh --short"}, {"padding", 0}},
         "~/bin/line.sh --short"},
        {"single quote", {{"type", "command"}, {"command", "echo it's"}}, "echo it's"},
        {"shell characters", R"x(printf '%s' "$(cat)" | jq -r '.model.id' # \ `x`)x",
         R"x(printf '%s' "$(cat)" | jq -r '.model.id' # \ `x`)x"},
        {"no command in it", {{"type", "static"}, {"text", "hi"}}, std::nullopt},
        {"a number", 42, std::nullopt},
        {"an earlier name of ours", "/opt/emberlode-statusline", std::nullopt},
    };
    // Each case clears the support folder and the backup, so every install starts as a first
    // install.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(support());
        fs::remove(installer().backupURL());
        const json original = {{"env", {{"FOO", "1"}}},
                               {"model", "opus"},
                               {"permissions", {{"allow", {"Bash(ls:*)", "Read(/etc/hosts)"}}}},
                               {"statusLine", c.statusLine}};
        writeSettings(original);
        // Kept as raw bytes because the backup is compared byte for byte, not as parsed JSON.
        const std::string originalBytes = testing::readFile(settingsPath());

        install();
        json after = settings();
        EXPECT_EQ(after.at("statusLine").at("type"), "command");
        // The entry's other keys stay in force while installed.
        json kept = after.at("statusLine");
        kept.erase("type");
        kept.erase("command");
        json theirs = c.statusLine.is_object() ? c.statusLine : json::object();
        theirs.erase("type");
        theirs.erase("command");
        EXPECT_EQ(kept, theirs);
        // Every top-level key other than statusLine is left untouched.
        after.erase("statusLine");
        json others = original;
        others.erase("statusLine");
        EXPECT_EQ(after, others);
        const std::string shim = installer().shimDestURL().string();
        EXPECT_EQ(statusCommand(), StatusLineInstaller::commandLine(shim, c.wrapped));
        // The run prints the wrapped command text, or nothing when there is none.
        EXPECT_EQ(runStatusCommand(), c.wrapped.value_or(""));
        EXPECT_EQ(testing::readFile(installer().backupURL()), originalBytes);
        auto written = marker();
        ASSERT_TRUE(written);
        EXPECT_FALSE(written->createdSettings);
        // Our own helper under an earlier name is never the status line to hand back.
        if (c.statusLine == "/opt/emberlode-statusline") {
            EXPECT_EQ(written->priorStatusLineJSON, std::nullopt);
        } else {
            EXPECT_EQ(json::parse(written->priorStatusLineJSON.value()), c.statusLine);
        }
        EXPECT_EQ(installer().state(), State::installed);

        installer().uninstall();
        json expected = original;
        if (c.statusLine == "/opt/emberlode-statusline") expected.erase("statusLine");
        EXPECT_EQ(settings(), expected);
        EXPECT_EQ(installer().state(), State::notInstalled);
    }
}

// A reinstall must not wrap its own command or overwrite the backup with already-installed
// settings.
TEST_F(StatusLineInstallerTest, SecondInstallWrapsTheSameCommandAndKeepsTheFirstBackup) {
    writeSettings({{"statusLine", "my-status"}});
    const std::string firstBytes = testing::readFile(settingsPath());
    install();
    const std::string firstCommand = statusCommand();

    install();
    EXPECT_EQ(statusCommand(), firstCommand);
    EXPECT_EQ(runStatusCommand(), "my-status");
    EXPECT_EQ(testing::readFile(installer().backupURL()), firstBytes);
    // The prior entry is stored as JSON text, so a plain string keeps its quotes.
    EXPECT_EQ(marker()->priorStatusLineJSON, "\"my-status\"");

    installer().uninstall();
    EXPECT_EQ(settings(), (json{{"statusLine", "my-status"}}));
}

// After the user replaces the entry the state is conflict. A reinstall then wraps the new entry
// and records it as the prior, so uninstall restores that one.
TEST_F(StatusLineInstallerTest, ReinstallInConflictWrapsTheStatusLineSetSince) {
    writeSettings({{"statusLine", "first-status"}});
    install();
    json changed = settings();
    changed["statusLine"] = {{"type", "command"}, {"command", "second-status"}};
    writeSettings(changed);
    EXPECT_EQ(installer().state(), State::conflict);

    install();
    EXPECT_EQ(installer().state(), State::installed);
    EXPECT_EQ(runStatusCommand(), "second-status");
    EXPECT_EQ(json::parse(marker()->priorStatusLineJSON.value()), changed["statusLine"]);

    installer().uninstall();
    EXPECT_EQ(settings(), changed);
}

// Adding keys beside our command does not make a conflict. A reinstall keeps them, but uninstall
// puts back the recorded prior entry, so padding returns to 2 and refreshInterval goes away.
TEST_F(StatusLineInstallerTest, KeysSetWhileInstalledSurviveAReinstall) {
    writeSettings({{"statusLine", {{"type", "command"}, {"command", "first-status"}, {"padding", 2}}}});
    install();
    json changed = settings();
    changed["statusLine"]["padding"] = 4;
    changed["statusLine"]["refreshInterval"] = 10;
    writeSettings(changed);
    EXPECT_EQ(installer().state(), State::installed);

    install();
    EXPECT_EQ(settings(), changed);
    EXPECT_EQ(runStatusCommand(), "first-status");

    installer().uninstall();
    EXPECT_EQ(settings(), (json{{"statusLine", {{"type", "command"}, {"command", "first-status"}, {"padding", 2}}}}));
}

// With the entry removed there is nothing new to wrap, so the reinstall falls back to the command
// recorded in the marker.
TEST_F(StatusLineInstallerTest, ReinstallAfterTheStatusLineWasRemovedKeepsTheFirstCommand) {
    writeSettings({{"statusLine", "first-status"}, {"theme", "dark"}});
    install();
    writeSettings({{"theme", "dark"}});
    EXPECT_EQ(installer().state(), State::conflict);

    install();
    EXPECT_EQ(runStatusCommand(), "first-status");
}

// In conflict, uninstall leaves the user's entry alone but still deletes the marker.
TEST_F(StatusLineInstallerTest, CommandReplacedByTheUserIsLeftOnUninstall) {
    writeSettings({{"statusLine", "first-status"}});
    install();
    writeSettings({{"statusLine", "their-own"}});
    EXPECT_EQ(installer().state(), State::conflict);

    installer().uninstall();
    EXPECT_EQ(settings(), (json{{"statusLine", "their-own"}}));
    EXPECT_FALSE(fs::exists(installer().markerURL()));
    EXPECT_EQ(installer().state(), State::notInstalled);
}

// An empty file is read as {}. It still counts as existing: the empty backup is written,
// createdSettings stays false, and uninstall writes {} instead of deleting the file.
TEST_F(StatusLineInstallerTest, EmptySettingsFileIsAnEmptyObject) {
    testing::writeFile(settingsPath(), "");
    install();
    EXPECT_EQ(settings(), (json{{"statusLine", {{"type", "command"}, {"command", quotedPath(installer().shimDestURL())}}}}));
    EXPECT_TRUE(fs::exists(installer().backupURL()));
    EXPECT_EQ(testing::readFile(installer().backupURL()), "");
    EXPECT_FALSE(marker()->createdSettings);

    installer().uninstall();
    EXPECT_EQ(settings(), json::object());
}

// An unknown key does not stop decoding, and a marker that says not installed still passes its
// createdSettings flag to the next install.
TEST_F(StatusLineInstallerTest, MarkerSayingNotInstalledStillGivesCreatedSettings) {
    testing::writeFile(installer().markerURL(),
                       R"({"installed":false,"shimPath":"/x","createdSettings":true,"installedAt":1,"extra":[1]})");
    writeSettings({{"theme", "dark"}});
    EXPECT_EQ(installer().state(), State::notInstalled);

    install();
    EXPECT_TRUE(marker()->createdSettings);
}

// Without a marker, even an entry that looks like the helper path is left byte for byte.
TEST_F(StatusLineInstallerTest, UninstallWithoutMarkerChangesNothing) {
    writeSettings({{"statusLine", "/x/bin/brimwell-statusline"}});
    const std::string before = testing::readFile(settingsPath());
    installer().uninstall();
    EXPECT_EQ(testing::readFile(settingsPath()), before);
}

// The settings already hold our command, so only the marker decides each case. A missing
// installedAt, a wrongly typed field, a top-level array or an empty file makes the marker unusable
// and gives notInstalled. A fractional time or a null prior entry is accepted.
TEST_F(StatusLineInstallerTest, MarkerDecodingDecidesTheState) {
    writeSettings({{"statusLine", StatusLineInstaller::commandLine(installer().shimDestURL().string(), std::nullopt)}});
    struct Case {
        const char* marker;
        State state;
    };
    const std::vector<Case> cases = {
        {R"({"installed":true,"shimPath":"/p","createdSettings":false,"installedAt":1.5})", State::installed},
        {R"({"installed":true,"shimPath":"/p","createdSettings":false,"installedAt":1,"priorStatusLineJSON":null})",
         State::installed},
        {R"({"installed":true,"shimPath":"/p","createdSettings":false})", State::notInstalled},
        {R"({"installed":1,"shimPath":"/p","createdSettings":false,"installedAt":1})", State::notInstalled},
        {R"({"installed":true,"shimPath":"/p","createdSettings":false,"installedAt":true})", State::notInstalled},
        {R"({"installed":true,"shimPath":"/p","createdSettings":false,"installedAt":1,"priorStatusLineJSON":7})",
         State::notInstalled},
        {R"([true])", State::notInstalled},
        {"", State::notInstalled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        testing::writeFile(installer().markerURL(), c.marker);
        EXPECT_EQ(installer().state(), c.state);
    }
}

TEST_F(StatusLineInstallerTest, SupportFolderWithAQuoteInItsName) {
    // The support folder's single quote reaches the quoted helper path, which exercises the same
    // escaping as commandLine.
    StatusLineInstaller quoted(settingsPath(), home() / "it's support");
    quoted.install(shimSource(), Date::since1970(installTime));
    EXPECT_EQ(quoted.state(), State::installed);
    EXPECT_EQ(runStatusCommand(), "");
}

TEST_F(StatusLineInstallerTest, LinkedSettingsKeepTheLinkAndThePermissions) {
    const fs::path real = home() / "dotfiles/claude/settings.json";
    testing::writeFile(real, R"({"theme":"dark"})");
    fs::permissions(real, fs::perms(0600));
    // A relative link, resolved from the settings file's folder to
    // home/dotfiles/claude/settings.json.
    fs::create_symlink("../dotfiles/claude/settings.json", settingsPath());

    install();
    // Writes go through the link to its target: the link stays a link, the target keeps mode 0600,
    // and the target's folder is left without scratch files.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(settingsPath())));
    EXPECT_EQ(json::parse(testing::readFile(real)).at("theme"), "dark");
    EXPECT_EQ(fs::status(real).permissions(), fs::perms(0600));
    EXPECT_TRUE(temporaries(real.parent_path()).empty());

    installer().uninstall();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(settingsPath())));
    EXPECT_EQ(json::parse(testing::readFile(real)), (json{{"theme", "dark"}}));
}

TEST_F(StatusLineInstallerTest, SettingsAreWrittenSortedAndIndented) {
    testing::writeFile(settingsPath(), R"({"zeta":{"b":1,"a":[true,null]},"alpha":"x/y","mid":2.5})");
    install();
    const std::string command = StatusLineInstaller::commandLine(installer().shimDestURL().string(), std::nullopt);
    // Output has sorted keys, a two-space indent and a final newline. A slash is not escaped and
    // 2.5 keeps its form; the command is encoded with dump() so that its quotes are escaped as the
    // writer escapes them.
    EXPECT_EQ(testing::readFile(settingsPath()),
              "{\n"
              "  \"alpha\": \"x/y\",\n"
              "  \"mid\": 2.5,\n"
              "  \"statusLine\": {\n"
              "    \"command\": " + json(command).dump() + ",\n"
              "    \"type\": \"command\"\n"
              "  },\n"
              "  \"zeta\": {\n"
              "    \"a\": [\n"
              "      true,\n"
              "      null\n"
              "    ],\n"
              "    \"b\": 1\n"
              "  }\n"
              "}\n");
}

TEST_F(StatusLineInstallerTest, DefaultLocationsFollowTheHomeFolder) {
    // Built with no arguments, it finds the same settings and support paths the fixture uses. The
    // backup sits beside the settings file and the marker sits inside the support folder.
    StatusLineInstaller defaults;
    EXPECT_EQ(defaults.settingsURL, settingsPath());
    EXPECT_EQ(defaults.appSupport, support());
    EXPECT_EQ(defaults.backupURL(), home() / ".claude/settings.json.vrx-backup");
    EXPECT_EQ(defaults.markerURL(), support() / "statusline-install.json");
}

// Records what the installer asks of code signing.
class RecordingSigner : public CodeSigner {
public:
    // The trailing underscore avoids the unsigned keyword.
    enum class Verdict { signedAlready, unsigned_, throws };
    explicit RecordingSigner(Verdict verdict) : verdict_(verdict) {}
    // Records the path before choosing a verdict, so a check that throws is still counted.
    bool verifies(const fs::path& path) const override {
        verified.push_back(path);
        if (verdict_ == Verdict::throws) throw std::runtime_error("no signing tool");
        return verdict_ == Verdict::signedAlready;
    }
    // Only records the request; nothing is signed.
    void signAdHoc(const fs::path& path) const override { signedPaths.push_back(path); }

    // Mutable because the overridden methods are const.
    mutable std::vector<fs::path> verified;
    mutable std::vector<fs::path> signedPaths;

private:
    Verdict verdict_;
};

TEST_F(StatusLineInstallerTest, CopyThatFailsVerificationIsSignedAndSigningNeverFailsTheInstall) {
    using Verdict = RecordingSigner::Verdict;
    struct Case {
        Verdict verdict;
        std::size_t signs;
    };
    // Only an unsigned verdict leads to one ad hoc signing. A throwing check leads to none, yet
    // the install still ends as installed.
    for (const auto& c : {Case{Verdict::signedAlready, 0}, Case{Verdict::unsigned_, 1}, Case{Verdict::throws, 0}}) {
        auto signer = std::make_shared<RecordingSigner>(c.verdict);
        StatusLineInstaller withSigner(settingsPath(), support(), signer);
        withSigner.install(shimSource(), Date::since1970(installTime));
        // Each install checks only the copied helper, and only once.
        EXPECT_EQ(signer->verified, std::vector<fs::path>{withSigner.shimDestURL()});
        EXPECT_EQ(signer->signedPaths.size(), c.signs);
        EXPECT_EQ(withSigner.state(), State::installed);
    }
}

} // namespace
} // namespace brimwell
