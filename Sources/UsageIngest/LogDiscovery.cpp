#include "UsageIngest/LogDiscovery.hpp"

#include "Platform/Home.hpp"

namespace brimwell {

LogDiscovery::LogDiscovery(std::optional<std::filesystem::path> root)
    : root(root ? std::move(*root) : platform::homeDirectory() / ".claude" / "projects") {}

std::vector<std::filesystem::path> LogDiscovery::discover() const {
    namespace fs = std::filesystem;
    constexpr auto options = fs::directory_options::skip_permission_denied;
    std::vector<fs::path> found;
    std::error_code ec;
    // One iterator per open folder, walked depth first like the standard recursive iterator,
    // which ends the whole walk at the first error in any folder (one removed meanwhile, or
    // no file descriptor left): here such a folder is left and its siblings still listed.
    std::vector<fs::directory_iterator> open;
    open.emplace_back(root, options, ec);
    if (ec) return found;
    while (!open.empty()) {
        fs::directory_iterator& it = open.back();
        if (it == fs::directory_iterator()) {
            open.pop_back();
            continue;
        }
        const fs::directory_entry entry = *it;
        it.increment(ec);
        if (ec) {
            it = fs::directory_iterator();
            ec.clear();
        }
        const std::string name = entry.path().filename().string();
        if (name.starts_with('.')) continue;
        std::error_code typeError;
        if (entry.path().extension() == ".jsonl") {
            // A directory, FIFO or socket named like a log would fail (or hang) every read;
            // only regular files, also behind a symlink, are logs.
            if (entry.is_regular_file(typeError)) found.push_back(entry.path());
        }
        // Links to folders are not followed, as the recursive iterator does by default.
        if (!entry.is_symlink(typeError) && entry.is_directory(typeError)) {
            fs::directory_iterator child(entry.path(), options, ec);
            if (!ec) open.push_back(std::move(child));
            ec.clear();
        }
    }
    return found;
}

} // namespace brimwell
