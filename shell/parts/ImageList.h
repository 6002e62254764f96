#pragma once
// A named list of equally sized pictures, addressed by index, as toolbars,
// trees and list views of the suite use them. A list can be replaced by a
// PNG strip: the pictures side by side, each as wide as the list's pictures.
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

class ImageList {
public:
    ImageList(QString name, QSize pictureSize);

    const QString& name() const { return name_; }
    QSize pictureSize() const { return size_; }
    int count() const { return static_cast<int>(pictures_.size()); }

    // The picture at the index; a null pixmap outside the list.
    QPixmap pixmap(int index) const;
    QIcon icon(int index) const;

    void clear() { pictures_.clear(); }
    // Adds a picture, scaled to the list's size when it differs.
    int add(const QPixmap& picture);

    // Replaces the pictures by the cells of a strip read left to right (a
    // strip narrower than one picture gives an empty list). Afterwards the
    // list is in picture mode: it keeps the pictures' own alpha.
    void loadStrip(const QImage& strip);
    bool pictureMode() const { return pictureMode_; }
    // The depth the list's pictures are kept in (32 for a loaded strip).
    int depth() const { return depth_; }
    void setDepth(int bits) { depth_ = bits; }

private:
    QString name_;
    QSize size_;
    QList<QPixmap> pictures_;
    bool pictureMode_ = false;
    int depth_ = 32;
};
