#pragma once

#include <filesystem>

namespace brimwell::platform {

// The current user's home folder: $HOME when it is set and absolute (so Claude Code's
// environment and tests can point it elsewhere), else the passwd entry, else "/".
// Touches no file and never throws.
std::filesystem::path homeDirectory();

} // namespace brimwell::platform
