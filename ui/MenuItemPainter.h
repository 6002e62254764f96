#pragma once
// Drawing and measuring of menu items in the skin's colours: pop-up and
// sub-menu items with their icon column (or the side picture of a
// TPopupMenuEx), and the items of menu bars. One instance, owned by the
// skin style, serves every menu of the program.
#include <QSize>
#include <QString>

class QColor;
class QPainter;
class QRect;
class QStyle;
class QStyleOptionMenuItem;
class QWidget;

class TMenuItemPainter {
public:
    static constexpr int kIconColumnWidth = 26;
    static constexpr int kSeparatorHeight = 5;
    static constexpr int kMinimumItemWidth = 100;

    // The skin's painter data for CurrentSkinName, looked up again when the
    // name changed: the colour scheme, or -1 when the skin is unknown (and
    // menus are left to the base style).
    int PainterScheme() const;
    bool HasPainterData() const { return PainterScheme() >= 0; }

    // 26, or in a TPopupMenuEx with a side picture the picture's width + 2.
    static int IconColumn(const QWidget* menu);
    // Room for check marks right of a side picture, in menus with
    // checkable items (the picture takes the icon column); 0 otherwise.
    static int SideCheckWidth(const QStyleOptionMenuItem& option, const QWidget* menu);

    void DrawItem(const QStyleOptionMenuItem& option, QPainter& painter, const QWidget* menu,
                  const QStyle* style) const;
    // The menu adds the widest shortcut to every item itself, so the size
    // leaves it out: icon column + caption + (72 with a shortcut) + 15, at
    // least 100 wide; text height + 9 high. An empty caption measures as
    // "(Empty)".
    QSize MeasureItem(const QStyleOptionMenuItem& option, const QWidget* menu) const;
    // The margins of a pop-up menu around its items.
    void DrawMenuEmptyArea(const QStyleOptionMenuItem& option, QPainter& painter, const QWidget* menu) const;

    // A menu-bar item: the bar colour (the last item with the gradient band
    // that runs to the bar's right edge), hot and open items in the
    // selected colours; captions white on a skin whose name contains
    // "BLACK".
    void DrawBarItem(const QStyleOptionMenuItem& option, QPainter& painter, const QWidget* bar,
                     const QStyle* style) const;
    void DrawBarEmptyArea(const QStyleOptionMenuItem& option, QPainter& painter, const QWidget* bar) const;
    // Caption colour of a menu-bar item.
    static QColor BarTextColor(bool selected);

private:
    mutable QString lookedUpName_;
    mutable int scheme_ = -1;
    mutable bool lookedUp_ = false;
};
