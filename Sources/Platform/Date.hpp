#pragma once

#include <compare>

namespace brimwell {

// Seconds; durations everywhere are plain doubles of seconds.
using TimeInterval = double;

// An instant with sub-second precision, kept as seconds since 1970-01-01 00:00:00 UTC.
// Equality is plain double equality, so a NaN date is unequal even to itself.
class Date {
public:
    // Seconds between 1970-01-01 and 2001-01-01, the epoch of the JSON forms.
    static constexpr double referenceOffset = 978'307'200.0;

    constexpr Date() = default;
    static constexpr Date since1970(double seconds) { return Date(seconds); }
    static constexpr Date since2001(double seconds) { return Date(seconds + referenceOffset); }

    constexpr double secondsSince1970() const { return seconds_; }
    constexpr double secondsSince2001() const { return seconds_ - referenceOffset; }

    constexpr Date operator+(TimeInterval d) const { return Date(seconds_ + d); }
    constexpr Date operator-(TimeInterval d) const { return Date(seconds_ - d); }
    constexpr TimeInterval operator-(Date other) const { return seconds_ - other.seconds_; }
    constexpr Date& operator+=(TimeInterval d) { seconds_ += d; return *this; }

    constexpr bool operator==(const Date&) const = default;
    constexpr std::partial_ordering operator<=>(const Date& other) const { return seconds_ <=> other.seconds_; }

private:
    constexpr explicit Date(double seconds) : seconds_(seconds) {}
    double seconds_ = 0;
};

} // namespace brimwell
