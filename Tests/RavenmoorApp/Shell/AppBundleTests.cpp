/*
 * Checks when the executable counts as inside a bundle: it must sit in Contents/MacOS under the
 * root, beside a Contents/bundle.json with a non-empty string identifier. Also checks which shim
 * the bundle offers, and that DisplayOptions signals only the fields whose values change.
 */
#include "RavenmoorApp/Shell/AppBundle.hpp"
#include "RavenmoorApp/Shell/DisplayOptions.hpp"
#include "Support/ScratchFolder.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace brimwell {
namespace {

class AppBundleTest : public ::testing::Test {
protected:
    testing::ScratchFolder scratch;
    std::filesystem::path root = scratch / "Brimwell.app";
    std::filesystem::path exe = root / "Contents" / "MacOS" / "Brimwell";

    // Each call overwrites bundle.json, so every bad case in the loop below replaces the one
    // before it.
    void lay(const std::string& metadata) {
        testing::writeFile(exe, "");
        testing::writeFile(root / "Contents" / "bundle.json", metadata);
    }
};

TEST_F(AppBundleTest, FoundOnlyInsideALaidOutBundleWithAnIdentifier) {
    lay(R"({"identifier": "dev.brimwell.Brimwell", "name": "Brimwell"})");
    const auto bundle = AppBundle::containing(exe);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->root, root);
    EXPECT_EQ(bundle->identifier, "dev.brimwell.Brimwell");

    // Valid metadata is present, yet an executable outside Contents/MacOS finds no bundle.
    EXPECT_FALSE(AppBundle::containing(scratch / "build" / "Brimwell"));
    EXPECT_FALSE(AppBundle::containing(root / "Contents" / "Helpers" / "Brimwell"));
    // Rejected in turn: empty identifier, non-string identifier, no identifier, truncated JSON and
    // an empty file.
    for (const char* bad : {R"({"identifier": ""})", R"({"identifier": 7})", R"({"name": "x"})", "{", ""}) {
        lay(bad);
        EXPECT_FALSE(AppBundle::containing(exe)) << bad;
    }
    // The test program runs from the build folder: no bundle.
    EXPECT_FALSE(AppBundle::main());
}

TEST_F(AppBundleTest, BundledHelperMustBeExecutableElseAnEarlierNameIsTakenAsAResource) {
    lay(R"({"identifier": "dev.brimwell.Brimwell"})");
    const AppBundle bundle{root, "dev.brimwell.Brimwell"};
    EXPECT_EQ(bundle.bundledShim(), std::nullopt);

    const auto helper = root / "Contents" / "Helpers" / "brimwell-statusline";
    testing::writeFile(helper, "#!/bin/sh\n");
    // With no execute bit the helper is passed over and the Resources file is returned instead.
    std::filesystem::permissions(helper, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto legacy = root / "Contents" / "Resources" / "marrowgate-statusline";
    testing::writeFile(legacy, "");
    EXPECT_EQ(bundle.bundledShim(), legacy);

    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    EXPECT_EQ(bundle.bundledShim(), helper);
}

TEST(DisplayOptions, OnlyAChangedFieldAnnouncesItself) {
    DisplayOptions options;
    QSignalSpy transparency(&options, &DisplayOptions::reduceTransparencyChanged);
    QSignalSpy contrast(&options, &DisplayOptions::increaseContrastChanged);
    EXPECT_EQ(options.flags(), DisplayFlags{});
    options.apply({true, false});
    // Applying identical flags again emits nothing, so transparency counts one change.
    options.apply({true, false});
    EXPECT_EQ(transparency.count(), 1);
    EXPECT_EQ(contrast.count(), 0);
    // Only contrast differs from the stored flags, so only its signal fires.
    options.apply({true, true});
    EXPECT_EQ(transparency.count(), 1);
    EXPECT_EQ(contrast.count(), 1);
    EXPECT_TRUE(options.increaseContrast());
}

} // namespace
} // namespace brimwell
