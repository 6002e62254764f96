/*
 * Paints the shell's drag pictures in code, so no image resource is needed, and hands out
 * references to two pixmaps kept for the rest of the run.
 */
#include "shell/DragPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

QPixmap Draw(bool copy)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The pointer, its tip at the hot spot (0, 0).
    const QPolygonF arrow({{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10, 19}, {7, 12}, {12, 12}});
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    // The page being carried.
    p.setBrush(QColor(0xF0, 0xF0, 0xF0));
    p.drawRect(QRectF(12.5, 16.5, 12, 10));
    p.drawLine(QPointF(14.5, 19.5), QPointF(22.5, 19.5));
    p.drawLine(QPointF(14.5, 22.5), QPointF(20.5, 22.5));
    if (copy) {
        // The box's centre is (21.5 + 4.5, 22.5 + 4.5) = (26, 27), which is where the two strokes
        // of the plus cross.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(21.5, 22.5, 9, 9));
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(26, 24.5), QPointF(26, 29.5));
        p.drawLine(QPointF(23.5, 27), QPointF(28.5, 27));
    }
    return picture;
}

} // namespace

const QPixmap& ShellDragPicture(TDragPicture which)
{
    // The first call paints both, whichever is asked for, and must come after the QGuiApplication
    // exists, as QPixmap needs it.
    static const QPixmap copy = Draw(true);
    static const QPixmap move = Draw(false);
    return which == TDragPicture::Copy ? copy : move;
}
