#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace brimwell::ErrorLine {

// The width of a text as it will be drawn, in the caller's units.
using Advance = std::function<double(std::string_view)>;

// `error` as it fits on one line `width` wide: whole when it fits. Otherwise the paths in it
// give way first, in their middle with "…" (the longest first, each down to its file's name),
// so that what the error says about them stays whole:
// "cannot open /home/me/Libr…/Brimwell/usage.db: not a regular file". A path is a run that
// begins with "/" or "~/" at the start of the text or after a blank, bracket or quote, and
// ends before ": ", "; ", " (", a closing bracket or quote, or the end. A text without a path,
// or one still too wide with its paths down to their names, loses its start to "…" instead:
// an error says why at its end. Never splits a UTF-8 character; never throws except
// std::bad_alloc.
std::string fit(std::string_view error, double width, const Advance& advance);

} // namespace brimwell::ErrorLine
