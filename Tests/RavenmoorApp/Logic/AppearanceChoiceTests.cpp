#include "RavenmoorApp/Logic/AppearanceChoice.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

TEST(AppearanceChoice, ResolveTable) {
    using P = AppearancePreference;
    struct Case {
        P preference;
        std::optional<std::uint32_t> scheme;
        bool paletteDark;
        Appearance expected;
    } cases[] = {
        {P::light, 1u, true, Appearance::light},      // an explicit choice beats the desktop
        {P::dark, 2u, false, Appearance::dark},
        {P::system, 1u, false, Appearance::dark},     // the portal says prefer dark
        {P::system, 2u, true, Appearance::light},     // the portal says prefer light
        {P::system, 0u, true, Appearance::dark},      // no preference: the palette decides
        {P::system, 0u, false, Appearance::light},
        {P::system, std::nullopt, true, Appearance::dark}, // no portal at all
        {P::system, 7u, false, Appearance::light},    // a value the portal does not define
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppearanceChoice::resolve(c.preference, c.scheme, c.paletteDark), c.expected)
            << static_cast<int>(c.preference) << " " << c.scheme.value_or(99) << " " << c.paletteDark;
    }
    EXPECT_FALSE(AppearanceChoice::overridesDesktop(P::system));
    EXPECT_TRUE(AppearanceChoice::overridesDesktop(P::dark));
}

} // namespace
} // namespace brimwell
