// The installer when a step fails: nothing the user had may be lost or half-written.
#include "InstallerFixture.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace brimwell {
namespace {

using State = StatusLineInstaller::State;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class StatusLineInstallerFailureTest : public testing::InstallerTest {};

TEST_F(StatusLineInstallerFailureTest, SettingsThatAreNoJsonObjectAreNeverRewritten) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    // Each case leaves settings.json either not parseable as a JSON object or not writable back
    // unchanged, and each must make install throw.
    const std::vector<Case> cases = {
        {"unreadable", [](const fs::path& p) { fs::create_directories(p); }},
        {"loop of links", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }},
        {"not JSON", [](const fs::path& p) { testing::writeFile(p, "{\"theme\": \"dark\",}"); }},
        {"a list", [](const fs::path& p) { testing::writeFile(p, "[{\"statusLine\": \"x\"}]"); }},
        {"a string", [](const fs::path& p) { testing::writeFile(p, "\"statusLine\""); }},
        {"invalid UTF-8", [](const fs::path& p) { testing::writeFile(p, "{\"theme\": \"d\xff\xfe\"}"); }},
        {"comments", [](const fs::path& p) { testing::writeFile(p, "// mine\n{\"theme\": \"dark\"}"); }},
        {"number past a double", [](const fs::path& p) { testing::writeFile(p, "{\"limit\": 1e999}"); }},
        // Everything after a NUL byte would be lost on rewrite.
        {"NUL byte",
         [](const fs::path& p) { testing::writeFile(p, std::string("{\"theme\": \"dark\"}\0{\"keep\": 1}", 30)); }},
        // Would crash the writer, or come back as 200 MB.
        {"nested 100,000 deep",
         [](const fs::path& p) {
             testing::writeFile(p, "{\"deep\": " + std::string(100'000, '[') + std::string(100'000, ']') + "}");
         }},
        // Numbers that would come back rounded or as a double.
        {"integer beyond 64 bits",
         [](const fs::path& p) { testing::writeFile(p, "{\"id\": 123456789012345678901234567890}"); }},
        {"more digits than a double holds",
         [](const fs::path& p) { testing::writeFile(p, "{\"ratio\": 0.1000000000000000000001}"); }},
        {"named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
    };
    // This marker claims an earlier install whose prior status line was "mine". It is written
    // after the failed install to check uninstall against unreadable settings.
    const std::string earlierMarker =
        R"({"installed":true,"shimPath":"/p","createdSettings":false,"installedAt":1,"priorStatusLineJSON":"\"mine\""})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop shares one fixture, so the settings and support folder from the previous case
        // are removed first.
        fs::remove_all(settingsPath());
        fs::remove_all(support());
        c.make(settingsPath());
        std::error_code notAFile;
        // Content is read only from a regular file; a folder, a link loop or a pipe is compared by
        // type alone, since reading a pipe would block.
        const bool isFile = fs::is_regular_file(settingsPath(), notAFile);
        const std::string before = isFile ? testing::readFile(settingsPath()) : "";
        // symlink_status looks at the link itself, so the loop of links is checked as a link and
        // not followed.
        const fs::file_type typeBefore = fs::symlink_status(settingsPath(), notAFile).type();

        EXPECT_THROW(install(), InstallerError);
        EXPECT_EQ(fs::symlink_status(settingsPath(), notAFile).type(), typeBefore);
        EXPECT_EQ(isFile ? testing::readFile(settingsPath()) : "", before);
        EXPECT_FALSE(fs::exists(installer().backupURL()));
        EXPECT_FALSE(fs::exists(installer().markerURL()));

        testing::writeFile(installer().markerURL(), earlierMarker);
        // A marker beside unreadable settings is reported as a conflict, and uninstall refuses
        // while leaving settings and marker as they were.
        EXPECT_EQ(installer().state(), State::conflict);
        EXPECT_THROW(installer().uninstall(), InstallerError);
        EXPECT_EQ(fs::symlink_status(settingsPath(), notAFile).type(), typeBefore);
        EXPECT_EQ(isFile ? testing::readFile(settingsPath()) : "", before);
        EXPECT_EQ(testing::readFile(installer().markerURL()), earlierMarker);
        EXPECT_TRUE(temporaries(home() / ".claude").empty());
    }
}

TEST_F(StatusLineInstallerFailureTest, ErrorNamesTheFileAndTheCause) {
    testing::writeFile(settingsPath(), "[1]");
    try {
        install();
        FAIL() << "no error";
    } catch (const InstallerError& error) {
        EXPECT_EQ(error.path(), settingsPath());
        EXPECT_NE(std::string(error.what()).find(settingsPath().string()), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("not a JSON object"), std::string::npos);
    }
}

TEST_F(StatusLineInstallerFailureTest, NumbersThatSurviveAreKeptExactly) {
    // These are the uint64 maximum, the int64 minimum and the smallest subnormal double, all of
    // which must survive the rewrite. The search for the digits checks that the big one is not
    // written back as a double.
    const std::string numbers = R"({"big": 18446744073709551615, "low": -9223372036854775808, "half": 0.5, "tiny": 5e-324})";
    testing::writeFile(settingsPath(), numbers);
    install();
    json expected = json::parse(numbers);
    expected["statusLine"] = settings().at("statusLine");
    EXPECT_EQ(settings(), expected);
    EXPECT_NE(testing::readFile(settingsPath()).find("18446744073709551615"), std::string::npos);
}

