/*
 * Paints the entries of an editable server combo according to whether each server is connected.
 * DrawItem asks ImageIndexOf, and through it IsConnected, each time it paints an entry, so a
 * changed connection shows at the next repaint.
 */
#include "shell/selection/ServerComboBox.h"

#include "netware/Connections.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace {

QPixmap ConnectionPicture(bool connected)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(70, 70, 70));
    painter.setBrush(connected ? QColor(60, 170, 60) : QColor(200, 200, 200));
    painter.drawRoundedRect(QRectF(2.5, 3.5, 11, 9), 2, 2);
    painter.drawLine(QPointF(8, 12.5), QPointF(8, 15));
    return picture;
}

} // namespace

TServerComboBox::TServerComboBox(QWidget* parent) : TTovikComboBox(parent)
{
    setEditable(true);
    SetOwnerDraw(true);
    // Typed text is not added to the list by pressing Enter.
    setInsertPolicy(QComboBox::NoInsert);
    IsConnected = [](const QString& server) { return FindConnRefByServer(server, true) != 0; };
    pictures_[0] = ConnectionPicture(false);
    pictures_[1] = ConnectionPicture(true);
}

int TServerComboBox::ImageIndexOf(int index) const
{
    // An empty IsConnected counts as not connected. The result also indexes pictures_, so it must
    // stay 0 or 1.
    return IsConnected && IsConnected(itemText(index)) ? 1 : 0;
}

void TServerComboBox::showPopup()
{
    // Must run before the base class opens the list, so that the popup shows the items the handler
    // has just filled in.
    if (OnDropDown)
        OnDropDown(*this);
    TTovikComboBox::showPopup();
}

void TServerComboBox::DrawItem(QPainter& painter, const QStyleOptionViewItem& option, int index)
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    painter.fillRect(option.rect, selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    const int image = ImageIndexOf(index);
    const QPixmap& picture = pictures_[image];
    const QRect& r = option.rect;
    painter.drawPixmap(r.left() + 2, r.top() + (r.height() - picture.height()) / 2, picture);
    QColor text = image == 1 ? palette.color(QPalette::WindowText) : palette.color(QPalette::Dark);
    if (selected)
        text = palette.color(QPalette::HighlightedText);
    painter.setPen(text);
    // The text starts 2 + 16 + 4 = 22 pixels from the row's left edge, clear of the picture.
    painter.drawText(r.adjusted(2 + picture.width() + 4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, itemText(index));
}
