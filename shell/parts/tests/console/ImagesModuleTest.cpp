/*
 * Checks which pictures TImagesModule ends up with: the built-in ones, or a PNG strip from the
 * given folder whose file name is the list's name. Each test makes its own temporary folder and
 * builds the module on it, with the colour depth as first argument; pictureMode() then tells
 * whether a list took its pictures from a file.
 */
#include "shell/parts/ImagesModule.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// A strip of three 21 x 21 cells, pure red, so a replaced list is plain.
void writeStrip(const QString& file)
{
    // 63 / 21 gives the three cells that the tests count.
    QImage strip(63, 21, QImage::Format_ARGB32);
    strip.fill(QColor(255, 0, 0));
    ASSERT_TRUE(strip.save(file, "png"));
}

} // namespace

TEST(ImagesModule, BuiltInPicturesCoverEveryListAndObjectKind)
{
    // The folder stays empty, so only built-in pictures can appear.
    QTemporaryDir none;
    TImagesModule images(32, none.path());
    EXPECT_EQ(images.Lists().size(), 14u);
    for (ImageList* list : images.Lists()) {
        SCOPED_TRACE(list->name().toStdString());
        ASSERT_GT(list->count(), 0);
        EXPECT_EQ(list->pixmap(0).size(), list->pictureSize());
    }
    EXPECT_GE(images.ObjectImages.count(), 51);
    // Indexes start at 0, so 51 pictures end at index 50 and index 51 has to give a null pixmap.
    EXPECT_FALSE(images.ObjectImages.pixmap(50).isNull());
    EXPECT_TRUE(images.ObjectImages.pixmap(51).isNull());
    EXPECT_EQ(images.HealthBullets.pictureSize(), QSize(10, 10));
    EXPECT_EQ(images.MiscLargeImages.pictureSize(), QSize(32, 32));
}

TEST(ImagesModule, PngReplacesAListOnlyAboveSixteenBits)
{
    QTemporaryDir folder;
    writeStrip(folder.filePath("NavImages.png"));

    TImagesModule deep(24, folder.path());
    EXPECT_TRUE(deep.UsePng());
    EXPECT_TRUE(deep.NavImages.pictureMode());
    ASSERT_EQ(deep.NavImages.count(), 3);
    // The last cell covers x = 42 to 62 of the strip; (10, 10) is its centre.
    EXPECT_EQ(deep.NavImages.pixmap(2).toImage().pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_FALSE(deep.MenuImages.pictureMode()); // no file for it

    TImagesModule shallow(16, folder.path());
    EXPECT_FALSE(shallow.UsePng());
    EXPECT_FALSE(shallow.NavImages.pictureMode());
    // Compared with a module on a different folder, so the number of built-in pictures need not be
    // written here.
    EXPECT_EQ(shallow.NavImages.count(), TImagesModule(16, QDir::tempPath() + "/none").NavImages.count());
}

TEST(ImagesModule, DamagedPngKeepsTheDesignedPictures)
{
    QTemporaryDir folder;
    QFile bad(folder.filePath("MenuImages.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The file exists under the right name but holds no image, so loading it fails after it has
    // been found.
    bad.write("\x89PNG not really");
    bad.close();
    TImagesModule images(32, folder.path());
    EXPECT_FALSE(images.MenuImages.pictureMode());
    EXPECT_GT(images.MenuImages.count(), 0);
}

TEST(ImagesModule, LoadImageListServesFormsOwnLists)
{
    QTemporaryDir folder;
    writeStrip(folder.filePath("FormImages.png"));
    TImagesModule images(32, folder.path());
    ImageList own("FormImages", {21, 21});
    images.LoadImageList(own);
    EXPECT_EQ(own.count(), 3);
}
