#include "RavenmoorApp/Shell/AppSettings.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"
#include "Support/ScratchFolder.hpp"

#include <QSignalSpy>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace brimwell {
namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    testing::ScratchFolder scratch;
    std::filesystem::path file = scratch / "Brimwell" / "defaults.json";
};

TEST_F(UserDefaultsTest, KindsStayApartAcrossAWriteAndAFreshRead) {
    {
        UserDefaults defaults(file);
        EXPECT_TRUE(defaults.setValue("flag", false));
        EXPECT_TRUE(defaults.setValue("text", std::string("false")));
        EXPECT_TRUE(defaults.setValue("count", std::int64_t{3}));
        EXPECT_TRUE(defaults.setValue("ratio", 0.5));
    }
    UserDefaults reread(file);
    EXPECT_EQ(reread.boolean("flag"), false);
    EXPECT_EQ(reread.boolean("text"), std::nullopt);
    EXPECT_EQ(reread.string("text"), "false");
    EXPECT_EQ(reread.string("flag"), std::nullopt);
    EXPECT_EQ(reread.value("count"), DefaultsValue(std::int64_t{3}));
    EXPECT_EQ(reread.value("ratio"), DefaultsValue(0.5));
    EXPECT_EQ(reread.value("missing"), std::nullopt);
    // Written whole through a temporary file that does not stay behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST_F(UserDefaultsTest, TheTwoSettingsReadAsTheAppExpects) {
    UserDefaults defaults(file);
    EXPECT_TRUE(AppSettings::thresholdAlertsEnabled(defaults));
    EXPECT_EQ(AppSettings::appearancePreference(defaults), AppearancePreference::system);

    struct Case {
        DefaultsValue alerts;
        bool enabled;
    };
    for (const auto& c : {Case{false, false}, Case{true, true}, Case{std::string("false"), true},
                          Case{std::int64_t{0}, true}, Case{0.0, true}}) {
        defaults.setValue(AppSettings::thresholdAlertsEnabledKey, c.alerts);
        EXPECT_EQ(AppSettings::thresholdAlertsEnabled(defaults), c.enabled);
    }
    defaults.setValue(AppSettings::appearancePreferenceKey, std::string("dark"));
    EXPECT_EQ(AppSettings::appearancePreference(defaults), AppearancePreference::dark);
    defaults.setValue(AppSettings::appearancePreferenceKey, std::string("Dark"));
    EXPECT_EQ(AppSettings::appearancePreference(defaults), AppearancePreference::system);
    defaults.setValue(AppSettings::appearancePreferenceKey, true);
    EXPECT_EQ(AppSettings::appearancePreference(defaults), AppearancePreference::system);
}

TEST_F(UserDefaultsTest, AnEmptyFileReadsAsNoSettingsAndTheNextChangeFillsIt) {
    for (const char* content : {"", " \n"}) {
        testing::writeFile(file, content);
        UserDefaults defaults(file);
        EXPECT_TRUE(AppSettings::thresholdAlertsEnabled(defaults));
        EXPECT_TRUE(defaults.setValue(AppSettings::thresholdAlertsEnabledKey, false));
        EXPECT_EQ(nlohmann::json::parse(testing::readFile(file)).at("thresholdAlertsEnabled"), false);
        EXPECT_EQ(defaults.notice(), std::nullopt);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
    }
}

// Every other entry (and the hand edits of the file) would be lost by writing over it.
TEST_F(UserDefaultsTest, AFileThatCannotBeReadIsSetAsideBeforeTheFirstWriteAndNeverAtStart) {
    struct Case {
        const char* name;
        std::string content;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"trailing comma", "{\"appearancePreference\": \"dark\", \"window\": {\"x\": 4},}\n", "not valid JSON"},
        {"cut short", "{\"thresholdAlertsEnabled\": fal", "not valid JSON"},
        {"not an object", "[false]", "no JSON object"},
        {"not UTF-8", "\xff\xfe", "not valid JSON"},
        {"a number that would be rounded", "{\"ratio\": 0.1000000000000000000001}", "not valid JSON"},
        {"too large", "{\"pad\": \"" + std::string(1 << 20, 'x') + "\"}", "larger than 1 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file.parent_path());
        testing::writeFile(file, c.content);
        {
            UserDefaults defaults(file);
            EXPECT_TRUE(AppSettings::thresholdAlertsEnabled(defaults));
            EXPECT_EQ(defaults.notice(), std::nullopt);
        }
        // A start alone changes nothing.
        EXPECT_EQ(testing::readFile(file), c.content);

        UserDefaults defaults(file);
        QSignalSpy notices(&defaults, &UserDefaults::noticeChanged);
        EXPECT_TRUE(defaults.setValue(AppSettings::thresholdAlertsEnabledKey, false));
        EXPECT_TRUE(defaults.setValue(AppSettings::appearancePreferenceKey, std::string("light")));
        EXPECT_EQ(nlohmann::json::parse(testing::readFile(file)),
                  nlohmann::json({{"thresholdAlertsEnabled", false}, {"appearancePreference", "light"}}));

        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
            if (entry.path() != file) aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(aside[0].filename().string().starts_with("defaults.json.unreadable-")) << aside[0];
        EXPECT_EQ(testing::readFile(aside[0]), c.content);
        // Said once, naming the file, the reason and the copy.
        EXPECT_EQ(notices.count(), 1);
        ASSERT_TRUE(defaults.notice());
        EXPECT_EQ(*defaults.notice(), "Brimwell could not read " + file.string() + " (" + c.reason +
                                          "). It was kept as " + aside[0].filename().string() +
                                          ", and your settings are saved in a new file.");
    }
}

