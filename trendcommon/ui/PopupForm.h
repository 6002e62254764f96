#pragma once
// A drop-down window under a button that hosts one content widget, as a
// combo box hosts its list. The content is moved into the popup and goes
// back to its former parent, hidden, when the popup closes. The popup
// closes when the application loses activation, on Enter or Escape
// anywhere inside it, on a left click on its own surface or outside it,
// and by its close button; it then tells its owner (ClosePopup) and
// deletes itself.
//
// With RegKey and RegName set, the popup's size is kept under
// HKEY_CURRENT_USER in the key RegKey + RegName (joined as they are,
// without a separator) as the integers "width" and "height".
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QToolButton;

// Where a popup of Size goes when its top-left corner should be Anchor:
// moved right or left (then down or up) just enough to keep it inside the
// work area; a popup wider than the work area whose left lies inside it
// ends with its right edge on the work area's right edge.
QRect PlacePopup(const QPoint& anchor, const QSize& size, const QRect& workArea);

class TPopupForm : public QWidget {
    Q_OBJECT
public:
    // Owner: the widget the popup belongs to (deleted with it).
    explicit TPopupForm(QWidget* owner);
    ~TPopupForm() override;

    QWidget* Content() const { return content_; }
    // Moves the control in (none: only gives the current one back).
    virtual void SetContent(QWidget* control);

    QWidget* DropButton() const { return dropButton_; }
    void SetDropButton(QWidget* button);

    bool AutoWidth() const { return autoWidth_; }
    void SetAutoWidth(bool on) { autoWidth_ = on; }
    // Then the size stays between the button's width and twice it, and
    // between 100 and 600 pixels high, and the resize strip shows.
    bool Resizable() const { return resizable_; }
    void SetResizable(bool on);

    QString RegKey() const { return regKey_; }
    void SetRegKey(const QString& key) { regKey_ = key; }
    QString RegName() const { return regName_; }
    void SetRegName(const QString& name) { regName_ = name; }

    // The size kept in the registry: when both names are set, the stored
    // width and height (each its default when missing or unreadable: the
    // default width, the current height); else with AutoWidth the default
    // width. Never fails.
    void RestoreSize(int defaultWidth);
    // Writes the size when both names are set; a registry that cannot be
    // written is passed over.
    void SaveSize();

    bool Shown() const { return shown_; }

Q_SIGNALS:
    void ClosePopup(TPopupForm* popup);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();
    // Escape closes at once (true: the key is used); Enter after the
    // content has seen it.
    bool HandleKey(int key);
    void ReleaseContent();
    QString FullKey() const;

    QPointer<QWidget> dropButton_;
    QPointer<QWidget> content_;
    QPointer<QWidget> contentParent_;
    bool contentHadParent_ = false;
    bool autoWidth_ = true;
    bool resizable_ = false;
    QString regKey_;
    QString regName_;
    bool shown_ = false;
    bool closing_ = false;
    QWidget* resizePanel_ = nullptr;
    QToolButton* closeButton_ = nullptr;
};
