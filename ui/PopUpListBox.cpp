/*
 * Paints and drives a list whose rows react to the pointer before any click. Mouse moves go to
 * SetHotItem, which stores the hot row and repaints the old and the new one; the delegate reads
 * that row and the track style back from the list as it draws. Entering, leaving and a left
 * release are passed on as signals, and leaving an enabled list also hides it.
 */
#include "ui/PopUpListBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

class PopUpItemDelegate : public QStyledItemDelegate {
public:
    explicit PopUpItemDelegate(TPopUpListBox* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        QFont font = option.font;
        QColor color = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
        if (index.row() == list_->HotItem() && list_->TrackStyle() == tptsUnderline) {
            font.setUnderline(true);
            if (!selected)
                color = palette.color(QPalette::Highlight);
        }
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(option.rect.adjusted(4, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    TPopUpListBox* list_;
};

} // namespace

TPopUpListBox::TPopUpListBox(QWidget* parent) : QListWidget(parent)
{
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A view does not own its delegate; the list is made its parent, so both go together.
    setItemDelegate(new PopUpItemDelegate(this));
}

void TPopUpListBox::SetHotItem(int row)
{
    if (row == hotItem_)
        return;
    const int old = hotItem_;
    hotItem_ = row;
    // item() gives null for -1 or a row that no longer exists, so such a row gets no repaint.
    if (QListWidgetItem* item = this->item(old))
        viewport()->update(visualItemRect(item));
    if (QListWidgetItem* item = this->item(row))
        viewport()->update(visualItemRect(item));
    // A row of -1 leaves the current row where it was.
    if (trackStyle_ == tptsFull && row >= 0)
        setCurrentRow(row);
}

void TPopUpListBox::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Over empty space the index is invalid and the last hot row stays.
    if (index.isValid())
        SetHotItem(index.row());
    QListWidget::mouseMoveEvent(event);
}

void TPopUpListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked(event->globalPosition().toPoint());
}

void TPopUpListBox::enterEvent(QEnterEvent* event)
{
    QListWidget::enterEvent(event);
    mouseInside_ = true;
    if (isEnabled())
        Q_EMIT mouseEntered();
}

void TPopUpListBox::leaveEvent(QEvent* event)
{
    QListWidget::leaveEvent(event);
    mouseInside_ = false;
    if (!isEnabled())
        return;
    Q_EMIT mouseLeft();
    // A receiver of mouseLeft may already have hidden the list.
    if (isVisible())
        hide();
    SetHotItem(-1);
}

void TPopUpListBox::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    QPainter painter(viewport());
    painter.setPen(Qt::black);
    // The outline reaches one pixel past the rectangle's size: a viewport 100 wide gives a width
    // of 99, drawn on columns 0 to 99.
    painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
}
