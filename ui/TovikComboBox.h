#pragma once
// The suite's combo box: completion (TComboBox98) plus a history of
// confirmed texts, owner-drawn items, an adjustable drop-down width and a
// list that pops up over the box while the mouse is on it. Base of the
// server, connection and path pickers.
#include "ui/ComboBox98.h"
#include "ui/PopUpListBox.h"

#include <QPointer>

class QPainter;
class QStyleOptionViewItem;

class TTovikComboBox : public TComboBox98 {
    Q_OBJECT
public:
    explicit TTovikComboBox(QWidget* parent = nullptr);
    ~TTovikComboBox() override;

    // Number of confirmed texts kept in the items (0 = no history).
    int HistoryLen() const { return historyLen_; }
    void SetHistoryLen(int length);
    // Puts the current text at the top of the items when it is not empty
    // and not among them yet (ignoring case); drops the last item beyond
    // HistoryLen. Forms call it once the user confirmed the text.
    void AddToHistory();

    // Owner drawing: the box becomes editable and every item is drawn by
    // DrawItem and measured by MeasureItem (variable heights).
    bool OwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(bool on);
    // The start value of each item's measurement; -1 = the style's.
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);

    // Width of the drop-down list; -1 = as wide as the box. The list is
    // never narrower than the box.
    int DroppedWidth() const { return droppedWidth_; }
    void SetDroppedWidth(int width) { droppedWidth_ = width; }

    // Show the pop-up list while the mouse is over the box.
    bool AutoPopUp() const { return autoPopUp_; }
    void SetAutoPopUp(bool on) { autoPopUp_ = on; }
    // Kept for descendants; the box itself does not read it.
    int DefaultIndex() const { return defaultIndex_; }
    void SetDefaultIndex(int index) { defaultIndex_ = index; }

    void ShowPopupList();
    void ClosePopupList();
    TPopUpListBox* PopupList() const { return popupList_; }
    // Whether the pointer is on the box (kept while the pop-up list covers
    // it, so the list does not reopen after a click).
    bool PointerInside() const { return pointerInside_; }

    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    // The drop-down list closes.
    void closeUp();
    void mouseEntered();
    void mouseLeft();

protected:
    // Owner drawing. The default draws the item text as the style does.
    virtual void DrawItem(QPainter& painter, const QStyleOptionViewItem& option, int index);
    // Height starts at ItemHeight (or the style's height).
    virtual void MeasureItem(int index, int& height);

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class TovikItemDelegate;

    void UseOwnDelegate();
    void PopupClick(QPoint globalPos);
    void UpdateHoverFlag();

    int historyLen_ = 0;
    bool ownerDraw_ = false;
    int itemHeight_ = -1;
    int droppedWidth_ = -1;
    bool autoPopUp_ = false;
    int defaultIndex_ = -1;
    bool pointerInside_ = false;
    QPointer<TPopUpListBox> popupList_;
};
