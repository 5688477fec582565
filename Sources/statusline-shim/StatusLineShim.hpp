#pragma once

#include "UsageModel/GaugeReading.hpp"
#include "UsageModel/StatusLineInput.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The run of brimwell-statusline, which Claude Code starts at every status refresh with its
// status JSON on standard input. Nothing here reports an error: each failure makes the run
// do less, and the program always ends with status 0.
namespace brimwell::StatusLineShim {

// What a run needs from outside the process, so tests can point it elsewhere.
struct Environment {
    std::filesystem::path supportFolder; // where gauge.json lives
    std::string wrappedCommand;          // VRX_WRAPPED_STATUSLINE; empty for none
    std::string shell = "/bin/sh";       // runs the wrapped command with -c
    double now = 0;                      // seconds since 1970, the reading's capturedAt
    int outputFd = 1;                    // where the compact line goes
};

// Every byte readable from `fd` until end of file (or the first read error), waiting for
// more when `fd` is non-blocking. Never throws except std::bad_alloc.
std::string readAll(int fd);

// Writes `bytes` whole to `fd`, retrying short and interrupted writes; false when a write failed.
bool writeAll(int fd, std::string_view bytes);

// The whole run on the saved input: replaces gauge.json when the input carries a
// percentage, then hands the input to the wrapped command, or prints the compact line.
void run(std::string_view input, const Environment& environment);

// Replaces supportFolder/gauge.json with the reading as a whole file (creating the folder
// first), so a reader sees the old reading or the new one, never part of one. Leaves the
// old file untouched when the reading cannot be encoded or nothing can be written.
void writeGaugeAtomically(const GaugeReading& reading, const std::filesystem::path& supportFolder);

enum class Handover { ran, couldNotStart };

// Runs `shell -c command` with `input` on its standard input and the helper's own standard
// output and error, waiting until it ends; its exit status is ignored. A command that
// closes its input early, or ends without reading it, just gets the rest dropped.
// Returns couldNotStart when the shell could not be started.
Handover passthrough(const std::string& command, std::string_view input, const std::string& shell);

// The compact line for Claude Code to show: "◔ " + the higher weekly percentage rounded
// half away from zero + "% wk" (99 for a percentage short of 100 that would round to it),
// or "" when the input does not decode or no weekly window is above 0.
std::string compactStatusLine(std::string_view input);
std::string compactStatusLine(const std::optional<StatusLineInput>& decoded);

} // namespace brimwell::StatusLineShim