TEST_F(StatusLineInstallerFailureTest, RefusedSettingsSayWhy) {
    struct Case {
        std::string content;
        std::string reason;
    };
    // "{\"a\": 1}" is eight characters, so the NUL follows at offset 8. 600 levels of nesting go
    // past the 512 limit that the message names.
    const Case cases[] = {
        {std::string("{\"a\": 1}\0", 9), "a NUL byte at offset 8"},
        {"{\"a\": " + std::string(600, '[') + std::string(600, ']') + "}", "nested deeper than 512 levels"},
        {"{\"id\": 123456789012345678901234567890}",
         "the number 123456789012345678901234567890 would not be written back as written"},
    };
    for (const auto& c : cases) {
        testing::writeFile(settingsPath(), c.content);
        try {
            install();
            ADD_FAILURE() << "no error for " << c.reason;
        } catch (const InstallerError& error) {
            EXPECT_EQ(error.what(), "cannot read " + settingsPath().string() + ": " + c.reason);
        }
    }
}

TEST_F(StatusLineInstallerFailureTest, FailedMarkerWriteLeavesSettingsAsTheyWere) {
    struct Case {
        const char* name;
        std::optional<std::string> settings; // none: no settings.json before the install
    };
    // The first case has two spaces before "theme", so the byte-for-byte comparison also catches
    // any reformatting.
    const std::vector<Case> cases = {
        {"existing settings", "{\"statusLine\": \"mine\",  \"theme\": \"dark\"}"},
        {"no settings", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(settingsPath());
        if (c.settings) testing::writeFile(settingsPath(), *c.settings);
        // A folder where the marker goes: the marker cannot be put in place.
        fs::create_directories(installer().markerURL() / "occupied");

        EXPECT_THROW(install(), InstallerError);
        EXPECT_EQ(fs::exists(settingsPath()), c.settings.has_value());
        if (c.settings) {
            EXPECT_EQ(testing::readFile(settingsPath()), *c.settings);
        }
        EXPECT_TRUE(temporaries(support()).empty());
        EXPECT_TRUE(temporaries(home() / ".claude").empty());

        // Once the marker can be written, the earlier command is still there to be wrapped.
        fs::remove_all(installer().markerURL());
        install();
        // The shell script prints the wrapped earlier command: "mine" when settings existed and
        // empty when the installer created them. Uninstall then restores the same JSON, or removes
        // the file it created.
        EXPECT_EQ(runStatusCommand(), c.settings ? "mine" : "");
        installer().uninstall();
        if (c.settings) {
            EXPECT_EQ(settings(), json::parse(*c.settings));
        } else {
            EXPECT_FALSE(fs::exists(settingsPath()));
        }
    }
}

// Without Claude's folder the installer throws and creates neither that folder nor the marker.
TEST_F(StatusLineInstallerFailureTest, WithoutClaudesFolderNothingIsWritten) {
    fs::remove_all(home() / ".claude");
    EXPECT_THROW(install(), InstallerError);
    EXPECT_FALSE(fs::exists(home() / ".claude"));
    EXPECT_FALSE(fs::exists(installer().markerURL()));
}

// The reason given is the copy's own, not the one of cleaning up after it.
TEST_F(StatusLineInstallerFailureTest, HelperSourceThatCannotBeReadSaysWhy) {
    struct Case {
        const char* name;
        fs::path source;
        std::errc code;
    };
    std::vector<Case> cases = {{"missing", scratch_ / "nowhere/brimwell-statusline", std::errc::no_such_file_or_directory}};
    // Root ignores file permissions, so the unreadable case only applies to other users.
    if (::geteuid() != 0) {
        fs::permissions(shimSource(), fs::perms::none);
        cases.push_back({"unreadable", shimSource(), std::errc::permission_denied});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            installer().install(c.source, Date::since1970(installTime));
            ADD_FAILURE() << "no error";
        } catch (const InstallerError& error) {
            // The error carries the copy's own code and the source path, not a later cleanup's.
            EXPECT_EQ(error.code(), std::make_error_code(c.code));
            EXPECT_EQ(error.path(), c.source);
        }
    }
}

// A missing source stops the install before settings are touched: no helper copied and no
// temporary files left in bin.
TEST_F(StatusLineInstallerFailureTest, MissingHelperSourceStopsBeforeSettings) {
    writeSettings({{"statusLine", "mine"}});
    const std::string before = testing::readFile(settingsPath());
    EXPECT_THROW(installer().install(scratch_ / "nowhere/brimwell-statusline", Date::since1970(installTime)),
                 InstallerError);
    EXPECT_EQ(testing::readFile(settingsPath()), before);
    EXPECT_FALSE(fs::exists(installer().shimDestURL()));
    EXPECT_TRUE(temporaries(support() / "bin").empty());
}

TEST_F(StatusLineInstallerFailureTest, UnwritableSettingsOnUninstallKeepTheMarker) {
    writeSettings({{"statusLine", "mine"}, {"theme", "dark"}});
    install();
    // A folder where the temporary settings file goes: the write cannot happen.
    fs::create_directories(home() / ".claude" / (".settings.vrx." + std::to_string(::getpid()) + ".tmp"));
    EXPECT_THROW(installer().uninstall(), InstallerError);
    EXPECT_TRUE(fs::exists(installer().markerURL()));
    // The marker is kept and the state stays installed, so uninstall can be tried again once
    // settings are writable.
    EXPECT_EQ(installer().state(), State::installed);
}

} // namespace
} // namespace brimwell
