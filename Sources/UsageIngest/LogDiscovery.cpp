#include "UsageIngest/LogDiscovery.hpp"

#include "Platform/Home.hpp"

namespace brimwell {

LogDiscovery::LogDiscovery(std::optional<std::filesystem::path> root)
    : root(root ? std::move(*root) : platform::homeDirectory() / ".claude" / "projects") {}

std::vector<std::filesystem::path> LogDiscovery::discover() const {
    namespace fs = std::filesystem;
    std::vector<fs::path> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    if (ec) return found;
    for (const fs::recursive_directory_iterator end; it != end;) {
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        if (name.starts_with('.')) {
            it.disable_recursion_pending();
        } else if (entry.path().extension() == ".jsonl") {
            // A directory, FIFO or socket named like a log would fail (or hang) every read;
            // only regular files, also behind a symlink, are logs.
            std::error_code typeError;
            if (entry.is_regular_file(typeError)) found.push_back(entry.path());
        }
        it.increment(ec);
        if (ec) {
            // The iterator cannot go on after an error; what was found so far stands.
            break;
        }
    }
    return found;
}

} // namespace brimwell
