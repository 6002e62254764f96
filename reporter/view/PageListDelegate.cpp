/*
 * Draws and measures the two kinds of node in the page list, told apart by the plrIsChart role.
 * paint lets the widget style draw the item without its text and then adds the text itself, and
 * sizeHint reserves the height this needs. Both work from the same padding, image size and font
 * heights, so a change to the layout in one has to be made in the other.
 */
#include "reporter/view/PageListDelegate.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int kImageSize = 16;
constexpr int kPadding = 2;

// A small sheet of paper with a folded corner.
void PaintPageImage(QPainter& painter, const QRect& box)
{
    const QRect page = box.adjusted(2, 0, -2, 0);
    QPolygon outline;
    // The outline skips the top right corner, running from 4 pixels left of it to 4 pixels below
    // it, which makes the fold.
    outline << page.topLeft() << QPoint(page.right() - 4, page.top()) << QPoint(page.right(), page.top() + 4)
            << page.bottomRight() << page.bottomLeft();
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(outline);
}

} // namespace

void TPageListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // With the text removed the style draws only the background and selection; otherwise the text
    // would appear twice.
    opt.text.clear();
    // The option may carry no widget, in which case the application's style is used.
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    // The view uses the same painter for other items, so pen, brush and font must be restored at
    // the end.
    painter->save();
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    QRect r = opt.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    if (!index.data(plrIsChart).toBool()) {
        PaintPageImage(*painter, QRect(r.left(), r.top(), kImageSize, std::min(r.height(), kImageSize)));
        r.setLeft(r.left() + kImageSize + kPadding);
        // Set again because PaintPageImage leaves its own grey pen on the painter.
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
    } else {
        QFont bold = opt.font;
        bold.setBold(true);
        const int line = QFontMetrics(bold).height();
        painter->setFont(bold);
        painter->drawText(QRect(r.left(), r.top(), r.width(), line), Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->setFont(opt.font);
        const int normal = QFontMetrics(opt.font).height();
        int y = r.top() + line;
        for (const QString& series : index.data(plrSeries).toStringList()) {
            painter->drawText(QRect(r.left(), y, r.width(), normal), Qt::AlignLeft | Qt::AlignVCenter, series);
            y += normal;
        }
    }
    painter->restore();
}

QSize TPageListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.data(plrIsChart).toBool()) {
        QFont bold = option.font;
        bold.setBold(true);
        const int lines = int(index.data(plrSeries).toStringList().size());
        // With a bold height of 16, a normal height of 15 and two series, the node is 16 + 2 * 15
        // + 2 * 2 = 50 pixels high. The width stays that of the base class.
        size.setHeight(QFontMetrics(bold).height() + lines * QFontMetrics(option.font).height() + 2 * kPadding);
    } else {
        // At least 16 + 2 * 2 = 20 pixels, so the page image fits even with a small font.
        size.setHeight(std::max(size.height(), kImageSize + 2 * kPadding));
    }
    return size;
}
