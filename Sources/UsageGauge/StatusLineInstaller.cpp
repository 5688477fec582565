#include "UsageGauge/StatusLineInstaller.hpp"

#include "UsageGauge/FileReplace.hpp"
#include "UsageModel/AppPaths.hpp"
#include "UsageModel/JsonDocument.hpp"

#include <nlohmann/json.hpp>

#include <system_error>
#include <unistd.h>

namespace brimwell {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* statusLineKey = "statusLine";
// Claude Code's settings are the user's file, not one of ours, so they get more room than
// our own small files; a bound still keeps a stray huge file off the main thread.
constexpr std::size_t settingsCap = std::size_t{16} << 20;
// The scratch files the writes of settings.json and of the marker rename into place.
constexpr std::string_view settingsScratchPrefix = ".settings.vrx.";
constexpr std::string_view markerScratchPrefix = ".statusline-install.";

// settings.json as read: its bytes (to put back exactly when a later step fails) and the
// object they hold.
struct Settings {
    bool existed = false;
    std::string bytes;
    json object = json::object();
};

// Everything a "statusLine" value can be, as JSON text that reads back to the same value.
std::string jsonString(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<json> parseBare(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    json value = json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

const json* statusLineOf(const json& settings) {
    auto it = settings.find(statusLineKey);
    return it == settings.end() ? nullptr : &*it;
}

std::string shellQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

} // namespace

void to_json(json& j, const StatusLineInstaller::InstallMarker& marker) {
    j = json{{"installed", marker.installed},
             {"shimPath", marker.shimPath},
             {"createdSettings", marker.createdSettings},
             {"installedAt", marker.installedAt}};
    if (marker.priorStatusLineJSON) {
        j["priorStatusLineJSON"] = *marker.priorStatusLineJSON;
    }
}

void from_json(const json& j, StatusLineInstaller::InstallMarker& marker) {
    // Typed strictly: nlohmann would otherwise read true as the number 1 and back.
    auto require = [&](const char* key, bool (json::*is)() const noexcept) -> const json& {
        const json& value = j.at(key);
        if (!(value.*is)()) {
            throw json::type_error::create(302, std::string("\"") + key + "\" has the wrong type", &value);
        }
        return value;
    };
    StatusLineInstaller::InstallMarker decoded;
    decoded.installed = require("installed", &json::is_boolean).get<bool>();
    decoded.shimPath = require("shimPath", &json::is_string).get<std::string>();
    decoded.createdSettings = require("createdSettings", &json::is_boolean).get<bool>();
    decoded.installedAt = require("installedAt", &json::is_number).get<double>();
    if (auto it = j.find("priorStatusLineJSON"); it != j.end() && !it->is_null()) {
        if (!it->is_string()) {
            throw json::type_error::create(302, "\"priorStatusLineJSON\" has the wrong type", &*it);
        }
        decoded.priorStatusLineJSON = it->get<std::string>();
    }
    marker = std::move(decoded);
}

namespace {

// The marker on disk, or none when it is missing or does not decode.
std::optional<StatusLineInstaller::InstallMarker> readMarker(const fs::path& path) {
    try {
        json document = json::parse(FileReplace::readWhole(path));
        return document.get<StatusLineInstaller::InstallMarker>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// settings.json as an object. An absent or empty file is an empty object; a file that
// cannot be read, is not JSON or holds no object throws, so it is never rewritten from
// scratch.
Settings readSettings(const fs::path& path) {
    Settings settings;
    std::error_code error;
    settings.existed = fs::exists(path, error);
    if (error) {
        // Neither there nor absent (a loop of links, a folder that cannot be searched):
        // writing a new file in its place could lose the real one.
        throw InstallerError("cannot read", path, error);
    }
    if (!settings.existed) {
        return settings;
    }
    // A named pipe, socket or device in its place reads as empty or never ends; the file
    // written in its place would replace it for good.
    const fs::file_type type = fs::status(path, error).type();
    if (!error && type != fs::file_type::regular && type != fs::file_type::directory) {
        throw InstallerError("cannot read", path, {}, "not a regular file");
    }
    settings.bytes = FileReplace::readWhole(path, settingsCap);
    if (settings.bytes.empty()) {
        return settings;
    }
    // Read through the guarded reader (no NUL byte, bounded nesting) and refused unless
    // every number would be written back as written: the whole file is rewritten, and a
    // byte of a key the installer does not own must never change.
    std::string refusal;
    auto object = parseJsonDocumentExactly(settings.bytes, &refusal);
    if (!object) {
        throw InstallerError("cannot read", path, {}, refusal.empty() ? "not valid JSON" : refusal);
    }
    settings.object = std::move(*object);
    if (!settings.object.is_object()) {
        throw InstallerError("cannot read", path, {}, "the settings are not a JSON object");
    }
    return settings;
}

void writeBytes(const fs::path& settingsURL, std::string_view bytes) {
    const fs::path target = FileReplace::followLinks(settingsURL);
    FileReplace::replaceWhole(target, FileReplace::temporaryBeside(target, settingsScratchPrefix), bytes);
}

// Whole, indented, keys sorted (nlohmann objects keep their keys in order).
void writeSettings(const fs::path& settingsURL, const json& settings) {
    std::string text;
    try {
        text = settings.dump(2) + "\n";
    } catch (const json::exception& e) {
        throw InstallerError("cannot write", settingsURL, {}, e.what());
    }
    writeBytes(settingsURL, text);
}

void writeMarker(const fs::path& appSupport, const fs::path& markerURL,
                 const StatusLineInstaller::InstallMarker& marker) {
    std::error_code error;
    fs::create_directories(appSupport, error);
    if (error) {
        throw InstallerError("cannot create", appSupport, error);
    }
    FileReplace::replaceOwnFile(markerURL, markerScratchPrefix, json(marker).dump());
}

// Puts settings.json back as it was before this install wrote it: its old bytes, or no
// file at all. Best effort: the caller is already reporting the failure that led here.
void restoreSettings(const fs::path& settingsURL, const Settings& before) {
    try {
        if (before.existed) {
            writeBytes(settingsURL, before.bytes);
        } else {
            std::error_code ignored;
            fs::remove(FileReplace::followLinks(settingsURL), ignored);
        }
    } catch (const InstallerError&) {
    }
}

// ".brimwell-statusline.": the scratch copy of the helper is named after what it replaces.
std::string shimScratchPrefix(const fs::path& destination) { return "." + destination.filename().string() + "."; }

void copyShim(const fs::path& source, const fs::path& destination) {
    std::error_code error;
    fs::create_directories(destination.parent_path(), error);
    if (error) {
        throw InstallerError("cannot create", destination.parent_path(), error);
    }
    // Copied aside and renamed into place: Claude Code may start the helper at any moment
    // and must find the old copy or the new one, never a half-copied file.
    const fs::path temporary = FileReplace::temporaryBeside(destination, shimScratchPrefix(destination));
    fs::remove(temporary, error);
    if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error)) {
        // The cleanup has its own code: it must not overwrite the reason of the failed copy.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw InstallerError("cannot copy the helper from", source, error ? error : std::make_error_code(std::errc::io_error));
    }
    fs::permissions(temporary, fs::perms(0755), error);
    if (::rename(temporary.c_str(), destination.c_str()) != 0) {
        std::error_code renameError(errno, std::generic_category());
        fs::remove(temporary, error);
        throw InstallerError("cannot replace", destination, renameError);
    }
}

} // namespace

StatusLineInstaller::StatusLineInstaller(std::optional<fs::path> settingsURL, std::optional<fs::path> appSupport,
                                         std::shared_ptr<const CodeSigner> signer)
    : settingsURL(settingsURL ? *settingsURL : AppPaths::home() / ".claude" / "settings.json"),
      appSupport(appSupport ? *appSupport : AppPaths::support()),
      signer(signer ? std::move(signer) : CodeSigner::platformDefault()) {}

void StatusLineInstaller::removeScratchFilesOfGoneInstalls() const {
    FileReplace::removeTemporariesOfGoneProcesses(settingsURL, settingsScratchPrefix);
    FileReplace::removeTemporariesOfGoneProcesses(markerURL(), markerScratchPrefix);
    FileReplace::removeTemporariesOfGoneProcesses(shimDestURL(), shimScratchPrefix(shimDestURL()));
}

fs::path StatusLineInstaller::shimDestURL() const { return appSupport / "bin" / AppPaths::shimName(); }

fs::path StatusLineInstaller::markerURL() const { return appSupport / "statusline-install.json"; }

fs::path StatusLineInstaller::backupURL() const {
    fs::path backup = settingsURL;
    backup += ".vrx-backup";
    return backup;
}

std::string StatusLineInstaller::commandLine(std::string_view shimPath, std::optional<std::string_view> earlierCommand) {
    if (!earlierCommand || earlierCommand->empty()) {
        return shellQuoted(shimPath);
    }
    return "VRX_WRAPPED_STATUSLINE=" + shellQuoted(*earlierCommand) + " " + shellQuoted(shimPath);
}

std::optional<std::string> StatusLineInstaller::commandString(const json* statusLine) {
    if (!statusLine) {
        return std::nullopt;
    }
    if (statusLine->is_string()) {
        return statusLine->get<std::string>();
    }
    if (statusLine->is_object()) {
        if (auto it = statusLine->find("command"); it != statusLine->end() && it->is_string()) {
            return it->get<std::string>();
        }
    }
    return std::nullopt;
}

StatusLineInstaller::State StatusLineInstaller::state() const {
    auto marker = readMarker(markerURL());
    if (!marker || !marker->installed) {
        return State::notInstalled;
    }
    json settings = json::object();
    try {
        settings = readSettings(settingsURL).object;
    } catch (const std::exception&) {
    }
    auto command = commandString(statusLineOf(settings));
    if (!command) {
        return State::conflict;
    }
    const std::string path = shimDestURL().string();
    // A path with a quote in it appears in the command only in its quoted form.
    const std::string quotedPath = shellQuoted(path);
    const std::string_view quotedInside = std::string_view(quotedPath).substr(1, quotedPath.size() - 2);
    bool runsOurCopy = command->find(path) != std::string::npos || command->find(quotedInside) != std::string::npos;
    return runsOurCopy ? State::installed : State::conflict;
}

void StatusLineInstaller::install(const fs::path& shimSource, Date now) const {
    const fs::path shimPath = shimDestURL();
    copyShim(shimSource, shimPath);
    try {
        if (!signer->verifies(shimPath)) {
            signer->signAdHoc(shimPath);
        }
    } catch (...) {
        // Signing never makes an installation fail.
    }

    Settings settings = readSettings(settingsURL);
    if (settings.existed) {
        std::error_code error;
        if (!fs::exists(fs::symlink_status(backupURL(), error))) {
            fs::copy_file(settingsURL, backupURL(), error);
        }
    }
    const auto marker = readMarker(markerURL());

    // The status line to hand over to: the one in use when it is not ours (also when a
    // marker says installed, since the user may have set a new one since), else the one
    // recorded at the first install, so the helper never wraps itself.
    std::optional<json> earlier;
    std::optional<std::string> earlierJSON;
    const json* current = statusLineOf(settings.object);
    if (current && !AppPaths::isOurShim(commandString(current))) {
        earlier = *current;
        earlierJSON = jsonString(*current);
    } else if (marker && marker->installed) {
        earlier = parseBare(marker->priorStatusLineJSON);
        earlierJSON = marker->priorStatusLineJSON;
    }
    std::optional<std::string> earlierCommand = earlier ? commandString(&*earlier) : std::nullopt;
    if (AppPaths::isOurShim(earlierCommand)) {
        earlierCommand.reset();
    }

    // The user's other keys of the entry (a padding, say) stay in force while the helper runs:
    // those of the entry in place, else of the one it took over from.
    json entry = json::object();
    if (current && current->is_object()) {
        entry = *current;
    } else if (earlier && earlier->is_object()) {
        entry = *earlier;
    }
    entry["type"] = "command";
    entry["command"] = commandLine(shimPath.string(), earlierCommand);
    settings.object[statusLineKey] = std::move(entry);
    writeSettings(settingsURL, settings.object);

    InstallMarker written;
    written.installed = true;
    written.shimPath = shimPath.string();
    written.priorStatusLineJSON = earlierJSON;
    written.createdSettings = marker ? marker->createdSettings : !settings.existed;
    written.installedAt = now.secondsSince1970();
    try {
        writeMarker(appSupport, markerURL(), written);
    } catch (const InstallerError&) {
        // Without the marker the replaced status line would be recorded nowhere and lost at
        // the next install, so the settings go back to what they were.
        restoreSettings(settingsURL, settings);
        throw;
    }
}

void StatusLineInstaller::uninstall() const {
    const auto marker = readMarker(markerURL());
    if (!marker) {
        return;
    }
    Settings settings = readSettings(settingsURL);
    const json* current = statusLineOf(settings.object);
    const bool replacedByUser = current && !AppPaths::isOurShim(commandString(current));
    if (!replacedByUser) {
        if (auto prior = parseBare(marker->priorStatusLineJSON)) {
            settings.object[statusLineKey] = *prior;
        } else {
            settings.object.erase(statusLineKey);
        }
        if (settings.object.empty() && marker->createdSettings) {
            std::error_code ignored;
            fs::remove(FileReplace::followLinks(settingsURL), ignored);
        } else {
            writeSettings(settingsURL, settings.object);
        }
    }
    std::error_code ignored;
    fs::remove(markerURL(), ignored);
}

} // namespace brimwell
