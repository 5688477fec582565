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
    const std::string broken = "{\"appearancePreference\": \"dark\",}";
    struct Case {
        const char* name;
        std::filesystem::path file;
        bool readOnlyFolder;
        const char* cause;
    };
    // A name that fits while its set-aside name (28 characters longer) does not: a way to
    // refuse the move that holds for root too, who may write into a read-only folder.
    const std::vector<Case> cases = {
        {"read-only folder", file, true, "Permission denied"},
        {"no room for the longer name", file.parent_path() / (std::string(240, 'd') + ".json"), false,
         "File name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readOnlyFolder && ::geteuid() == 0) continue;
        std::filesystem::remove_all(c.file.parent_path());
        testing::writeFile(c.file, broken);
        if (c.readOnlyFolder)
            std::filesystem::permissions(c.file.parent_path(),
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        UserDefaults defaults(c.file);
        EXPECT_FALSE(defaults.setValue(AppSettings::thresholdAlertsEnabledKey, false));
        EXPECT_FALSE(AppSettings::thresholdAlertsEnabled(defaults)); // kept in memory
        std::filesystem::permissions(c.file.parent_path(), std::filesystem::perms::owner_all);
        EXPECT_EQ(testing::readFile(c.file), broken);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.file.parent_path()), {}), 1);
        EXPECT_NE(defaults.notice().value_or("").find(std::string("could not move it aside (") + c.cause + ")"),
                  std::string::npos)
            << defaults.notice().value_or("");

        // Mended by hand later, the file is kept, with the change made meanwhile on top.
        testing::writeFile(c.file, R"({"appearancePreference": "dark", "thresholdAlertsEnabled": true, "keep": 1})");
        EXPECT_TRUE(defaults.setValue(AppSettings::appearancePreferenceKey, std::string("light")));
        EXPECT_EQ(nlohmann::json::parse(testing::readFile(c.file)),
                  nlohmann::json({{"appearancePreference", "light"}, {"thresholdAlertsEnabled", false}, {"keep", 1}}));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.file.parent_path()), {}), 1);
    }
}

