/*
 * Draws the starting pictures of the image lists with QPainter. A fill function makes one pixmap
 * per index and adds it to the list: generic and object pictures go through tile, which takes its
 * colour from tint, while bullets are painted directly. Pictures are appended, so an index matches
 * its kind or colour only if the list was empty before.
 */
#include "shell/parts/BuiltinImages.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

namespace builtinimages {
namespace {

QPixmap blank(QSize size)
{
    // A new pixmap has undefined contents, so it must be filled before anything is drawn on it.
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    return picture;
}

QColor tint(int index, int salt)
{
    // The remainder keeps the hue within 0 to 359. With salt 7, index 3 gives 141 + 217 = 358 and
    // index 4 gives 405, which wraps to 45.
    return QColor::fromHsv(((index * 47) + salt * 31) % 360, 150, 200);
}

// A framed tile with a short mark, the shape chosen by the index.
QPixmap tile(QSize size, int index, const QColor& color, const QString& mark)
{
    QPixmap picture = blank(size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so that the smoothed outline is not cut off at the edge.
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1, 1, -1, -1);
    p.setPen(QPen(color.darker(160), 1));
    p.setBrush(color);
    switch (index % 4) {
    case 0: p.drawRoundedRect(r, 2, 2); break;
    case 1: p.drawEllipse(r); break;
    case 2: {
        QPainterPath path;
        path.moveTo(r.center().x(), r.top());
        path.lineTo(r.right(), r.bottom());
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    default: p.drawRect(r); break;
    }
    // Pictures lower than 12 pixels get no mark. At 16 pixels the font is 16 * 5 / 8 = 10 pixels
    // high.
    if (!mark.isEmpty() && size.height() >= 12) {
        QFont font = p.font();
        font.setPixelSize(qMax(6, size.height() * 5 / 8));
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, mark);
    }
    return picture;
}

// Short marks of the object kinds: users, groups, containers, servers ...
QString kindMark(int kind)
{
    // The index is not checked, so kind must lie in 0 to 50, and a new kind needs its mark here at
    // the same position.
    static const char* marks[ObjectKindCount] = {
        "?", "R", "T", "OU", "G", "U", "A", "B", "S", "C",
        "M", "PS", "P", "PC", "f", "L", "T", "V", "Q", "AF",
        "Ap", "DM", "Ro", "Pr", "Co", "Lo", "Au", "LS", "LG", "SS",
        "Se", "NL", "NP", "K", "34", "N", "36", "DH", "DN", "NB",
        "NM", "NP", "DA", "SU", "GW", "GA", "GL", "Gl", "PO", "GD",
        "AP"};
    return QString::fromLatin1(marks[kind]);
}

} // namespace

void FillGeneric(ImageList& list, int count)
{
    int salt = 0;
    // The sum of the name's characters shifts all hues of the list.
    for (QChar c : list.name())
        salt += c.unicode();
    for (int i = 0; i < count; ++i)
        list.add(tile(list.pictureSize(), i, tint(i, salt), QString()));
}

void FillObjectKinds(ImageList& list)
{
    for (int kind = 0; kind < ObjectKindCount; ++kind)
        list.add(tile(list.pictureSize(), kind, tint(kind, 7), kindMark(kind)));
}

void FillBullets(ImageList& list)
{
    const QColor colors[] = {Qt::gray, QColor(0, 170, 0), QColor(230, 200, 0),
                             QColor(210, 0, 0), QColor(0, 90, 220), Qt::black};
    for (const QColor& color : colors) {
        QPixmap picture = blank(list.pictureSize());
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color.darker(170), 1));
        QRadialGradient shine(QPointF(picture.width() * 0.35, picture.height() * 0.35),
                              picture.width() * 0.7);
        shine.setColorAt(0, color.lighter(170));
        shine.setColorAt(1, color);
        p.setBrush(shine);
        p.drawEllipse(QRectF(0.5, 0.5, picture.width() - 1.0, picture.height() - 1.0));
        // Painting has to end before the list takes the pixmap.
        p.end();
        list.add(picture);
    }
}

} // namespace builtinimages
