#include "RavenmoorApp/Shell/UserDefaults.hpp"

#include "Platform/Home.hpp"
#include "UsageGauge/FileReplace.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace brimwell {

struct UserDefaults::Document {
    bool loaded = false;
    nlohmann::json object = nlohmann::json::object();
};

namespace {

nlohmann::json toJson(const DefaultsValue& value) {
    return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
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

// The object in the file; an empty one for a file that is missing or holds anything else.
nlohmann::json readObject(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nlohmann::json::object();
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto json = nlohmann::json::parse(bytes.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return nlohmann::json::object();
    return json;
}

} // namespace

std::optional<DefaultsValue> UserDefaults::value(const std::string& key) const {
    if (!doc_->loaded) {
        doc_->object = readObject(file_);
        doc_->loaded = true;
    }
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
    value(key); // loads the file first, so other keys survive
    doc_->object[key] = toJson(newValue);
    const bool written = write();
    emit changed(QString::fromStdString(key));
    return written;
}

bool UserDefaults::removeValue(const std::string& key) {
    value(key);
    doc_->object.erase(key);
    const bool written = write();
    emit changed(QString::fromStdString(key));
    return written;
}

bool UserDefaults::write() {
    try {
        std::filesystem::create_directories(file_.parent_path());
        FileReplace::replaceWhole(file_, FileReplace::temporaryBeside(file_, ".defaults."), doc_->object.dump(2) + "\n",
                                  0600);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace brimwell
