/*
 * Checks homeDirectory: an absolute $HOME is taken verbatim, and anything else falls back to the
 * user's password-database home. HomeVariable sets or clears the variable for one case and
 * restores it afterwards.
 */
#include "Platform/Home.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace brimwell::platform {
namespace {

// Sets or clears $HOME for one test and puts the old value back.
class HomeVariable {
public:
    // saved_ stays empty when HOME was unset, so the destructor unsets it again rather than
    // leaving the test's value behind.
    explicit HomeVariable(const char* value) {
        if (const char* old = std::getenv("HOME")) saved_ = old;
        if (value) {
            setenv("HOME", value, 1);
        } else {
            unsetenv("HOME");
        }
    }
    ~HomeVariable() {
        if (saved_) {
            setenv("HOME", saved_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }
    HomeVariable(const HomeVariable&) = delete;
    HomeVariable& operator=(const HomeVariable&) = delete;

private:
    std::optional<std::string> saved_;
};

// The expected fallback: the record's home when it is absolute, else "/", as when no record
// exists.
std::filesystem::path userRecordHome() {
    const passwd* entry = getpwuid(getuid());
    if (entry && entry->pw_dir && entry->pw_dir[0] == '/') return entry->pw_dir;
    return "/";
}

TEST(Home, AbsoluteHomeVariableWinsElseTheUserRecord) {
    const std::filesystem::path record = userRecordHome();
    // Relative, tilde, empty and unset values all fall back to the record; tilde is not expanded,
    // and spaces and a trailing slash are kept.
    const struct {
        const char* home;
        std::filesystem::path expected;
    } cases[] = {
        {"/tmp/brimwell-home", "/tmp/brimwell-home"},
        {"/tmp/with space/ and-trailing/", "/tmp/with space/ and-trailing/"},
        {"/", "/"},
        {"relative/home", record},
        {"./home", record},
        {"~", record},
        {"~/elsewhere", record},
        {"", record},
        {nullptr, record},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home ? c.home : "(unset)");
        HomeVariable home(c.home);
        EXPECT_EQ(homeDirectory(), c.expected);
    }
}

} // namespace
} // namespace brimwell::platform
