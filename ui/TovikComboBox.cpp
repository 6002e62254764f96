#include "ui/TovikComboBox.h"

#include "ui/OfficeColorScheme.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

// Routes the drawing and measuring of the items to the box.
class TovikItemDelegate : public QStyledItemDelegate {
public:
    explicit TovikItemDelegate(TTovikComboBox* box) : QStyledItemDelegate(box), box_(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        painter->save();
        box_->DrawItem(*painter, opt, index.row());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        int height = box_->itemHeight_ > 0 ? box_->itemHeight_ : size.height();
        box_->MeasureItem(index.row(), height);
        size.setHeight(std::max(height, 0));
        return size;
    }

    void DefaultPaint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    TTovikComboBox* box_;
};

// Paints the items as list items (the style's menu items would bring an
// icon column, a check mark and the menu's selection colour).
class TovikListItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
};

// Paints the drop-down's window as a list box: the list background and a
// one-pixel frame in the colour scheme's frame colour, so the list has an
// edge on any form. The style would paint it as a menu.
class TovikListFrame : public QObject {
public:
    explicit TovikListFrame(QObject* parent) : QObject(parent) {}

    static void Attach(QFrame* container, QObject* owner)
    {
        if (container->property("tovikListFrame").toBool())
            return;
        container->setProperty("tovikListFrame", true);
        container->installEventFilter(new TovikListFrame(owner));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto* container = static_cast<QWidget*>(watched);
        QPainter painter(container);
        const QRect r = container->rect();
        painter.fillRect(r, container->palette().color(QPalette::Base));
        painter.setPen(OfficeColors().frame);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        return true;
    }
};

TTovikComboBox::TTovikComboBox(QWidget* parent) : TComboBox98(parent)
{
    // A plain list view: QComboBox's own view paints the menu's empty area
    // (icon column and menu background) under the rows where the style
    // treats the drop-down as a menu.
    setView(new QListView);
    UseOwnDelegate();
}

void TTovikComboBox::UseOwnDelegate()
{
    // QComboBox puts its menu delegate back when the style or the editable
    // state changes.
    QAbstractItemDelegate* current = itemDelegate();
    if (ownerDraw_ ? dynamic_cast<TovikItemDelegate*>(current) != nullptr
                   : dynamic_cast<TovikListItemDelegate*>(current) != nullptr)
        return;
    // Made once each and kept as children, so changes do not pile them up.
    auto child = [this](auto* none) -> decltype(none) {
        for (QObject* object : children()) {
            if (auto* found = dynamic_cast<decltype(none)>(object))
                return found;
        }
        return none;
    };
    QAbstractItemDelegate* own = nullptr;
    if (ownerDraw_) {
        own = child(static_cast<TovikItemDelegate*>(nullptr));
        if (!own)
            own = new TovikItemDelegate(this);
    } else {
        own = child(static_cast<TovikListItemDelegate*>(nullptr));
        if (!own)
            own = new TovikListItemDelegate(this);
    }
    setItemDelegate(own);
}

TTovikComboBox::~TTovikComboBox()
{
    ClosePopupList();
}

void TTovikComboBox::SetHistoryLen(int length)
{
    historyLen_ = std::clamp(length, 0, 255);
}

void TTovikComboBox::AddToHistory()
{
    const QString text = currentText();
    if (historyLen_ == 0 || text.isEmpty())
        return;
    if (findText(text, Qt::MatchFixedString) >= 0)  // MatchFixedString ignores case
        return;
    insertItem(0, text);
    while (count() > historyLen_)
        removeItem(count() - 1);
    if (isEditable())
        setEditText(text);
}

void TTovikComboBox::SetOwnerDraw(bool on)
{
    if (on == ownerDraw_)
        return;
    ownerDraw_ = on;
    if (on)
        setEditable(true);
    UseOwnDelegate();
}

void TTovikComboBox::SetItemHeight(int height)
{
    itemHeight_ = height;
    if (view())
        view()->doItemsLayout();
}

void TTovikComboBox::DrawItem(QPainter& painter, const QStyleOptionViewItem& option, int index)
{
    if (auto* delegate = dynamic_cast<TovikItemDelegate*>(itemDelegate()))
        delegate->DefaultPaint(&painter, option, model()->index(index, modelColumn(), rootModelIndex()));
}

void TTovikComboBox::MeasureItem(int, int&) {}

void TTovikComboBox::showPopup()
{
    UseOwnDelegate();
    if (auto* container = view() ? qobject_cast<QFrame*>(view()->parentWidget()) : nullptr) {
        // One pixel around the list for the frame; the style resets the
        // frame when it changes, so this is set before every drop-down.
        container->setFrameStyle(QFrame::Box | QFrame::Plain);
        container->setLineWidth(1);
        TovikListFrame::Attach(container, this);
    }
    TComboBox98::showPopup();
    if (!view())
        return;
    QWidget* popup = view()->window();
    const int wanted = droppedWidth_ < 0 ? width() : std::max(droppedWidth_, width());
    if (popup && popup != window() && popup->width() != wanted)
        popup->resize(wanted, popup->height());
}

void TTovikComboBox::hidePopup()
{
    Q_EMIT closeUp();
    TComboBox98::hidePopup();
}

void TTovikComboBox::enterEvent(QEnterEvent* event)
{
    TComboBox98::enterEvent(event);
    if (!isEnabled())
        return;
    if (autoPopUp_ && !pointerInside_) {
        pointerInside_ = true;
        ShowPopupList();
    }
    Q_EMIT mouseEntered();
}

void TTovikComboBox::leaveEvent(QEvent* event)
{
    TComboBox98::leaveEvent(event);
    if (!isEnabled())
        return;
    if (autoPopUp_)
        UpdateHoverFlag();
    Q_EMIT mouseLeft();
}

void TTovikComboBox::ShowPopupList()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    if (!popupList_) {
        auto* list = new TPopUpListBox(host);
        list->addItems(Items());
        list->setCurrentRow(currentIndex());
        const int rowHeight = count() > 0 ? list->sizeHintForRow(0) : fontMetrics().height();
        list->setGeometry(x(), y(), width(), count() * rowHeight + 5);
        list->setCursor(Qt::PointingHandCursor);
        connect(list, &TPopUpListBox::mouseLeft, this, &TTovikComboBox::UpdateHoverFlag);
        connect(list, &TPopUpListBox::clicked, this, &TTovikComboBox::PopupClick);
        popupList_ = list;
    }
    popupList_->raise();
    popupList_->show();
    popupList_->setFocus();
}

void TTovikComboBox::PopupClick(QPoint globalPos)
{
    if (!popupList_)
        return;
    popupList_->hide();
    if (popupList_->rect().contains(popupList_->mapFromGlobal(globalPos)) && popupList_->currentRow() >= 0)
        setCurrentIndex(popupList_->currentRow());
    UpdateHoverFlag();
    // The list is freed once the click that reached it has been handled.
    QMetaObject::invokeMethod(this, &TTovikComboBox::ClosePopupList, Qt::QueuedConnection);
}

void TTovikComboBox::ClosePopupList()
{
    if (!popupList_)
        return;
    TPopUpListBox* list = popupList_;
    popupList_ = nullptr;
    list->hide();
    list->setParent(nullptr);
    delete list;
}

void TTovikComboBox::UpdateHoverFlag()
{
    pointerInside_ = rect().contains(mapFromGlobal(QCursor::pos()));
}
