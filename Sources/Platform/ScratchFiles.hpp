#pragma once

// Scratch files named after the process that wrote them (a picture handed to the tray, a
// temporary file renamed over a saved one). A process that is killed, or stopped by a signal
// at logout, cannot remove its own; the next start of the app removes them instead.

#include <filesystem>
#include <string_view>

namespace brimwell::platform {

// Removes the regular files in `folder` named `prefix` + a process identifier + a tail that
// ends in `suffix` and does not start with a digit ("brimwell-meter-" 812 "-3.png",
// ".notification-state." 812 ".tmp"), when no process with that identifier runs any more.
// A file of this process or of one that still runs (another copy of the app, a write in
// progress) is left alone, and so is everything else in the folder. Failures (a folder that
// is missing or cannot be listed, a file that cannot be removed) are ignored. Never throws
// except std::bad_alloc.
void removeScratchFilesOfGoneProcesses(const std::filesystem::path& folder, std::string_view prefix,
                                       std::string_view suffix);

} // namespace brimwell::platform