// Caught half saved by an editor at start, then whole again (or removed) before the first
// change: what the file holds then is kept, and nothing is set aside or said.
TEST_F(UserDefaultsTest, AFileReadableAgainByTheFirstChangeIsKeptNotSetAside) {
    struct Case {
        const char* name;
        std::optional<std::string> later; // none: removed
        nlohmann::json written;
    };
    const std::vector<Case> cases = {
        {"saved whole", R"({"appearancePreference": "dark", "window": {"x": 4}})",
         {{"appearancePreference", "dark"}, {"window", {{"x", 4}}}, {"thresholdAlertsEnabled", false}}},
        {"removed", std::nullopt, {{"thresholdAlertsEnabled", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file.parent_path());
        testing::writeFile(file, "{\"appearancePreference\": \"da");
        UserDefaults defaults(file);
        EXPECT_EQ(AppSettings::appearancePreference(defaults), AppearancePreference::system);
        if (c.later)
            testing::writeFile(file, *c.later);
        else
            std::filesystem::remove(file);

        QSignalSpy notices(&defaults, &UserDefaults::noticeChanged);
        EXPECT_TRUE(defaults.setValue(AppSettings::thresholdAlertsEnabledKey, false));
        EXPECT_EQ(nlohmann::json::parse(testing::readFile(file)), c.written);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
        EXPECT_EQ(notices.count(), 0);
        EXPECT_EQ(defaults.notice(), std::nullopt);
        EXPECT_EQ(defaults.string(AppSettings::appearancePreferenceKey),
                  c.later ? std::optional<std::string>("dark") : std::nullopt);
    }
}

// Edited by hand while the app runs: the next change starts from what the file holds then,
// not from what was read at start.
TEST_F(UserDefaultsTest, AHandEditBetweenAReadAndAChangeIsKeptOrSetAside) {
    struct Case {
        const char* name;
        std::string edit;
        nlohmann::json written;
        bool setAside;
    };
    const std::vector<Case> cases = {
        {"valid", R"({"appearancePreference": "dark", "myNote": "hand edit", "thresholdAlertsEnabled": true})",
         {{"appearancePreference", "dark"}, {"myNote", "hand edit"}, {"thresholdAlertsEnabled", false}}, false},
        {"a key taken out", R"({"myNote": "hand edit"})", {{"myNote", "hand edit"}, {"thresholdAlertsEnabled", false}},
         false},
        {"not JSON", R"({"appearancePreference": "dark", "myNote": "hand edit",})", {{"thresholdAlertsEnabled", false}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file.parent_path());
        testing::writeFile(file, R"({"appearancePreference": "light", "window": {"x": 4}})");
        UserDefaults defaults(file);
        EXPECT_EQ(AppSettings::appearancePreference(defaults), AppearancePreference::light);
        testing::writeFile(file, c.edit);

        QSignalSpy notices(&defaults, &UserDefaults::noticeChanged);
        EXPECT_TRUE(defaults.setValue(AppSettings::thresholdAlertsEnabledKey, false));
        EXPECT_EQ(nlohmann::json::parse(testing::readFile(file)), c.written);
        EXPECT_EQ(defaults.string(AppSettings::appearancePreferenceKey),
                  c.written.contains("appearancePreference") ? std::optional<std::string>("dark") : std::nullopt);

        std::vector<std::filesystem::path> others;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
            if (entry.path() != file) others.push_back(entry.path());
        ASSERT_EQ(others.size(), c.setAside ? 1u : 0u);
        EXPECT_EQ(notices.count(), c.setAside ? 1 : 0);
        if (!c.setAside) continue;
        EXPECT_EQ(testing::readFile(others[0]), c.edit);
        EXPECT_EQ(defaults.notice().value_or(""), "Brimwell could not read " + file.string() +
                                                      " (not valid JSON). It was kept as " +
                                                      others[0].filename().string() +
                                                      ", and your settings are saved in a new file.");
    }
}

// Settings kept in a dotfiles repository and linked into place.
TEST_F(UserDefaultsTest, ALinkedFileIsReplacedWhereItLivesAndTheLinkStays) {
    const std::filesystem::path dotfiles = scratch / "dotfiles";
    const std::filesystem::path real = dotfiles / "brimwell" / "defaults.json";
    struct Case {
        const char* name;
        std::filesystem::path link;   // what defaults.json points to
        std::filesystem::path second; // when not empty: a link there, to real
    };
    const std::vector<Case> cases = {
        {"relative", "../dotfiles/brimwell/defaults.json", {}},
        {"absolute", real, {}},
        {"a chain of two", dotfiles / "current.json", dotfiles / "current.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::remove_all(dotfiles);
        testing::writeFile(real, R"({"appearancePreference": "dark", "myNote": "kept"})");
        std::filesystem::permissions(real, std::filesystem::perms(0640));
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::create_symlink(c.link, file);
        if (!c.second.empty()) std::filesystem::create_symlink("brimwell/defaults.json", c.second);

        UserDefaults defaults(file);
        EXPECT_TRUE(defaults.setValue(AppSettings::thresholdAlertsEnabledKey, false));
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(file)));
        EXPECT_EQ(std::filesystem::read_symlink(file), c.link);
        EXPECT_EQ(nlohmann::json::parse(testing::readFile(real)),
                  nlohmann::json({{"appearancePreference", "dark"}, {"myNote", "kept"}, {"thresholdAlertsEnabled", false}}));
        EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
        // Nothing left in either folder: the temporary file went beside the real one.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(real.parent_path()), {}), 1);
        EXPECT_EQ(defaults.notice(), std::nullopt);
    }
}

// A link whose file is gone (not yet made in the repository, or its folder not there) or
// holds what cannot be read: the link stays, and nothing is made where the user did not ask.
TEST_F(UserDefaultsTest, ALinkToNothingOrToAnUnreadableFileKeepsTheLink) {
    const std::filesystem::path real = scratch / "dotfiles" / "brimwell" / "defaults.json";
    const std::string broken = R"({"appearancePreference": "dark",)";
    struct Case {
        const char* name;
        bool folderThere;
        std::optional<std::string> content; // none: no file
        bool saved;
    };
    const std::vector<Case> cases = {
        {"no file yet", true, std::nullopt, true},
        {"no folder", false, std::nullopt, false},
        {"not JSON", true, broken, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::remove_all(scratch / "dotfiles");
        if (c.folderThere) std::filesystem::create_directories(real.parent_path());
        if (c.content) testing::writeFile(real, *c.content);
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::create_symlink(real, file);

        UserDefaults defaults(file);
        EXPECT_EQ(defaults.setValue(AppSettings::thresholdAlertsEnabledKey, false), c.saved);
        EXPECT_EQ(AppSettings::thresholdAlertsEnabled(defaults), false);
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(file)));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
        if (!c.saved) {
            EXPECT_FALSE(std::filesystem::exists(scratch / "dotfiles"));
            EXPECT_TRUE(defaults.notice().value_or("").starts_with("Your settings could not be saved: "))
                << defaults.notice().value_or("");
            continue;
        }
        EXPECT_EQ(nlohmann::json::parse(testing::readFile(real)), nlohmann::json({{"thresholdAlertsEnabled", false}}));
        if (!c.content) {
            EXPECT_EQ(defaults.notice(), std::nullopt);
            continue;
        }
        // Set aside beside the file it was, so the repository keeps it; the notice names it whole.
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(real.parent_path()))
            if (entry.path() != real) aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(testing::readFile(aside[0]), broken);
        EXPECT_NE(defaults.notice().value_or("").find("It was kept as " + aside[0].string() + ","), std::string::npos)
            << defaults.notice().value_or("");
    }
}

