/*
 * Paints and measures the items of pop-up menus and menu bars in the colours of OfficeColors(). A
 * pop-up has one of two layouts, chosen by SideBarOf: a strip at the left for icons and check
 * marks, or a side picture with the check marks to its right. DrawItem and MeasureItem take their
 * columns from the same IconColumn and SideCheckWidth, so a change to one layout sum has to be
 * matched in the other. The two empty-area methods carry the strip and the bar's gradient on where
 * no item paints. The only state kept is the scheme cached by PainterScheme.
 */
#include "ui/MenuItemPainter.h"

#include "ui/ColorUtils.h"
#include "ui/Gradients.h"
#include "ui/OfficeColorScheme.h"
#include "ui/PopupMenuEx.h"
#include "ui/SkinManager.h"

#include <QAction>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionMenuItem>

namespace {

// Null for a null widget, a menu of another class or a TPopupMenuEx without a picture. Callers use
// the result as the switch between the two layouts.
const QImage* SideBarOf(const QWidget* menu)
{
    const auto* popup = qobject_cast<const TPopupMenuEx*>(menu);
    return (popup && popup->HasSideBar()) ? &popup->SideBar() : nullptr;
}

// The rounded "selected" element of menus and bars.
void DrawSelectedElement(QPainter& painter, const QRect& rect)
{
    const TOfficeColors& c = OfficeColors();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, c.selected1);
    gradient.setColorAt(1, c.selected2);
    QPainterPath path;
    // The half-pixel inset puts the one-pixel frame on pixel centres; on the whole coordinates
    // antialiasing would smear it over two pixels.
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    painter.fillPath(path, gradient);
    painter.setPen(c.selectedFrame);
    painter.drawPath(path);
    painter.restore();
}

