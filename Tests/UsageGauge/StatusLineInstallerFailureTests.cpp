// The installer when a step fails: nothing the user had may be lost or half-written.
#include "InstallerFixture.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace brimwell {
namespace {

using State = StatusLineInstaller::State;

class StatusLineInstallerFailureTest : public testing::InstallerTest {};

TEST_F(StatusLineInstallerFailureTest, SettingsThatAreNoJsonObjectAreNeverRewritten) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"unreadable", [](const fs::path& p) { fs::create_directories(p); }},
        {"loop of links", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }},
        {"not JSON", [](const fs::path& p) { testing::writeFile(p, "{\"theme\": \"dark\",}"); }},
        {"a list", [](const fs::path& p) { testing::writeFile(p, "[{\"statusLine\": \"x\"}]"); }},
        {"a string", [](const fs::path& p) { testing::writeFile(p, "\"statusLine\""); }},
        {"invalid UTF-8", [](const fs::path& p) { testing::writeFile(p, "{\"theme\": \"d\xff\xfe\"}"); }},
        {"comments", [](const fs::path& p) { testing::writeFile(p, "// mine\n{\"theme\": \"dark\"}"); }},
        {"number past a double", [](const fs::path& p) { testing::writeFile(p, "{\"limit\": 1e999}"); }},
    };
    const std::string earlierMarker =
        R"({"installed":true,"shimPath":"/p","createdSettings":false,"installedAt":1,"priorStatusLineJSON":"\"mine\""})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(settingsPath());
        fs::remove_all(support());
        c.make(settingsPath());
        std::error_code notAFile;
        const bool isFile = fs::is_regular_file(settingsPath(), notAFile);
        const std::string before = isFile ? testing::readFile(settingsPath()) : "";

        EXPECT_THROW(install(), InstallerError);
        EXPECT_EQ(isFile ? testing::readFile(settingsPath()) : "", before);
        EXPECT_FALSE(fs::exists(installer().backupURL()));
        EXPECT_FALSE(fs::exists(installer().markerURL()));

        testing::writeFile(installer().markerURL(), earlierMarker);
        EXPECT_EQ(installer().state(), State::conflict);
        EXPECT_THROW(installer().uninstall(), InstallerError);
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

TEST_F(StatusLineInstallerFailureTest, FailedMarkerWriteLeavesSettingsAsTheyWere) {
    struct Case {
        const char* name;
        std::optional<std::string> settings; // none: no settings.json before the install
    };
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
        EXPECT_EQ(runStatusCommand(), c.settings ? "mine" : "");
        installer().uninstall();
        if (c.settings) {
            EXPECT_EQ(settings(), json::parse(*c.settings));
        } else {
            EXPECT_FALSE(fs::exists(settingsPath()));
        }
    }
}

TEST_F(StatusLineInstallerFailureTest, WithoutClaudesFolderNothingIsWritten) {
    fs::remove_all(home() / ".claude");
    EXPECT_THROW(install(), InstallerError);
    EXPECT_FALSE(fs::exists(home() / ".claude"));
    EXPECT_FALSE(fs::exists(installer().markerURL()));
}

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
    EXPECT_EQ(installer().state(), State::installed);
}

} // namespace
} // namespace brimwell
