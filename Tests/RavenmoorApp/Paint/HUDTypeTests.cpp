/*
 * Checks how HUDType finds, registers and picks the bundled fonts. It covers the Chakra Petch face
 * for each weight, the family names registerFaces reports, the conversion of pixel sizes to Qt
 * points, and the fallback to the system font when a file is missing. It also checks where the
 * font folder is looked for inside and outside an app bundle, and the letter spacing of the
 * wordmark font.
 */
#include "RavenmoorApp/Paint/HUDType.hpp"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brimwell {
namespace {

// BRIMWELL_SOURCE_DIR comes from the build, and the adjacent string literals join into the path of
// the fonts in the source tree.
const QString shippedFonts = QStringLiteral(BRIMWELL_SOURCE_DIR "/Sources/RavenmoorApp/Resources/Fonts");

// The weights collapse onto four face names: up to Normal uses Regular, and anything from Bold
// upward uses Bold.
TEST(HUDType, ChakraFaceByWeight) {
    const struct {
        QFont::Weight weight;
        const char* face;
    } cases[] = {
        {QFont::Thin, "ChakraPetch-Regular"},     {QFont::Light, "ChakraPetch-Regular"},
        {QFont::Normal, "ChakraPetch-Regular"},   {QFont::Medium, "ChakraPetch-Medium"},
        {QFont::DemiBold, "ChakraPetch-SemiBold"}, {QFont::Bold, "ChakraPetch-Bold"},
        {QFont::ExtraBold, "ChakraPetch-Bold"},   {QFont::Black, "ChakraPetch-Bold"},
    };
    for (const auto& c : cases) EXPECT_EQ(HUDType::chakra(c.weight).toStdString(), c.face) << c.weight;
}

TEST(HUDType, ShippedFacesRegisterAndAreUsed) {
    const HUDType::Faces faces = HUDType::registerFaces(shippedFonts);
    ASSERT_TRUE(faces.registered);
    EXPECT_EQ(faces.displayFamily, "Michroma");
    EXPECT_EQ(faces.chakraFamily, "Chakra Petch");
    EXPECT_EQ(faces.monoFamily, "Share Tech Mono");

    // Light resolves to weight 400 and Black to 700, so a weight with no shipped face of its own
    // gets the face the chakra mapping picks.
    const struct {
        QFont::Weight weight;
        const char* style;
        int resolvedWeight;
    } faces4[] = {{QFont::Bold, "Bold", 700},
                  {QFont::DemiBold, "SemiBold", 600},
                  {QFont::Light, "Regular", 400},
                  {QFont::Black, "Bold", 700}};
    for (const auto& c : faces4) {
        const QFont font = HUDType::chakraFont(faces, 13.5, c.weight);
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), "Chakra Petch");
        EXPECT_EQ(info.styleName().toStdString(), c.style);
        EXPECT_EQ(info.weight(), c.resolvedWeight);
        // The size is asked for in logical pixels and stored as the converted point size.
        EXPECT_DOUBLE_EQ(font.pointSizeF(), HUDType::qtPointSize(13.5));
    }
    EXPECT_EQ(QFontInfo(HUDType::monoFont(faces, 10)).family(), "Share Tech Mono");
    EXPECT_EQ(QFontInfo(HUDType::displayFont(faces, 16)).family(), "Michroma");
}

TEST(HUDType, PointsAreLogicalPixels) {
    // A Qt point is 1/72 inch: at the offscreen screen's 96 DPI, 12 logical pixels are 9
    // points. Whatever the DPI, the font comes out at the size asked for in pixels.
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    EXPECT_DOUBLE_EQ(HUDType::qtPointSize(12), 12 * 72 / dpi);
    // Checked only at 96 DPI, where 12 × 72 / 96 comes out at exactly 9.
    if (dpi == 96) {
        EXPECT_DOUBLE_EQ(HUDType::qtPointSize(12), 9.0);
    }
    // This overload takes no Faces, and the pixel size still comes out at the 24 asked for.
    EXPECT_EQ(QFontInfo(HUDType::chakraFont(24, QFont::Normal)).pixelSize(), 24);
}

