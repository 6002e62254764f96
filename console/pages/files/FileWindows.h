#pragma once
// What the disk manager's viewer and editor windows share: docking into
// the owner's dock site (the owner then opens its details pane) and back
// out as a window at the screen place the docked one covered, and the
// choice of their fixed-pitch font.
class IDiskManForm;
class QFont;
class QWidget;

// False when the window is docked already or the owner has no dock site.
bool DockWindow(QWidget* window, IDiskManForm* owner);
// False when the window floats already.
bool FloatWindow(QWidget* window);

// The font dialog over fixed-pitch fonts, starting from font; false when
// cancelled (font stays).
bool RunFixedFontDialog(QWidget* parent, QFont& font);
