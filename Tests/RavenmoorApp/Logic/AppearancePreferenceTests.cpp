/*
 * Checks how stored preference text reads back. Only the exact lowercase words "system", "light"
 * and "dark" match. A change of case, a leading space, an empty text or a missing value all fall
 * back to system.
 */
#include "RavenmoorApp/Logic/AppearancePreference.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

TEST(AppearancePreference, StoredTextsAndEverythingElse) {
    const std::vector<std::pair<std::optional<std::string_view>, AppearancePreference>> cases{
        {"system", AppearancePreference::system}, {"light", AppearancePreference::light},
        {"dark", AppearancePreference::dark},     {"Dark", AppearancePreference::system},
        {"LIGHT", AppearancePreference::system},  {" dark", AppearancePreference::system},
        {"", AppearancePreference::system},       {std::nullopt, AppearancePreference::system},
    };
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ(AppearancePreferences::fromStored(stored), expected) << stored.value_or("(missing)");
    // Round trip: each preference's rawText must read back through fromStored as that same
    // preference, so the two functions have to agree on their spellings.
    for (auto p : AppearancePreferences::all) EXPECT_EQ(AppearancePreferences::fromStored(AppearancePreferences::rawText(p)), p);
}

} // namespace
} // namespace brimwell
