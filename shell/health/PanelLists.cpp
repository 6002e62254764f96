/*
 * Draws the short two-part lines of the panel's lists and picks the busiest processes for one of
 * them. A TPanelList holds plain strings and gives its kind to a TPanelLineDelegate, which splits
 * each string at its commas while painting, so the text itself is the data format and a caller
 * must put the parts in the expected order. TopProcesses touches no widget; it ranks records
 * before they are turned into lines.
 */
#include "shell/health/PanelLists.h"

#include "shell/parts/ImagesModule.h"

#include <QFontMetrics>
#include <QPainter>

TPanelList::TPanelList(Kind kind, QWidget* parent, const TImagesModule* images) : QListWidget(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view may measure one line and reuse its size, which holds because sizeHint gives a fixed
    // height.
    setUniformItemSizes(true);
    // The view does not take ownership of a delegate, so the list is passed as its parent and
    // deletes it.
    setItemDelegate(new TPanelLineDelegate(kind, images, this));
    QPalette white = palette();
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
}

void TPanelList::SetLines(const QStringList& lines)
{
    // With painting off, the emptied list never shows between clear and addItems.
    setUpdatesEnabled(false);
    clear();
    addItems(lines);
    setUpdatesEnabled(true);
}

QStringList TPanelList::Lines() const
{
    QStringList lines;
    for (int i = 0; i < count(); ++i)
        lines << item(i)->text();
    return lines;
}

QSize TPanelLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width(), PanelItemHeight};
}

int TPanelLineDelegate::BulletIndex(const QString& healthLine)
{
    // Text that is not a number converts to 0 and so gets no bullet. For example, "3,Memory,12MB"
    // has status 3 and gives index 2.
    const int status = healthLine.section(QLatin1Char(','), 0, 0).toInt();
    return status >= 1 ? status - 1 : -1;
}

void TPanelLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString line = index.data().toString();
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    QFont normal = option.font;
    QFont bold = normal;
    bold.setBold(true);
    QRect r = option.rect;
    QString name, value;
    if (kind_ == TPanelList::HealthLines) {
        const int bullet = BulletIndex(line);
        int left = r.left() + 2;
        if (bullet >= 0 && images_) {
            const QPixmap picture = images_->HealthBullets.pixmap(bullet);
            painter->drawPixmap(left, r.top() + (r.height() - picture.height()) / 2, picture);
            left += picture.width() + 4;
        }
        name = line.section(QLatin1Char(','), 1, 1);
        // Takes everything after the second comma, so a value may contain commas itself.
        value = line.section(QLatin1Char(','), 2);
        // Health values get a column of fixed width, measured on a sample text, so names are cut
        // at the same place whatever the value's length.
        const int valueWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("0000MB"));
        const QRect nameRect(left, r.top(), std::max(0, r.right() - valueWidth - left), r.height());
        painter->setFont(normal);
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(normal).elidedText(name, Qt::ElideRight, nameRect.width()));
        painter->setFont(bold);
        painter->drawText(QRect(nameRect.right(), r.top(), r.right() - nameRect.right() - 2, r.height()),
                          Qt::AlignRight | Qt::AlignVCenter, value);
    } else {
        // Only the first comma splits: "a,b,c" gives the name "a" and the value "b,c". A line
        // without a comma is all name.
        const int comma = line.indexOf(QLatin1Char(','));
        name = comma < 0 ? line : line.left(comma);
        value = comma < 0 ? QString() : line.mid(comma + 1).trimmed();
        r.adjust(2, 0, -2, 0);
        const int valueWidth = QFontMetrics(bold).horizontalAdvance(value);
        painter->setFont(bold);
        painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, value);
        painter->setFont(normal);
        // Here the value is measured itself and the name gets what is left less a gap of 4 pixels;
        // the lower limit of 0 covers a value wider than the line.
        const int nameWidth = std::max(0, r.width() - valueWidth - 4);
        painter->drawText(QRect(r.left(), r.top(), nameWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(normal).elidedText(name, Qt::ElideRight, nameWidth));
    }
    painter->restore();
}

// Insertion into a short sorted list. With count 2 and loads 5, 9, 5, the list grows to 5, then 9
// 5; the last 5 passes both entries, reaches position 2 and is dropped.
QList<TProcessLoad> TopProcesses(const QList<TProcessLoad>& records, int count)
{
    QList<TProcessLoad> kept;
    for (const TProcessLoad& record : records) {
        int at = 0;
        while (at < kept.size() && kept[at].cpu >= record.cpu)
            ++at;
        if (at >= count)
            continue;
        kept.insert(at, record);
        if (kept.size() > count)
            kept.removeLast();
    }
    return kept;
}