// Read back at every start: what is written stays readable and writable by its owner, and
// otherwise keeps the permissions it had.
TEST_F(UserDefaultsTest, TheFileStaysReadableAndWritableByItsOwner) {
    struct Case {
        std::optional<std::filesystem::perms> before; // none: no file
        std::filesystem::perms after;
    };
    using std::filesystem::perms;
    for (const auto& c : {Case{std::nullopt, perms(0600)}, Case{perms(0644), perms(0644)},
                          Case{perms(0400), perms(0600)}, Case{perms(0200), perms(0600)},
                          Case{perms(0000), perms(0600)}, Case{perms(0444), perms(0644)}}) {
        SCOPED_TRACE(c.before ? static_cast<int>(*c.before) : -1);
        std::filesystem::remove_all(file.parent_path());
        if (c.before) {
            testing::writeFile(file, "{}");
            std::filesystem::permissions(file, *c.before);
        }
        UserDefaults defaults(file);
        EXPECT_TRUE(defaults.setValue(AppSettings::thresholdAlertsEnabledKey, false));
        EXPECT_EQ(std::filesystem::status(file).permissions(), c.after);
    }
}

// A run killed between writing its temporary file and renaming it leaves the file behind.
TEST_F(UserDefaultsTest, TheFirstReadRemovesTemporaryFilesOfKilledRuns) {
    testing::writeFile(file, "{}");
    const auto gone = file.parent_path() / ".defaults.2147483647.tmp"; // above any process identifier
    const auto running = file.parent_path() / (".defaults." + std::to_string(::getppid()) + ".tmp");
    testing::writeFile(gone, "{\"appearancePreference\": \"dar");
    testing::writeFile(running, "{}");
    UserDefaults defaults(file);
    EXPECT_TRUE(std::filesystem::exists(gone)); // nothing is touched before it is needed
    EXPECT_TRUE(AppSettings::thresholdAlertsEnabled(defaults));
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_TRUE(std::filesystem::exists(running));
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