// Draws the frame and, when there is no icon, the mark in it: a dot for exclusive items, a tick
// for others. With an icon the frame alone shows the checked state, and DrawItem paints the icon
// over it afterwards.
void DrawCheckElement(QPainter& painter, const QRect& square, const QStyleOptionMenuItem& option, bool hasIcon)
{
    const TOfficeColors& c = OfficeColors();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = QRectF(square).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(c.selectedFrame);
    painter.setBrush(c.selected1);
    painter.drawRoundedRect(r, 2, 2);
    if (!hasIcon) {
        const QColor mark = (option.state & QStyle::State_Enabled) ? c.menuText : c.menuDisabledText;
        painter.setPen(QPen(mark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(mark);
        const QPointF centre = r.center();
        if (option.checkType == QStyleOptionMenuItem::Exclusive) {
            painter.drawEllipse(centre, 2.5, 2.5);
        } else {
            painter.setBrush(Qt::NoBrush);
            // The tick scales with the shorter side. An item 25 high has a square of 22 x 21, so r
            // is 21 x 20 and s is 5; the tick runs from 7.5 left of the centre, through 2 left and
            // 5.5 down, to 7.5 right and 6 up.
            const double s = std::min(r.width(), r.height()) / 4.0;
            const QPointF points[3] = {centre + QPointF(-1.5 * s, 0), centre + QPointF(-0.4 * s, 1.1 * s),
                                       centre + QPointF(1.5 * s, -1.2 * s)};
            painter.drawPolyline(points, 3);
        }
    }
    painter.restore();
}

int MnemonicFlags(const QStyle* style, const QStyleOptionMenuItem& option, const QWidget* widget)
{
    // Hiding still takes the "&" out of the caption and only leaves off the underline; without
    // either flag the "&" would be painted.
    if (!style->styleHint(QStyle::SH_UnderlineShortcut, &option, widget))
        return Qt::TextHideMnemonic;
    return Qt::TextShowMnemonic;
}

} // namespace

int TMenuItemPainter::PainterScheme() const
{
    // The flag forces the first lookup even if the skin's name equals the initial lookedUpName_. A
    // result of -1 is kept like any other, so an unknown skin isn't looked up again for each item.
    if (!lookedUp_ || lookedUpName_ != CurrentSkinName) {
        lookedUpName_ = CurrentSkinName;
        scheme_ = TCommonSkinManager::SchemeOfSkin(CurrentSkinName);
        lookedUp_ = true;
    }
    return scheme_;
}

int TMenuItemPainter::SideCheckWidth(const QStyleOptionMenuItem& option, const QWidget* menu)
{
    if (!SideBarOf(menu) || !option.menuHasCheckableItems)
        return 0;
    // The check square of DrawItem is the item's height - 3 wide and stands 2 right of the
    // picture: an item 25 high reserves 24. The result depends on option.rect, so its height must
    // be set before the call.
    return option.rect.height() - 3 + 2;
}

int TMenuItemPainter::IconColumn(const QWidget* menu)
{
    const QImage* side = SideBarOf(menu);
    return side ? side->width() + 2 : kIconColumnWidth;
}

// Paints from back to front: background, strip, highlight, check mark, icon, texts, arrow. Each
// step may cover the ones before it, so their order matters. The painter's state is saved at the
// start and has to be restored on both ways out.
void TMenuItemPainter::DrawItem(const QStyleOptionMenuItem& option, QPainter& painter, const QWidget* menu,
                                const QStyle* style) const
{
    const TOfficeColors& c = OfficeColors();
    const QRect r = option.rect;
    const bool hasSide = SideBarOf(menu) != nullptr;
    const int iconColumn = IconColumn(menu);
    const bool enabled = option.state & QStyle::State_Enabled;

    painter.save();
    painter.fillRect(r, c.menuBackground);
    if (!hasSide) {
        painter.fillRect(QRect(r.left(), r.top(), iconColumn, r.height()), c.menuSideStrip);
        // The line takes the last pixel of the column: with a column of 26 it is at offset 25.
        painter.fillRect(QRect(r.left() + iconColumn - 1, r.top(), 1, r.height()), c.menuSeparator);
    }

    if (option.menuItemType == QStyleOptionMenuItem::Separator) {
        const int left = r.left() + iconColumn + 3;
        // Placed from the bottom edge, so a taller rectangle leaves its spare room above. For an
        // item from 0 to 99 across and 5 high, with a column of 26, the lines run from 29 to 96,
        // the dark one in row 2 and the white one in row 3.
        const QRect element(left, r.bottom() - kSeparatorHeight + 1, r.right() - 2 - left, kSeparatorHeight);
        const int y = element.top() + kSeparatorHeight / 2;
        painter.fillRect(QRect(element.left(), y, element.width(), 1), c.menuSeparator);
        painter.fillRect(QRect(element.left(), y + 1, element.width(), 1), Qt::white);
        painter.restore();
        return;
    }

    if (option.state & QStyle::State_Selected) {
        QRect selected = r;
        // The highlight starts right of the picture's column.
        if (hasSide)
            selected.setLeft(r.left() + iconColumn);
        if (!IsAeroTheme)
            selected.adjust(1, 0, -1, 0);
        DrawSelectedElement(painter, selected);
    }

    // Check mark and icon. A menu with a side picture has no icon column for
    // them, so its check marks stand right of the picture.
    const bool hasIcon = !option.icon.isNull();
    // Every item of such a menu gets the offset, checked or not, so the captions stay in line; the
    // mark itself is drawn for checked items only.
    const int checkOffset = SideCheckWidth(option, menu);
    if (checkOffset > 0 && option.checked) {
        const QRect square(r.left() + iconColumn + 2, r.top() + 2, r.height() - 3, r.height() - 4);
        DrawCheckElement(painter, square, option, false);
    }
    if (!hasSide) {
        QRect square(r.left() + 1, r.top() + 2, r.height() - 3, r.height() - 4);
        if (!IsAeroTheme)
            square.translate(2, 0);
        if (option.checked)
            DrawCheckElement(painter, square, option, hasIcon);
        if (hasIcon) {
            const QRect iconRect = square.adjusted(1, 1, -1, -1).translated(1, 1);
            // Icons are shrunk for low items but not drawn above 16. A height of 25 leaves 20 x 19
            // and gives 16; a height of 15 leaves 10 x 9 and gives 9.
            const int size = std::min({iconRect.width(), iconRect.height(), 16});
            QRect target(0, 0, size, size);
            target.moveCenter(iconRect.center());
            const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
            option.icon.paint(&painter, target, Qt::AlignCenter, mode);
        }
    }

    // Caption and shortcut.
    QFont font = option.font;
    if (option.menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setBold(true);
    painter.setFont(font);
    // The sub-menu arrow below takes its colour from this pen, so a change of pen in between would
    // recolour the arrow.
    painter.setPen(enabled ? ColorToQColor(BlendColors(QColorToColor(c.menuText), QColorToColor(c.menuBackground), 80))
                           : c.menuDisabledText);
    // Qt puts the shortcut behind a tab in the item's text: "Open\tCtrl+O" splits into "Open" and
    // "Ctrl+O". Without a tab the whole text is the caption.
    const qsizetype tab = option.text.indexOf(QLatin1Char('\t'));
    const QString caption = tab < 0 ? option.text : option.text.left(tab);
    const QString shortcut = tab < 0 ? QString() : option.text.mid(tab + 1);
    // With a column of 26 and no check offset the caption starts 35 from the item's left edge. The
    // shortcut ends 20 before the right end of this rectangle, which keeps it clear of the
    // sub-menu arrow.
    const QRect textRect(QPoint(r.left() + iconColumn + checkOffset + 9, r.top()),
                         QPoint(r.right() - 6, r.bottom() - 1));
    const int mnemonic = MnemonicFlags(style, option, menu);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | mnemonic, caption);
    if (!shortcut.isEmpty())
        painter.drawText(textRect.adjusted(0, 0, -20, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         shortcut);

    if (option.menuItemType == QStyleOptionMenuItem::SubMenu) {
        // The copy keeps just the general part of the option: rectangle, palette and state. The
        // caption's colour goes in as ButtonText and the selected state is taken out, so that the
        // style does not treat the arrow as highlighted.
        QStyleOption arrow = option;
        const int size = 8;
        arrow.rect = QRect(r.right() - 6 - size, r.top() + (r.height() - size) / 2, size, size);
        arrow.palette.setColor(QPalette::ButtonText, painter.pen().color());
        arrow.state &= ~QStyle::State_Selected;
        style->drawPrimitive(QStyle::PE_IndicatorArrowRight, &arrow, &painter, menu);
    }
    painter.restore();
}

QSize TMenuItemPainter::MeasureItem(const QStyleOptionMenuItem& option, const QWidget* menu) const
{
    if (option.menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(kMinimumItemWidth, kSeparatorHeight);
    QFont font = option.font;
    // Has to match DrawItem, which draws default items bold; measured in the normal font, their
    // captions could be wider than the room given.
    if (option.menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setBold(true);
    const QFontMetrics metrics(font);
    const qsizetype tab = option.text.indexOf(QLatin1Char('\t'));
    QString caption = tab < 0 ? option.text : option.text.left(tab);
    if (caption.isEmpty())
        caption = QStringLiteral("(Empty)");
    const bool hasShortcut = tab >= 0 && tab + 1 < option.text.size();
    // The mnemonic flag keeps the "&" out of the width, as it is not drawn either.
    const int textWidth =
        metrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, caption).width();
    const int height = metrics.height() + 9;
    // SideCheckWidth reckons from the item's height, which is only being decided here, so it gets
    // a copy that already has the new height. Text 16 high gives an item of 25 and a check column
    // of 24.
    QStyleOptionMenuItem sized = option;
    sized.rect.setHeight(height);
    // A caption 60 wide in a menu without a side picture gives 26 + 0 + 60 + 15 = 101, or 173 with
    // a shortcut; a caption 20 wide gives 61 and is raised to 100.
    const int width = IconColumn(menu) + SideCheckWidth(sized, menu) + textWidth + (hasShortcut ? 72 : 0) + 15;
    return QSize(std::max(width, kMinimumItemWidth), height);
}

void TMenuItemPainter::DrawMenuEmptyArea(const QStyleOptionMenuItem& option, QPainter& painter,
                                         const QWidget* menu) const
{
    const TOfficeColors& c = OfficeColors();
    painter.fillRect(option.rect, c.menuBackground);
    if (SideBarOf(menu))
        return;
    // The icon column runs on through the margins above and below the items.
    const int left = option.rect.left() + 1;
    const int column = IconColumn(menu);
    // Strip and line use the same column width as in DrawItem: with 26 the strip covers offsets 1
    // to 26 of the rectangle and the line lies on 26.
    painter.fillRect(QRect(left, option.rect.top(), column, option.rect.height()), c.menuSideStrip);
    painter.fillRect(QRect(left + column - 1, option.rect.top(), 1, option.rect.height()), c.menuSeparator);
}

QColor TMenuItemPainter::BarTextColor(bool selected)
{
    const TOfficeColors& c = OfficeColors();
    // Tested first, so a highlighted caption has the selected colour on a "BLACK" skin too. The
    // skin's name matches in any case and at any position.
    if (selected)
        return c.selectedText;
    if (CurrentSkinName.toUpper().contains(QLatin1String("BLACK")))
        return Qt::white;
    return c.menuBarText;
}

namespace {

// The geometry of the bar's last visible item; null without items.
QRect LastBarItem(const QMenuBar* bar)
{
    const QList<QAction*> actions = bar->actions();
    for (auto it = actions.crbegin(); it != actions.crend(); ++it) {
        const QRect g = bar->actionGeometry(*it);
        // Hidden actions and those without a place in the bar are passed over; otherwise the band
        // would start at an item that is not on screen.
        if ((*it)->isVisible() && g.isValid() && !g.isEmpty())
            return g;
    }
    return QRect();
}

// The gradient is laid out over the whole band but painted only inside clip. The last item and the
// empty area right of it are painted in separate calls, and each shows its own piece of one
// gradient; given only its own rectangle, each would start the gradient afresh.
void FillBarBand(QPainter& painter, const QRect& clip, const QRect& band)
{
    const TOfficeColors& c = OfficeColors();
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    GradientFillCanvas(painter, band, QColorToColor(c.menuBar1), gkLeftToRight, QColorToColor(c.menuBar2));
    painter.restore();
}

} // namespace

void TMenuItemPainter::DrawBarItem(const QStyleOptionMenuItem& option, QPainter& painter, const QWidget* widget,
                                   const QStyle* style) const
{
    const TOfficeColors& c = OfficeColors();
    const QRect r = option.rect;
    const auto* bar = qobject_cast<const QMenuBar*>(widget);
    // The last item is known by its rectangle. In a bar 400 wide with the last item at 120, the
    // band is 120 to 399, 280 wide, the same as DrawBarEmptyArea works out when its rectangle is
    // the whole bar.
    if (bar && LastBarItem(bar) == r)
        FillBarBand(painter, r, QRect(r.left(), 0, bar->width() - r.left(), bar->height()));
    else
        painter.fillRect(r, c.menuBar1);

    // A disabled item is not highlighted, whatever the mouse does.
    const bool selected = (option.state & QStyle::State_Enabled)
        && (option.state & (QStyle::State_Selected | QStyle::State_Sunken | QStyle::State_MouseOver));
    if (selected)
        DrawSelectedElement(painter, r.adjusted(0, 1, 0, -1));

    QRect textRect = r;
    textRect.setTop(r.top() + 1);
    painter.save();
    painter.setFont(option.font);
    painter.setPen((option.state & QStyle::State_Enabled) ? BarTextColor(selected) : c.menuDisabledText);
    const int mnemonic = MnemonicFlags(style, option, widget);
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine | mnemonic, option.text);
    painter.restore();
}

void TMenuItemPainter::DrawBarEmptyArea(const QStyleOptionMenuItem& option, QPainter& painter,
                                        const QWidget* widget) const
{
    const TOfficeColors& c = OfficeColors();
    const auto* bar = qobject_cast<const QMenuBar*>(widget);
    const QRect all = option.rect;
    const QRect last = bar ? LastBarItem(bar) : QRect();
    // Without items the band takes the full width and the plain fill below has a width of 0.
    const int bandLeft = last.isNull() ? all.left() : last.left();
    painter.fillRect(QRect(all.left(), all.top(), bandLeft - all.left(), all.height()), c.menuBar1);
    FillBarBand(painter, all, QRect(bandLeft, all.top(), all.right() - bandLeft + 1, all.height()));
}