TEST_F(UserDefaultsTest, SomethingOtherThanAFileIsNeitherWaitedOnNorWrittenOver) {
    ::alarm(10); // a blocked open() ends the program instead of hanging the suite
    std::filesystem::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    UserDefaults defaults(file);
    EXPECT_TRUE(AppSettings::thresholdAlertsEnabled(defaults));
    EXPECT_TRUE(defaults.setValue(AppSettings::thresholdAlertsEnabledKey, false));
    ::alarm(0);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    bool pipeKept = false;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        pipeKept = pipeKept || entry.symlink_status().type() == std::filesystem::file_type::fifo;
    EXPECT_TRUE(pipeKept);
    EXPECT_NE(defaults.notice().value_or("").find("(not a regular file)"), std::string::npos);
}

TEST_F(UserDefaultsTest, AFileThatCannotBeMovedAsideIsNeverWrittenOver) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
    testing::writeFile(file, "{\"appearancePreference\": \"dark\",}");
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.setValue(AppSettings::thresholdAlertsEnabledKey, false));
    EXPECT_FALSE(AppSettings::thresholdAlertsEnabled(defaults)); // kept in memory
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(testing::readFile(file), "{\"appearancePreference\": \"dark\",}");
    EXPECT_NE(defaults.notice().value_or("").find("could not move it aside (Permission denied)"), std::string::npos);
}

TEST_F(UserDefaultsTest, TheSetAsideNameCarriesTheUtcTime) {
    EXPECT_EQ(UserDefaults::unreadableCopyName(file, Date::since1970(1797286500.9)),
              "defaults.json.unreadable-20261214T221500Z");
}

TEST_F(UserDefaultsTest, EntriesOfOtherKindsAndOtherKeysSurviveAChange) {
    testing::writeFile(file, R"({"window": {"x": 4}, "list": [1, 2], "appearancePreference": "light"})");
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.value("window"), std::nullopt);
    defaults.setValue(AppSettings::thresholdAlertsEnabledKey, false);
    defaults.removeValue(AppSettings::appearancePreferenceKey);
    const auto j = nlohmann::json::parse(testing::readFile(file));
    EXPECT_EQ(j.at("window").at("x"), 4);
    EXPECT_EQ(j.at("list").size(), 2u);
    EXPECT_FALSE(j.contains("appearancePreference"));
}

TEST_F(UserDefaultsTest, EveryChangeIsAnnouncedAndAFailedWriteKeepsTheValue) {
    UserDefaults defaults(file);
    QSignalSpy changes(&defaults, &UserDefaults::changed);
    defaults.setValue("appearancePreference", std::string("dark"));
    defaults.setValue("appearancePreference", std::string("dark"));
    defaults.removeValue("appearancePreference");
    ASSERT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.at(0).at(0).toString(), "appearancePreference");

    testing::writeFile(scratch / "blocked", "a file where a folder should be");
    UserDefaults unwritable(scratch / "blocked" / "defaults.json");
    EXPECT_FALSE(unwritable.setValue("thresholdAlertsEnabled", false));
    EXPECT_EQ(unwritable.boolean("thresholdAlertsEnabled"), false);
}

TEST_F(UserDefaultsTest, StandardFileFollowsXdgConfigHomeWhenAbsolute) {
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = savedXdg ? savedXdg : "";
    ::setenv("XDG_CONFIG_HOME", "/srv/conf", 1);
    EXPECT_EQ(UserDefaults::standardFile(), "/srv/conf/Brimwell/defaults.json");
    ::setenv("XDG_CONFIG_HOME", "relative/conf", 1);
    EXPECT_EQ(UserDefaults::standardFile().filename(), "defaults.json");
    EXPECT_EQ(UserDefaults::standardFile().parent_path().parent_path().filename(), ".config");
    if (savedXdg)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace brimwell
