/*
 * Reads the system clock and returns it as fractional seconds since 1970.
 */
#include "Platform/Clock.hpp"

#include <chrono>

namespace brimwell::platform {

Date systemNow() {
    using namespace std::chrono;
    return Date::since1970(duration<double>(system_clock::now().time_since_epoch()).count());
}

} // namespace brimwell::platform
