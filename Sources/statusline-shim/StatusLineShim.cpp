#include "statusline-shim/StatusLineShim.hpp"

#include "Platform/Numeric.hpp"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace brimwell::StatusLineShim {

std::string readAll(int fd) {
    std::string bytes;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A standard input left non-blocking by whoever started us has simply not
            // received the rest yet; stopping here would lose the end of the input.
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, -1);
        } else {
            return bytes;
        }
    }
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

void run(std::string_view input, const Environment& environment) {
    // Decoded once: the gauge and the line read the same document.
    const auto decoded = StatusLineInput::decode(input);
    if (decoded) {
        if (auto reading = decoded->gaugeReading(environment.now, "statusLine")) {
            writeGaugeAtomically(*reading, environment.supportFolder);
        }
    }
    if (!environment.wrappedCommand.empty() &&
        passthrough(environment.wrappedCommand, input, environment.shell) == Handover::ran) {
        return;
    }
    writeAll(environment.outputFd, compactStatusLine(decoded));
}

std::string compactStatusLine(std::string_view input) {
    return compactStatusLine(StatusLineInput::decode(input));
}

std::string compactStatusLine(const std::optional<StatusLineInput>& decoded) {
    if (!decoded || !decoded->rate_limits) {
        return "";
    }
    const auto& limits = *decoded->rate_limits;
    double weekly = limits.seven_day ? limits.seven_day->used_percentage.value_or(0) : 0;
    if (limits.seven_day_opus && limits.seven_day_opus->used_percentage &&
        !(weekly > *limits.seven_day_opus->used_percentage)) {
        weekly = *limits.seven_day_opus->used_percentage;
    }
    // Tested before rounding, so a trace of weekly use still shows as 0 %.
    if (!(weekly > 0)) {
        return "";
    }
    // 100 beside a limit says it is reached, as the app's figures say it: a week half a point
    // short of it reads 99. Rounded from the percentage itself, not from a fraction of it,
    // whose hundredfold would move halves such as 14.5 below the half.
    std::int64_t whole = platform::roundedInt64(weekly);
    if (weekly < 100 && whole >= 100) whole = 99;
    return "\u25D4 " + std::to_string(whole) + "% wk";
}

} // namespace brimwell::StatusLineShim
