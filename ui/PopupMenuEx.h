#pragma once
// A pop-up menu with an optional picture strip along its left edge. The
// skin style draws its items; with a side picture the icon column is as
// wide as the picture (+ 2) and the picture, scaled to the menu's height,
// fills it.
#include <QImage>
#include <QMenu>

class TPopupMenuEx : public QMenu {
    Q_OBJECT
public:
    explicit TPopupMenuEx(QWidget* parent = nullptr);
    explicit TPopupMenuEx(const QString& title, QWidget* parent = nullptr);

    // Copies the picture into the menu (a null image removes the strip) and
    // drops the scaled copy.
    void SetSideBar(const QImage& picture);
    bool HasSideBar() const { return !sideBar_.isNull(); }
    const QImage& SideBar() const { return sideBar_; }

    // The picture stretched to the height (width kept, smooth), made on
    // demand and rebuilt when the height changes.
    const QImage& ScaledSideBar(int height) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage sideBar_;
    mutable QImage scaled_;
};
