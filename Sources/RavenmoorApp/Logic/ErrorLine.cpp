#include "RavenmoorApp/Logic/ErrorLine.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace brimwell::ErrorLine {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
};

bool opensPath(std::string_view text, std::size_t at) {
    if (at > 0 && std::string_view(" [(<\"'").find(text[at - 1]) == std::string_view::npos) return false;
    return text.substr(at).starts_with("/") || text.substr(at).starts_with("~/");
}

std::size_t pathEnd(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(": ") || rest.starts_with("; ") || rest.starts_with(" (")) return i;
        if (std::string_view(")]>\"'").find(text[i]) != std::string_view::npos) return i;
    }
    return text.size();
}

std::vector<Span> pathsIn(std::string_view text) {
    std::vector<Span> paths;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!opensPath(text, i)) continue;
        const std::size_t end = pathEnd(text, i);
        paths.push_back({i, end});
        i = end;
    }
    return paths;
}

// Byte offsets of the characters of `text`, and its size last.
std::vector<std::size_t> characterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

// How many characters at the end of `path` name its file: from its last "/" (one that ends
// it aside) on.
std::size_t nameLength(std::string_view path) {
    const std::size_t lastSlash = path.size() > 1 ? path.find_last_of('/', path.size() - 2) : std::string_view::npos;
    const auto name = lastSlash == std::string_view::npos ? path : path.substr(lastSlash);
    return characterStarts(name).size() - 1;
}

// `path` with `keep` of its characters, at least its file's name (`name` characters): the
// name and, of the others kept, half from its start and the rest from before the name, "…"
// between.
std::string middleKept(std::string_view path, std::size_t name, std::size_t keep) {
    const auto starts = characterStarts(path);
    const std::size_t count = starts.size() - 1;
    if (keep >= count) return std::string(path);
    const std::size_t head = (keep - name) / 2;
    return std::string(path.substr(0, starts[head])) + std::string(kEllipsis) +
           std::string(path.substr(starts[count - (keep - head)]));
}

// The largest `keep` in [0, count] for which `fits(keep)`, given that it holds for 0 (or
// for none) and that keeping more never makes a text narrower; -1 when none fits.
template <typename Fits>
long largestFitting(std::size_t count, const Fits& fits) {
    long lo = -1, hi = static_cast<long>(count);
    while (lo < hi) {
        const long mid = lo + (hi - lo + 1) / 2;
        if (fits(static_cast<std::size_t>(mid))) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

} // namespace

std::string fit(std::string_view error, double width, const Advance& advance) {
    if (advance(error) <= width) return std::string(error);

    // The pieces of the line: text between paths as it is, each path as far as it is kept.
    const auto paths = pathsIn(error);
    std::vector<std::string> shown;
    for (const Span& p : paths) shown.emplace_back(error.substr(p.begin, p.size()));
    auto joined = [&] {
        std::string line;
        std::size_t at = 0;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            line.append(error.substr(at, paths[i].begin - at));
            line += shown[i];
            at = paths[i].end;
        }
        line.append(error.substr(at));
        return line;
    };
    std::vector<std::size_t> order(paths.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return paths[x].size() > paths[y].size(); });
    for (std::size_t i : order) {
        const std::string_view path = error.substr(paths[i].begin, paths[i].size());
        const std::size_t count = characterStarts(path).size() - 1;
        const std::size_t name = std::min(nameLength(path), count);
        const long more = largestFitting(count - name, [&](std::size_t k) {
            shown[i] = middleKept(path, name, name + k);
            return advance(joined()) <= width;
        });
        shown[i] = middleKept(path, name, name + (more < 0 ? 0 : static_cast<std::size_t>(more)));
        if (more >= 0) return joined();
    }

    // Still too wide: its start goes, since an error says why at its end.
    const std::string line = joined();
    const auto starts = characterStarts(line);
    const std::size_t count = starts.size() - 1;
    const long keep = largestFitting(count, [&](std::size_t k) {
        return advance(std::string(kEllipsis) + line.substr(starts[count - k])) <= width;
    });
    return std::string(kEllipsis) + line.substr(starts[count - (keep < 0 ? 0 : static_cast<std::size_t>(keep))]);
}

} // namespace brimwell::ErrorLine
