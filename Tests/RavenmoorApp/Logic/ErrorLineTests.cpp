#include "RavenmoorApp/Logic/ErrorLine.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

// One unit a character, so that widths read as counts of characters.
double characters(std::string_view text) {
    double n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

TEST(ErrorLineTest, PathsGiveWayInTheirMiddleAndTheReasonStaysWhole) {
    struct Case {
        const char* error;
        double width;
        const char* shown;
    };
    const Case cases[] = {
        {"SQLite error 5: database is locked", 34, "SQLite error 5: database is locked"},
        // 12 + 20 characters around the path leave it 18: its file's name (9), "…", and 8
        // more, half from its start and half from before the name.
        {"cannot open /home/someone/Library/Application Support/Brimwell/usage.db: not a regular file", 50,
         "cannot open /hom…well/usage.db: not a regular file"},
        {"cannot open /home/someone/Library/Application Support/Brimwell/usage.db: not a regular file", 70,
         "cannot open /home/someone/…pport/Brimwell/usage.db: not a regular file"},
        {"Upgrading usage.db needs 120 MB free on /home/someone/mounts/backup-disk (35 MB free now)", 75,
         "Upgrading usage.db needs 120 MB free on /h…nts/backup-disk (35 MB free now)"},
        // Two paths: the longer gives way first, the other only when that is not enough.
        {"cannot move \"/a/very/long/path/to/some/old/usage.db\" to \"/tmp/new.db\": no room", 50,
         "cannot move \"…/usage.db\" to \"/tmp/new.db\": no room"},
        // A character of several bytes is kept or dropped whole.
        {"cannot open /home/jürgen/Bibliothek/Programmdaten/Brimwell/usage.db: not a regular file", 58,
         "cannot open /home/jü…Brimwell/usage.db: not a regular file"},
        // Still too wide with every path down to its name, or without a path: the start goes,
        // since an error says why at its end.
        {"filesystem error: cannot create directories: Not a directory [/home/someone/Library/Application Support/Brimwell]",
         70, "…system error: cannot create directories: Not a directory […/Brimwell]"},
        {"cannot move \"/a/very/long/path/to/some/old/usage.db\" to \"/tmp/new.db\": no room", 36,
         "…\"…/usage.db\" to \"…/new.db\": no room"},
        {"SQLite error 5: database is locked while the backup ran", 24, "…ed while the backup ran"},
        {"a slash inside and/or after a word is no path at all", 20, "…d is no path at all"},
        {"cannot open /üüüüüüüüüüüüüü: gone", 24, "…n /üüüüüüüüüüüüüü: gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const std::string shown = ErrorLine::fit(c.error, c.width, characters);
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(characters(shown), c.width);
    }
}

} // namespace
} // namespace brimwell
