/*
 * Draws menus, menu bars and tool bars in the scheme's colours and leaves the rest to Fusion. The
 * link between its parts is a dynamic property: polish sets it on a window that must not be
 * skinned, and the drawing and measuring overrides look for it through Skinned before they do
 * anything of their own. When Skinned says no, or the element is not one they handle, they pass
 * the call on to QProxyStyle unchanged. Sizes and painting thus switch between skin and Fusion
 * together.
 */
#include "ui/SkinStyle.h"

#include "ui/OfficeColorScheme.h"
#include "ui/SkinManager.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QToolBar>

namespace {

const char* const kUnskinnedProperty = "kalmoraUnskinned";

} // namespace

TSkinStyle::TSkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("KalmoraSkin"));
}

bool TSkinStyle::IsUnskinned(const QWidget* widget)
{
    // parentWidget() does not stop at window borders, so a dialog or menu whose parent lies in an
    // unskinned window counts as unskinned too.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->property(kUnskinnedProperty).toBool())
            return true;
    return false;
}

QString TSkinStyle::SubstituteFontName(const QString& family)
{
    static const char* const windowsNames[] = {"Segoe UI", "Tahoma", "MS Sans Serif", "Default"};
    for (const char* name : windowsNames)
        if (family == QLatin1String(name)) // exact: "tahoma" is some other font
            return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return family;
}

bool TSkinStyle::Skinned(const QWidget* widget) const
{
    // Checked on each call and not stored, so a change of the painter's data or of the property
    // takes effect at the next paint.
    return menuPainter_.HasPainterData() && !IsUnskinned(widget);
}

QPalette TSkinStyle::standardPalette() const
{
    return OfficeSchemePalette(OfficeColorScheme());
}

void TSkinStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (!widget)
        return;
    // Only a font set explicitly on the widget is looked at; an inherited one is left alone.
    // setFont runs only when the family really changes, which spares the widget a needless font
    // change.
    if (widget->testAttribute(Qt::WA_SetFont)) {
        QFont font = widget->font();
        const QString family = SubstituteFontName(font.family());
        if (family != font.family()) {
            font.setFamily(family);
            widget->setFont(font);
        }
    }
    const Qt::WindowType type = widget->windowType();
    // Menus, other pop-ups and tool tips are windows to Qt as well. They are left out here and
    // follow their parent chain through IsUnskinned instead.
    const bool form = widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip;
    // A widget can be polished more than once. The test of the property keeps a later pass from
    // overwriting a palette that the window was given after the first one.
    if (form && !TCommonSkinManager::ShouldSkinForm(widget) && !widget->property(kUnskinnedProperty).toBool()) {
        widget->setProperty(kUnskinnedProperty, true);
        // Taken from the base style, since this class's own standardPalette() returns the colours
        // of the scheme.
        widget->setPalette(baseStyle()->standardPalette());
    }
    if (qobject_cast<QMenuBar*>(widget) || qobject_cast<QMenu*>(widget))
        widget->setAttribute(Qt::WA_Hover, true);
}

void TSkinStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (Skinned(widget)) {
        // Null when the option is not a menu item option. The menu cases then break out of the
        // switch and Fusion draws the element.
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        switch (element) {
        case CE_MenuItem:
            if (item) {
                menuPainter_.DrawItem(*item, *painter, widget, this);
                return;
            }
            break;
        case CE_MenuEmptyArea:
            if (item) {
                menuPainter_.DrawMenuEmptyArea(*item, *painter, widget);
                return;
            }
            break;
        case CE_MenuBarItem:
            if (item) {
                menuPainter_.DrawBarItem(*item, *painter, widget, this);
                return;
            }
            break;
        case CE_MenuBarEmptyArea:
            if (item) {
                menuPainter_.DrawBarEmptyArea(*item, *painter, widget);
                return;
            }
            break;
        case CE_ToolBar: {
            const TOfficeColors& c = OfficeColors();
            const QRect r = option->rect;
            // Runs straight down the left edge, so the colour changes from top to bottom only. The
            // border fill below then covers the lowest pixel row.
            QLinearGradient gradient(r.topLeft(), r.bottomLeft());
            gradient.setColorAt(0, c.toolBarLight);
            gradient.setColorAt(1, c.toolBarDark);
            painter->fillRect(r, gradient);
            painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c.toolBarBorder);
            return;
        }
        default:
            break;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void TSkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    if (Skinned(widget)) {
        const TOfficeColors& c = OfficeColors();
        switch (element) {
        case PE_PanelMenu:
            painter->fillRect(option->rect, c.menuBackground);
            return;
        case PE_FrameMenu:
            painter->save();
            painter->setPen(c.frame);
            painter->setBrush(Qt::NoBrush);
            // A one-pixel outline drawn with drawRect reaches one pixel beyond the rectangle's
            // width and height. For a 100 by 50 menu the rectangle becomes 99 by 49, which keeps
            // the right and bottom lines inside it.
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->restore();
            return;
        // Deliberately paints nothing, which keeps Fusion's own panel out of the skinned bar.
        case PE_PanelMenuBar:
            return;
        default:
            break;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize TSkinStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const
{
    if (Skinned(widget)) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type == CT_MenuItem && item)
            return menuPainter_.MeasureItem(*item, widget);
        if (type == CT_MenuBarItem && item) {
            const QFontMetrics metrics(item->font);
            // TextShowMnemonic leaves the marker out of the width: "&File" is measured as "File".
            const QRect text = metrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, item->text);
            // Leaves 8 pixels on the left and right and 4 above and below: a caption 30 wide in a
            // font 14 high gives 46 by 22.
            return QSize(text.width() + 16, metrics.height() + 8);
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int TSkinStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (Skinned(widget)) {
        switch (metric) {
        // Must match the one-pixel frame drawn for PE_FrameMenu; with 0 the items would cover that
        // frame.
        case PM_MenuPanelWidth: return 1;
        case PM_MenuHMargin: return 0;
        case PM_MenuVMargin: return 2;
        case PM_MenuBarPanelWidth: return 0;
        case PM_MenuBarItemSpacing: return 0;
        case PM_MenuBarHMargin: return 2;
        case PM_MenuBarVMargin: return 1;
        default: break;
        }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}
