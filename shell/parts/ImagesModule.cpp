/*
 * Sets up a program's image lists in two steps. The constructor fills each list with drawn
 * pictures and then tries to replace them by a PNG strip from the images folder. The display
 * depth, given or read from the screen, decides whether strips are used at all. A list without a
 * readable strip keeps its drawn pictures.
 */
#include "shell/parts/ImagesModule.h"

#include "shell/parts/BuiltinImages.h"
#include "foundation/Diagnostics.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

namespace {

int screenDepth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the depth counts as 32, which allows PNGs.
    return screen ? screen->depth() : 32;
}

} // namespace

TImagesModule::TImagesModule(int displayDepth, QString imagesFolder)
    : imagesFolder_(imagesFolder.isEmpty()
                        ? platform::paths::programDataFolder() + QStringLiteral("/images")
                        : std::move(imagesFolder))
{
    DebugOutput(QStringLiteral("Init: Images"));
    const int depth = displayDepth < 0 ? screenDepth() : displayDepth;
    usePng_ = depth > 16;

    // The drawn pictures must come before the loading loop: a strip replaces them, and filling
    // afterwards would append to it.
    builtinimages::FillGeneric(MiscImages, 40);
    builtinimages::FillObjectKinds(ObjectImages);
    builtinimages::FillGeneric(SmallToolImages, 24);
    builtinimages::FillBullets(HealthBullets);
    builtinimages::FillBullets(HealthStatusImages);
    builtinimages::FillGeneric(ToolBarImagesNormal, 32);
    builtinimages::FillGeneric(NavImages, 16);
    builtinimages::FillGeneric(SelectImages, 4);
    builtinimages::FillGeneric(DiskManTabImages, 12);
    builtinimages::FillGeneric(SearchResultImages, 8);
    builtinimages::FillGeneric(MiscLargeImages, 12);
    builtinimages::FillGeneric(DiskViewImages, 16);
    builtinimages::FillGeneric(MenuImages, 32);
    builtinimages::FillGeneric(OpenFilesImages, 8);
    for (ImageList* list : Lists()) {
        // The depth is set before loading because loadStrip sets it to 32. On a 24-bit display a
        // list with a strip ends at 32 and the others at 24.
        list->setDepth(depth);
        LoadImageList(*list);
    }
}

std::vector<ImageList*> TImagesModule::Lists()
{
    // The pointers lead to members of this object and are valid only as long as it lives.
    return {&MiscImages, &ObjectImages, &SmallToolImages, &HealthBullets,
            &HealthStatusImages, &ToolBarImagesNormal, &NavImages, &SelectImages,
            &DiskManTabImages, &SearchResultImages, &MiscLargeImages, &DiskViewImages,
            &MenuImages, &OpenFilesImages};
}

QString TImagesModule::ImageFileName(const ImageList& list) const
{
    return imagesFolder_ + QLatin1Char('/') + list.name() + QStringLiteral(".png");
}

void TImagesModule::LoadImageList(ImageList& list) const
{
    if (!usePng_)
        return;
    const QString file = ImageFileName(list);
    if (!QFileInfo(file).isFile())
        return;
    QImageReader reader(file, "png");
    const QImage strip = reader.read();
    if (strip.isNull()) {
        // A damaged file keeps the designed pictures.
        DebugOutput(QStringLiteral("Images: cannot read %1: %2").arg(file, reader.errorString()));
        return;
    }
    list.loadStrip(strip);
}
