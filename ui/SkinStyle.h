#pragma once
// The suite's style: Fusion with the skin's menus, menu bars and tool
// bars, and the per-window rules of the skin.
//
// What it adds to Fusion while a known skin is in use (CurrentSkinName):
// - pop-up menus with the icon column, the side picture of TPopupMenuEx,
//   the selected-item element and the scheme's colours;
// - menu bars as a gradient band, with white captions on the black scheme;
// - tool bars as a light-to-dark gradient.
// Per window, when it is polished: a window that must not be skinned (see
// TCommonSkinManager::ShouldSkinForm; a splash window, say) gets Fusion's
// standard palette and is drawn by Fusion alone. The Windows font names a
// form may ask for ("Segoe UI", "Tahoma", "MS Sans Serif", "Default")
// become the desktop's interface font.
#include "ui/MenuItemPainter.h"

#include <QProxyStyle>

class TSkinStyle : public QProxyStyle {
    Q_OBJECT
public:
    TSkinStyle();

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    QPalette standardPalette() const override;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;

    const TMenuItemPainter& MenuPainter() const { return menuPainter_; }

    // True for a widget inside a window that is not skinned.
    static bool IsUnskinned(const QWidget* widget);
    // The desktop's font family in place of the Windows font names above
    // (exact case); other names unchanged.
    static QString SubstituteFontName(const QString& family);

private:
    bool Skinned(const QWidget* widget) const;

    TMenuItemPainter menuPainter_;
};
