/*
 * Keeps pictures of one size, either added singly and scaled to fit or cut from a strip, and
 * answers an index outside the list with a null picture or icon.
 */
#include "shell/parts/ImageList.h"

ImageList::ImageList(QString name, QSize pictureSize)
    : name_(std::move(name)), size_(pictureSize)
{
}

QPixmap ImageList::pixmap(int index) const
{
    if (index < 0 || index >= pictures_.size())
        return {};
    return pictures_[index];
}

QIcon ImageList::icon(int index) const
{
    const QPixmap picture = pixmap(index);
    return picture.isNull() ? QIcon() : QIcon(picture);
}

int ImageList::add(const QPixmap& picture)
{
    pictures_.append(picture.size() == size_
                         ? picture
                         : picture.scaled(size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return count() - 1;
}

void ImageList::loadStrip(const QImage& strip)
{
    pictures_.clear();
    pictureMode_ = true;
    depth_ = 32;
    if (size_.width() <= 0 || size_.height() <= 0)
        return;
    const QImage argb = strip.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Whole cells only: a strip 70 pixels wide gives four pictures of 16, and the last 6 pixels
    // are dropped.
    const int cells = argb.width() / size_.width();
    for (int i = 0; i < cells; ++i) {
        QImage cell = argb.copy(i * size_.width(), 0, size_.width(), size_.height());
        pictures_.append(QPixmap::fromImage(cell));
    }
}
