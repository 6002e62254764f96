#pragma once
// The borderless list that a TTovikComboBox shows over itself while the
// mouse is on it: the item under the pointer is hot (underlined, or also
// selected with tptsFull), a click picks it, and leaving the list hides
// it.
#include <QListWidget>
#include <QPoint>

enum TPopUpTrackStyle { tptsFull = 0, tptsUnderline = 1 };

class TPopUpListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TPopUpListBox(QWidget* parent = nullptr);

    TPopUpTrackStyle TrackStyle() const { return trackStyle_; }
    void SetTrackStyle(TPopUpTrackStyle style) { trackStyle_ = style; }
    // The item under the pointer; -1 after the pointer has left.
    int HotItem() const { return hotItem_; }
    bool MouseInside() const { return mouseInside_; }

Q_SIGNALS:
    void mouseEntered();
    void mouseLeft();
    // A left click was released at the global position (which may lie
    // outside the list when the button was pressed inside).
    void clicked(QPoint globalPos);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetHotItem(int row);

    TPopUpTrackStyle trackStyle_ = tptsUnderline;
    int hotItem_ = 0;
    bool mouseInside_ = false;
};
