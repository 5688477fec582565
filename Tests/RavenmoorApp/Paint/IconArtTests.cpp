#include "RavenmoorApp/Paint/IconArt.hpp"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PaintTestSupport.hpp"

namespace brimwell {
namespace {

using testing::colorNear;

TEST(IconArt, IconsetFilesAndStoreIcon) {
    QTemporaryDir root;
    const QString set = root.filePath("nested/AppIcon.iconset");
    ASSERT_TRUE(IconArt::dumpIconset(set));
    for (const auto& file : IconLayout::iconsetSizes) {
        const QImage image(QDir(set).filePath(QString::fromLatin1(file.name) + ".png"));
        EXPECT_EQ(image.size(), QSize(file.pixels, file.pixels)) << file.name;
    }
    // Files of one pixel size are the same drawing under two names.
    auto bytes = [&](const char* name) {
        QFile file(QDir(set).filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(bytes("icon_16x16@2x.png"), bytes("icon_32x32.png"));
    EXPECT_EQ(bytes("icon_256x256@2x.png"), bytes("icon_512x512.png"));
    EXPECT_NE(bytes("icon_16x16.png"), bytes("icon_32x32.png"));

    const QImage store(root.filePath("nested/appstore-1024.png"));
    EXPECT_EQ(store.size(), QSize(1024, 1024));
    EXPECT_FALSE(QFile::exists(QDir(set).filePath("appstore-1024.png")));

    // The squared store icon is opaque to its corners; the rounded one leaves them clear.
    EXPECT_EQ(store.pixelColor(0, 0).alpha(), 255);
    const QImage rounded(QDir(set).filePath("icon_512x512@2x.png"));
    EXPECT_EQ(rounded.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(rounded.pixelColor(95, 95).alpha(), 0); // inside the inset, outside the corner arc
}

TEST(IconArt, PicturePixels) {
    const QImage icon = IconArt::image(1024, false);
    // The white dot centre at plot (0.5, 0.4): x 512, y from the top 1024 - (88.064 + 0.2 ·
    // 847.872 + 0.4 · 0.6 · 847.872).
    const double dotY = 1024 - (88.064 + 0.2 * 847.872 + 0.4 * 0.6 * 847.872);
    const QColor dot = testing::over(QColor(255, 255, 255, 242), QColor::fromRgbF(0.06f, 0.07f, 0.09f));
    EXPECT_TRUE(colorNear(icon.pixelColor(512, static_cast<int>(dotY)), dot, 3));
    // The shadow falls below the tile: just under its bottom edge, below the middle.
    const QColor shadow = icon.pixelColor(512, 1024 - 88 + 4);
    EXPECT_GT(shadow.alpha(), 10);
    EXPECT_LT(shadow.alpha(), 120);
    EXPECT_EQ(shadow.red(), 0);
    // The cap line is amber, at plot height 0.94.
    const double capY = 1024 - (88.064 + 0.2 * 847.872 + 0.94 * 0.6 * 847.872);
    const QColor cap = icon.pixelColor(88 + 85 + 10, static_cast<int>(capY));
    EXPECT_GT(cap.red(), 200);
    EXPECT_GT(cap.red(), cap.blue() + 100);
}

TEST(IconArt, SmallSizesDropTheDot) {
    const double plotY = [] {
        const double inset = 0.086 * 32, tile = 32 - 2 * inset;
        return 32 - (inset + 0.2 * tile + 0.4 * 0.6 * tile);
    }();
    const QImage small = IconArt::image(32, false);
    const QColor centre = small.pixelColor(16, static_cast<int>(plotY));
    EXPECT_GT(centre.green(), centre.red() + 60); // the green curve, no white dot
    const QImage medium = IconArt::image(64, false);
    const QColor dot = medium.pixelColor(32, static_cast<int>(2 * plotY));
    EXPECT_GT(dot.red(), 200);
    EXPECT_GT(dot.blue(), 200);
    EXPECT_TRUE(IconArt::image(0, false).isNull());
}

TEST(IconArt, ShadowBlurFollowsTheSize) {
    // The blur is 0.028 × side: under half a pixel at 16, so nothing reaches the margin 1.4
    // pixels beside the tile; at 1024 it spreads about 29 pixels below the tile's edge.
    const QImage small = IconArt::image(16, false);
    for (QPoint margin : {QPoint(0, 8), QPoint(15, 8), QPoint(8, 0)}) {
        EXPECT_EQ(small.pixelColor(margin).alpha(), 0) << margin.x() << "," << margin.y();
    }
    const QImage large = IconArt::image(1024, false);
    EXPECT_GT(large.pixelColor(512, 1024 - 88 + 20).alpha(), 0);
    EXPECT_EQ(large.pixelColor(512, 1024 - 88 + 60).alpha(), 0);
}

TEST(IconArt, UnwritableFolderIsReported) {
    QTemporaryDir root;
    QFile blocker(root.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const WriteResult result = IconArt::dumpIconset(root.filePath("file/AppIcon.iconset"));
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_FALSE(IconArt::dumpIconset(QString()));
}

} // namespace
} // namespace brimwell
