/*
 * Recognises the app bundle around an executable laid out as root/Contents/MacOS/executable, with
 * a metadata file in Contents holding a non-empty string "identifier", and finds the helper shim
 * and notification icon inside it. main() resolves the running process's own bundle once and
 * caches it.
 */
#include "RavenmoorApp/Shell/AppBundle.hpp"

#include "Platform/FileAccess.hpp"
#include "UsageModel/AppPaths.hpp"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <system_error>

namespace brimwell {

std::optional<AppBundle> AppBundle::containing(const std::filesystem::path& executable) {
    const auto macos = executable.parent_path();
    const auto contents = macos.parent_path();
    if (macos.filename() != "MacOS" || contents.filename() != "Contents") return std::nullopt;
    const auto read = platform::readRegularFile(contents / metadataFileName);
    if (!read.bytes) return std::nullopt;
    // Parses without exceptions: malformed JSON yields a discarded value, which is rejected like a
    // non-object.
    const auto json = nlohmann::json::parse(*read.bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto it = json.find("identifier");
    if (it == json.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return AppBundle{contents.parent_path(), it->get<std::string>()};
}

const std::optional<AppBundle>& AppBundle::main() {
    // Computed on the first call and kept for the process; a static local is initialised once even
    // under concurrent calls.
    static const std::optional<AppBundle> bundle = [] () -> std::optional<AppBundle> {
        std::error_code ec;
        // /proc/self/exe is a Linux path; any failure to read it means no bundle.
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) return std::nullopt;
        return containing(self);
    }();
    return bundle;
}

std::optional<std::filesystem::path> AppBundle::bundledShim() const {
    const auto helper = root / "Contents" / "Helpers" / std::string(AppPaths::shimName());
    std::error_code ec;
    if (std::filesystem::is_regular_file(helper, ec) && ::access(helper.c_str(), X_OK) == 0) return helper;
    // Legacy names are a fallback checked in list order, by existence alone and not for
    // executability.
    for (const auto& name : AppPaths::legacyShimNames()) {
        const auto resource = root / "Contents" / "Resources" / name;
        if (std::filesystem::exists(resource, ec)) return resource;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> AppBundle::notificationIcon() const {
    const auto icon = root / "Contents" / "Resources" / "AppIcon.iconset" / "icon_128x128@2x.png";
    std::error_code ec;
    if (std::filesystem::is_regular_file(icon, ec)) return icon;
    return std::nullopt;
}

} // namespace brimwell
