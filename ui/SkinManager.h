#pragma once
// The program-wide skin: which of the Office-like skins is in use, and the
// decisions that make ordinary windows follow it.
//
// A skin is the skin style (TSkinStyle: Fusion with the suite's menus, bars
// and per-window rules), the colour scheme's palette and a small style
// sheet, all set on the QApplication. Programs select the skin before they
// create their first window: TCommonSkinManager::SetSkinKind(0) for blue.
#include "ui/ColorUtils.h"

#include <QString>

#include <functional>

class QWidget;
class TSkinStyle;

// Program-wide skin state (main thread only).
// Name of the skin in use; read by the menu painters and the style
// providers. "Office2007Black" until a skin is applied.
extern QString CurrentSkinName;
// Name of the desktop's visual style that would limit skinning; desktops
// here have none, so it stays empty and IsAeroTheme false.
extern QString VisualStyleName;
extern bool IsAeroTheme;
// When false no window is skinned (they keep Fusion's standard look).
extern bool SkinFormsEnabled;
// Transparent containers show their parent instead of painting their own
// background; ApplySkin sets it.
extern bool TransparentBackgrounds;
// The window colour of the skin: the palette's Window colour, or clBtnFace
// when the skin is not one of the known ones.
extern TColor SkinWindowColor;
// Called at the end of InitVisualTheme (the style registry refreshes its
// providers through it); empty by default.
extern std::function<void()> OnVisualThemeChanged;

// Sets the visual-style flags (no visual style, so skinning on and
// transparent backgrounds on) and calls OnVisualThemeChanged.
void InitVisualTheme();

// The skin's state is the application's (its style, palette and style
// sheet) and CurrentSkinName, so the manager keeps none of its own.
class TCommonSkinManager {
public:
    // Skin kinds.
    enum { skBlue = 0, skSilver = 1, skBlack = 2, skNamed = 4 };

    // Switches the colour scheme to Kind (0 blue, 1 silver, 2 black; for
    // kind 4 the scheme of the named skin when it is a known one), then
    // ApplySkin(kind, name).
    static void SetSkinKind(int kind, const QString& name = QString());

    // Kind 0 "Office2007Blue", 1 "Office2007Silver", 2 "Office2007Black",
    // 4 the skin Name; any other kind keeps the current skin name. Then:
    // CurrentSkinName, TransparentBackgrounds on, the skin style installed
    // on the application, the palette, style sheet and SkinWindowColor of
    // the skin.
    static void ApplySkin(int kind, const QString& name = QString());

    // The skin style installed on the application by ApplySkin; null before.
    static TSkinStyle* SkinStyle();

    // "Office2007Blue" ... for kinds 0..2, empty for others.
    static QString SkinNameOfKind(int kind);
    // 0, 1 or 2 for the known skin names (ignoring case), else -1.
    static int SchemeOfSkin(const QString& name);

    // The per-window decision: whether the window gets the skin. False when
    // skinning is off, for splash windows (a Splash name or the splash
    // window type) and for windows that are not top-level.
    static bool ShouldSkinForm(const QWidget* window);

    TCommonSkinManager() = delete;
};
