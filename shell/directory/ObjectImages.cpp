/*
 * Turns a list of pictures into icons in the same order, so an icon's position equals its
 * picture's index; without a list the result is empty.
 */
#include "shell/directory/ObjectImages.h"

#include "shell/parts/ImageList.h"

namespace objectimages {

QList<QIcon> Icons(const ImageList* images)
{
    QList<QIcon> icons;
    if (!images)
        return icons;
    for (int i = 0; i < images->count(); ++i) {
        QPixmap picture = images->pixmap(i);
        QIcon icon;
        icon.addPixmap(picture, QIcon::Normal);
        icon.addPixmap(picture, QIcon::Selected);
        icons << icon;
    }
    return icons;
}

} // namespace objectimages
