/*
 * Gives each installer test a fresh home folder inside a scratch directory, with HOME pointed
 * there and a .claude folder made. It writes a shell script at shimSource that prints the
 * VRX_WRAPPED_STATUSLINE variable. Helpers build a StatusLineInstaller from the settings path and
 * the support folder, install at a fixed time, and read back the settings and the marker.
 * runStatusCommand runs the installed statusLine command through sh, so a test can see which
 * earlier command would be wrapped. TearDown restores HOME to its earlier value, or unsets it if
 * there was none.
 */
#pragma once

#include "UsageGauge/StatusLineInstaller.hpp"

#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace brimwell::testing {

// A home folder of its own per test, with Claude Code's folder in it, $HOME pointed there,
// and a stand-in helper that prints the earlier command it was handed.
class InstallerTest : public ::testing::Test {
protected:
    static constexpr double installTime = 1765720000.5;

    void SetUp() override {
        if (const char* home = std::getenv("HOME")) savedHome_ = home;
        ::setenv("HOME", home().c_str(), 1);
        std::filesystem::create_directories(home() / ".claude");
        writeFile(shimSource(), "#!/bin/sh\nprintf '%s' \"$VRX_WRAPPED_STATUSLINE\"\n");
    }
    void TearDown() override {
        if (savedHome_) {
            ::setenv("HOME", savedHome_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }

    std::filesystem::path home() const { return scratch_ / "home"; }
    std::filesystem::path settingsPath() const { return home() / ".claude/settings.json"; }
    std::filesystem::path support() const { return home() / "Library/Application Support/Brimwell"; }
    std::filesystem::path shimSource() const { return scratch_ / "bundle/brimwell-statusline"; }

    StatusLineInstaller installer() const { return StatusLineInstaller(settingsPath(), support()); }
    void install() const { installer().install(shimSource(), Date::since1970(installTime)); }

    nlohmann::json settings() const { return nlohmann::json::parse(readFile(settingsPath())); }
    void writeSettings(const nlohmann::json& value) const { writeFile(settingsPath(), value.dump(2)); }
    // A marker that is missing, unreadable or not valid marker JSON comes back as nullopt instead
    // of failing the test here.
    std::optional<StatusLineInstaller::InstallMarker> marker() const {
        try {
            return nlohmann::json::parse(readFile(installer().markerURL())).get<StatusLineInstaller::InstallMarker>();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    std::string statusCommand() const { return settings().at("statusLine").at("command").get<std::string>(); }

    // What the shell makes of the installed command line: the stand-in helper prints the
    // earlier command it received.
    std::string runStatusCommand() const {
        // The command is passed to sh -c as one quoted word, so the shell parses it just as the
        // installed line reads.
        std::string line = "sh -c " + shellWord(statusCommand());
        std::string out;
        if (FILE* pipe = ::popen(line.c_str(), "r")) {
            char buffer[4096];
            // Reads until end of file; if popen fails the result stays empty.
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
            ::pclose(pipe);
        }
        return out;
    }

    // Names in a folder that look like temporary files of ours.
    static std::vector<std::string> temporaries(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            auto name = entry.path().filename().string();
            // The name must be longer than ".tmp" itself, so an entry named only ".tmp" is not
            // counted.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) names.push_back(name);
        }
        return names;
    }

    ScratchFolder scratch_;

private:
    static std::string shellWord(const std::string& text) {
        std::string out = "'";
        // Each single quote closes the quoting, adds an escaped quote and reopens, so it's becomes
        // 'it'\''s'.
        for (char c : text) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }

    // nullopt when HOME was unset at SetUp, so TearDown unsets it again.
    std::optional<std::string> savedHome_;
};

} // namespace brimwell::testing
