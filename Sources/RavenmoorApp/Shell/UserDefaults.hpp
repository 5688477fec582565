#pragma once

#include "Platform/Date.hpp"

#include <QObject>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace brimwell {

// One stored setting. The kinds stay apart: the text "false" is not the boolean false.
using DefaultsValue = std::variant<bool, std::int64_t, double, std::string>;

// The app's user settings: a JSON object of keys in one file, $XDG_CONFIG_HOME (or
// ~/.config)/Brimwell/defaults.json. Read once when first needed and kept in memory; every
// change reads the file again as it is then (a hand edit made meanwhile keeps its keys) and
// rewrites it whole and atomically with the change on top, as the owner's readable file. A
// symbolic link there (a dotfiles repository) stays: the file it points to is replaced in its
// own folder. Every change in the process is announced by `changed`. A missing or empty file
// reads as no settings. A file that cannot be read (not JSON, no object, too large, no regular
// file, no permission) also reads as no settings but is never written over: the first change
// that finds it so renames it aside to defaults.json.unreadable-<UTC time> and says so in
// notice(); reading alone never changes it. Entries of kinds this store does not know
// (arrays, objects, null) are kept as they are. The first read removes the temporary files of
// earlier runs killed while they wrote. Main thread only.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The settings in `file` (nothing is read or created until needed). Never throws.
    explicit UserDefaults(std::filesystem::path file, QObject* parent = nullptr);
    ~UserDefaults() override;

    // The process's one store on the standard file; created on first use.
    static UserDefaults& standard();
    // $XDG_CONFIG_HOME when set and absolute, else ~/.config, + Brimwell/defaults.json.
    static std::filesystem::path standardFile();

    const std::filesystem::path& file() const { return file_; }

    // The value under `key`; none when missing or of a kind not listed in DefaultsValue.
    std::optional<DefaultsValue> value(const std::string& key) const;
    // The value when it is a boolean / a text; none otherwise (no conversion between kinds).
    std::optional<bool> boolean(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;

    // Stores `value` under `key`, writes the file and emits `changed` (also when the value was
    // equal; observers re-read). A failed write keeps the value in memory and returns false.
    bool setValue(const std::string& key, const DefaultsValue& value);
    // Removes `key`; same writing and signalling as setValue.
    bool removeValue(const std::string& key);

    // What the settings window should say about the file, once: that an unreadable file was
    // set aside (or could not be), or that a change could not be saved. None when all went
    // well; a later successful write clears only a failure to save.
    const std::optional<std::string>& notice() const { return notice_; }

    // The name an unreadable file is set aside under at `now`:
    // "defaults.json.unreadable-20261214T221500Z" (the file's own name, UTC time).
    static std::string unreadableCopyName(const std::filesystem::path& file, Date now);

signals:
    // Some setting changed in this process; `key` names it.
    void changed(const QString& key);
    // notice() changed.
    void noticeChanged();

private:
    struct Document;
    void load() const;
    bool change(const std::string& key, std::optional<nlohmann::json> newValue);
    std::optional<std::string> setAsideUnreadable(const std::string& why);
    bool write();
    void setNotice(std::optional<std::string> text, bool isFailure);

    std::filesystem::path file_;
    std::unique_ptr<Document> doc_;
    std::optional<std::string> notice_;
    bool noticeIsFailure_ = false;
};

} // namespace brimwell
