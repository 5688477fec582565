#include "RavenmoorApp/Shell/UserDefaults.hpp"

#include "Platform/Clock.hpp"
#include "Platform/FileAccess.hpp"
#include "Platform/Home.hpp"
#include "UsageGauge/FileReplace.hpp"
#include "UsageModel/JsonDocument.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace brimwell {

struct UserDefaults::Document {
    bool loaded = false;
    // What reads see: the file as last read, with this process's changes on top.
    nlohmann::json object = nlohmann::json::object();
    // The changes of this process that are not in the file yet (a write failed): made again
    // on top of the file at the next write. A removal is held as no value.
    std::map<std::string, std::optional<nlohmann::json>> unsaved;
};

namespace {

nlohmann::json toJson(const DefaultsValue& value) {
    return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

// Where this store's writes are put together before they are renamed over the file.
constexpr std::string_view temporaryPrefix = ".defaults.";

void applyTo(nlohmann::json& object, const std::string& key, const std::optional<nlohmann::json>& value) {
    if (value)
        object[key] = *value;
    else
        object.erase(key);
}

std::optional<DefaultsValue> fromJson(const nlohmann::json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number_integer()) {
        if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return static_cast<double>(j.get<std::uint64_t>());
        return j.get<std::int64_t>();
    }
    if (j.is_number_float()) return j.get<double>();
    if (j.is_string()) return j.get<std::string>();
    return std::nullopt;
}

} // namespace

UserDefaults::UserDefaults(std::filesystem::path file, QObject* parent)
    : QObject(parent), file_(std::move(file)), doc_(std::make_unique<Document>()) {}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
    static UserDefaults* shared = new UserDefaults(standardFile()); // lives to the process's end
    return *shared;
}

std::filesystem::path UserDefaults::standardFile() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        base = xdg;
    else
        base = platform::homeDirectory() / ".config";
    return base / "Brimwell" / "defaults.json";
}

namespace {

struct ReadObject {
    nlohmann::json object = nlohmann::json::object();
    std::optional<std::string> unreadable; // why, when the file is there but unusable
};

// The object in the file; an empty one for a missing or empty file, and for anything else
// an empty one with the reason it could not be used.
ReadObject readObject(const std::filesystem::path& file) {
    ReadObject result;
    const auto read = platform::readRegularFile(file);
    if (!read.bytes) {
        if (read.error == platform::fileTooLarge())
            result.unreadable = "larger than 1 MiB";
        else if (!read.missing())
            result.unreadable = read.error.message();
        return result;
    }
    if (read.bytes->find_first_not_of(" \t\r\n") == std::string::npos) return result;
    // Guarded (bounded nesting, numbers that write back as written): the whole file is
    // written back at the next change, keys this store does not know included.
    auto json = parseJsonDocumentExactly(*read.bytes);
    if (!json) {
        result.unreadable = "not valid JSON";
    } else if (!json->is_object()) {
        result.unreadable = "no JSON object";
    } else {
        result.object = std::move(*json);
    }
    return result;
}

} // namespace

std::string UserDefaults::unreadableCopyName(const std::filesystem::path& file, Date now) {
    const auto seconds = static_cast<std::time_t>(std::floor(now.secondsSince1970()));
    std::tm utc{};
    char stamp[32] = "unknown-time";
    if (::gmtime_r(&seconds, &utc)) std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return file.filename().string() + ".unreadable-" + stamp;
}

void UserDefaults::load() const {
    if (doc_->loaded) return;
    doc_->object = readObject(file_).object;
    doc_->loaded = true;
    FileReplace::removeTemporariesOfGoneProcesses(file_, temporaryPrefix);
}

std::optional<DefaultsValue> UserDefaults::value(const std::string& key) const {
    load();
    const auto it = doc_->object.find(key);
    if (it == doc_->object.end()) return std::nullopt;
    return fromJson(*it);
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const {
    const auto v = value(key);
    if (v && std::holds_alternative<bool>(*v)) return std::get<bool>(*v);
    return std::nullopt;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    const auto v = value(key);
    if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
    return std::nullopt;
}

bool UserDefaults::setValue(const std::string& key, const DefaultsValue& newValue) {
    return change(key, toJson(newValue));
}

bool UserDefaults::removeValue(const std::string& key) { return change(key, std::nullopt); }

bool UserDefaults::change(const std::string& key, std::optional<nlohmann::json> newValue) {
    load();
    applyTo(doc_->object, key, newValue);
    doc_->unsaved[key] = std::move(newValue);
    const bool written = write();
    emit changed(QString::fromStdString(key));
    return written;
}

// Moves the unreadable file to a name that says so, never over another file, and returns
// what to tell the user about it (nothing when it has gone meanwhile); none, with the failure
// said, when it is still in the way. Behind a link that is the file the link points to, moved
// within its own folder so the link stays for the new file; a link to something that is no
// file (a folder, a loop of links) is moved instead, and what it points to stays untouched.
std::optional<std::string> UserDefaults::setAsideUnreadable(const std::string& why) {
    std::filesystem::path unreadable = FileReplace::followLinks(file_);
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(unreadable, error))) unreadable = file_;
    const std::filesystem::path folder = unreadable.parent_path();
    const std::string base = unreadableCopyName(unreadable, platform::systemNow());
    std::filesystem::path aside = folder / base;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, error)) && n < 100; ++n)
        aside = folder / (base + "-" + std::to_string(n));
    if (::rename(unreadable.c_str(), aside.c_str()) != 0) {
        // Removed since it was read: nothing is left to keep, nor to say.
        if (errno == ENOENT) return std::string();
        const std::string cause = std::error_code(errno, std::generic_category()).message();
        setNotice("Brimwell could not read " + file_.string() + " (" + why + ") and could not move it aside (" +
                      cause + "), so your settings are kept only until Brimwell quits.",
                  true);
        return std::nullopt;
    }
    const std::string keptAs = folder == file_.parent_path()
                                   ? aside.filename().string()
                                   : std::filesystem::weakly_canonical(aside, error).string();
    return "Brimwell could not read " + file_.string() + " (" + why + "). It was kept as " + keptAs +
           ", and your settings are saved in a new file.";
}

// Starts from the file as it is now, not as it was read at start: an edit made by hand while
// the app runs keeps its keys, known and unknown, with this process's changes on top.
bool UserDefaults::write() {
    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    ReadObject onDisk = readObject(file_);
    std::string setAside;
    if (onDisk.unreadable) {
        auto said = setAsideUnreadable(*onDisk.unreadable);
        if (!said) return false;
        setAside = std::move(*said);
    }
    for (const auto& [key, value] : doc_->unsaved) applyTo(onDisk.object, key, value);
    doc_->object = std::move(onDisk.object);
    try {
        FileReplace::replaceOwnFile(file_, temporaryPrefix, doc_->object.dump(2) + "\n");
        doc_->unsaved.clear();
    } catch (const std::exception& e) {
        setNotice(setAside + (setAside.empty() ? "" : " ") + "Your settings could not be saved: " + e.what(), true);
        return false;
    }
    if (!setAside.empty())
        setNotice(std::move(setAside), false);
    else if (noticeIsFailure_)
        setNotice(std::nullopt, false);
    return true;
}

void UserDefaults::setNotice(std::optional<std::string> text, bool isFailure) {
    noticeIsFailure_ = isFailure;
    if (text == notice_) return;
    notice_ = std::move(text);
    emit noticeChanged();
}

} // namespace brimwell
