#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Support/ScratchFolder.hpp"

namespace brimwell::testing {

// Puts LC_NUMERIC into a locale whose decimal point is not a full stop, as a desktop in
// Germany (a comma) or Afghanistan (U+066B) has, for as long as the object lives. Test
// machines rarely have such locales installed, so one is compiled with localedef into a
// scratch folder and found through LOCPATH. `active()` is false when localedef or its
// character map is missing; the caller then skips.
class ForeignNumericLocale {
public:
    // `decimalPoint` in localedef's notation, e.g. "<U002C>" or "<U066B>".
    explicit ForeignNumericLocale(const std::string& decimalPoint) {
        const std::filesystem::path source = scratch_ / "numeric.def";
        std::ofstream(source) << "comment_char %\nescape_char /\nLC_NUMERIC\ndecimal_point \"" << decimalPoint
                              << "\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n";
        const std::filesystem::path compiled = scratch_ / "xx_XX.UTF-8";
        const std::string command = "localedef -c -i '" + source.string() + "' -f UTF-8 '" + compiled.string() +
                                    "' >/dev/null 2>&1";
        // localedef warns about the categories left out and exits non-zero; the file decides.
        (void)std::system(command.c_str());
        if (!std::filesystem::exists(compiled / "LC_NUMERIC")) return;
        if (const char* old = std::getenv("LOCPATH")) oldLocPath_ = old;
        ::setenv("LOCPATH", scratch_.path().c_str(), 1);
        active_ = std::setlocale(LC_NUMERIC, "xx_XX.UTF-8") != nullptr;
    }
    ~ForeignNumericLocale() {
        std::setlocale(LC_NUMERIC, "C");
        if (oldLocPath_) {
            ::setenv("LOCPATH", oldLocPath_->c_str(), 1);
        } else {
            ::unsetenv("LOCPATH");
        }
    }
    ForeignNumericLocale(const ForeignNumericLocale&) = delete;
    ForeignNumericLocale& operator=(const ForeignNumericLocale&) = delete;

    bool active() const { return active_; }

private:
    ScratchFolder scratch_;
    std::optional<std::string> oldLocPath_;
    bool active_ = false;
};

} // namespace brimwell::testing
