/*
 * Keeps reported reset times on a window's periodic grid: plausibleReset turns a reported value
 * into a date or drops it, and rollForward moves an accepted past reset onto the grid point after
 * now.
 */
#include "UsageEngine/WindowBounds.hpp"

#include <cmath>

namespace brimwell {

namespace {
constexpr TimeInterval resetSlack = 3600;
}

Date rollForward(Date reset, Date now, TimeInterval length) {
    if (!(reset <= now) || !(length > 0)) return reset;
    // Example: reset 100, length 50, now 180: floor(80 / 50) + 1 = 2, so 200.
    const Date rolled = reset + length * (std::floor((now - reset) / length) + 1);
    if (rolled > now && rolled - now <= length) return rolled;
    // Far in the past the multiplication above rounds away from the grid; fmod is exact.
    const double behind = std::fmod(now - reset, length);
    return now + (length - behind);
}

std::optional<Date> plausibleReset(double resetSince1970, Date reportedAt, Date now, TimeInterval length) {
    if (!std::isfinite(resetSince1970)) return std::nullopt;
    const Date reset = Date::since1970(resetSince1970);
    if (reset - reportedAt > length + resetSlack) return std::nullopt;
    if (reset - now > length + resetSlack) return std::nullopt;
    return reset;
}

} // namespace brimwell
