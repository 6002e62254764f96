#pragma once
// A program's image lists. Each list starts with pictures of our own
// drawing; on a display of more than 16 bits per pixel a PNG strip named
// after the list in the "images" folder of the program data replaces it, so
// a site can change the pictures without building the programs.
#include "shell/parts/ImageList.h"

#include <QString>

#include <memory>
#include <vector>

class TImagesModule {
public:
    // displayDepth < 0 reads the primary screen's depth; imagesFolder empty
    // means "<program data>/images".
    explicit TImagesModule(int displayDepth = -1, QString imagesFolder = {});

    bool UsePng() const { return usePng_; }
    // Replaces the list by "<images>/<list name>.png" when PNGs are used and
    // the file exists; forms with image lists of their own call it too.
    void LoadImageList(ImageList& list) const;
    QString ImageFileName(const ImageList& list) const;

    ImageList MiscImages{QStringLiteral("MiscImages"), {16, 16}};
    // Indexed by directory object kind (GetNDSClassKind).
    ImageList ObjectImages{QStringLiteral("ObjectImages"), {16, 16}};
    ImageList SmallToolImages{QStringLiteral("SmallToolImages"), {16, 16}};
    ImageList HealthBullets{QStringLiteral("HealthBullets"), {10, 10}};
    ImageList HealthStatusImages{QStringLiteral("HealthStatusImages"), {16, 16}};
    ImageList ToolBarImagesNormal{QStringLiteral("ToolBarImagesNormal"), {21, 21}};
    ImageList NavImages{QStringLiteral("NavImages"), {21, 21}};
    ImageList SelectImages{QStringLiteral("SelectImages"), {8, 8}};
    ImageList DiskManTabImages{QStringLiteral("DiskManTabImages"), {16, 16}};
    ImageList SearchResultImages{QStringLiteral("SearchResultImages"), {16, 16}};
    ImageList MiscLargeImages{QStringLiteral("MiscLargeImages"), {32, 32}};
    ImageList DiskViewImages{QStringLiteral("DiskViewImages"), {16, 16}};
    ImageList MenuImages{QStringLiteral("MenuImages"), {16, 16}};
    ImageList OpenFilesImages{QStringLiteral("OpenFilesImages"), {16, 16}};

    // The fourteen lists in their order.
    std::vector<ImageList*> Lists();

    // Pictures that are no list's: the bitmap list.
    std::vector<QPixmap> Bitmaps;

private:
    bool usePng_ = false;
    QString imagesFolder_;
};