TEST(HUDType, OneMissingFileFallsBackToSystemFonts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : HUDType::fileNames) {
        // Every shipped file except the mono face is copied into the temporary folder.
        if (QString::fromLatin1(name) == "ShareTechMono-Regular") continue;
        const QString file = QString::fromLatin1(name) + ".ttf";
        ASSERT_TRUE(QFile::copy(QDir(shippedFonts).filePath(file), QDir(dir.path()).filePath(file)));
    }
    const HUDType::Faces faces = HUDType::registerFaces(dir.path());
    EXPECT_FALSE(faces.registered);
    // registered is false once any file fails, yet the families of files that did load are still
    // reported.
    EXPECT_EQ(faces.chakraFamily, "Chakra Petch"); // the other five were still registered

    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QFont chakra = HUDType::chakraFont(faces, 13.5, QFont::Bold);
    // With registration failed, a Chakra request uses the system family but keeps the asked-for
    // weight and size. Mono falls back at Medium weight and display at DemiBold.
    EXPECT_EQ(chakra.family(), system.family());
    EXPECT_EQ(chakra.weight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(chakra.pointSizeF(), HUDType::qtPointSize(13.5));
    EXPECT_NE(QFontInfo(HUDType::monoFont(faces, 10)).family(), "Share Tech Mono");
    EXPECT_EQ(HUDType::monoFont(faces, 10).weight(), QFont::Medium);
    const QFont display = HUDType::displayFont(faces, 16);
    EXPECT_EQ(display.family(), system.family());
    EXPECT_EQ(display.weight(), QFont::DemiBold);
}

// A folder that is empty and one that does not exist both report registered as false.
TEST(HUDType, EmptyOrMissingFolderFallsBack) {
    QTemporaryDir dir;
    EXPECT_FALSE(HUDType::registerFaces(dir.path()).registered);
    EXPECT_FALSE(HUDType::registerFaces(dir.path() + "/nowhere").registered);
}

// Outside an app bundle the process finds the fonts in the source tree and registers them, and the
// eyebrow style resolves to the Bold face.
TEST(HUDType, ProcessFacesComeFromTheSourceTreeOutsideABundle) {
    EXPECT_EQ(QDir(HUDType::fontFolder()).canonicalPath(), QDir(shippedFonts).canonicalPath());
    EXPECT_TRUE(HUDType::registered());
    EXPECT_EQ(QFontInfo(Typo::eyebrow()).styleName(), "Bold");
}

TEST(HUDType, BundleFontsAreFoundBesideTheProgram) {
    QTemporaryDir root;
    const QString macos = root.filePath("Brimwell.app/Contents/MacOS");
    const QString fonts = root.filePath("Brimwell.app/Contents/Resources/Fonts");
    ASSERT_TRUE(QDir().mkpath(macos));
    // With only Contents/MacOS present, fontFolderFor falls back to the source-tree folder.
    EXPECT_EQ(QDir(HUDType::fontFolderFor(macos)).canonicalPath(), QDir(shippedFonts).canonicalPath());

    ASSERT_TRUE(QDir().mkpath(fonts));
    for (const char* name : HUDType::fileNames) {
        const QString file = QString::fromLatin1(name) + ".ttf";
        ASSERT_TRUE(QFile::copy(QDir(shippedFonts).filePath(file), QDir(fonts).filePath(file)));
    }
    // Once Contents/Resources/Fonts holds every file, the folder beside the program wins and comes
    // back as a cleaned path.
    EXPECT_EQ(HUDType::fontFolderFor(macos), QDir::cleanPath(fonts));
    EXPECT_TRUE(HUDType::registerFaces(HUDType::fontFolderFor(macos)).registered);
}

TEST(HUDType, WordmarkTracking) {
    // At size 16 the spacing is 3.2 pixels, given in absolute units rather than as a percentage of
    // the font. The measured width also grows with the size.
    EXPECT_NEAR(Wordmark::font(16).letterSpacing(), 3.2, 1.0 / 64); // Qt keeps 1/64 pixel steps
    EXPECT_EQ(Wordmark::font(16).letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_GT(Wordmark::size(16).width(), Wordmark::size(12).width());
}

} // namespace
} // namespace brimwell
