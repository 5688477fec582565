#include "RavenmoorApp/Shell/AppSettings.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"
#include "Support/ScratchFolder.hpp"

#include <QSignalSpy>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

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

TEST_F(UserDefaultsTest, ACorruptFileReadsAsNoSettingsAndTheNextChangeRepairsIt) {
    for (const char* content : {"{\"thresholdAlertsEnabled\": fal", "[false]", "", "\xff\xfe"}) {
        testing::writeFile(file, content);
        UserDefaults defaults(file);
        EXPECT_TRUE(AppSettings::thresholdAlertsEnabled(defaults)) << content;
        EXPECT_TRUE(defaults.setValue(AppSettings::thresholdAlertsEnabledKey, false));
        EXPECT_EQ(nlohmann::json::parse(testing::readFile(file)).at("thresholdAlertsEnabled"), false);
    }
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
