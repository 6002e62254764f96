#pragma once
// Docking of the disk manager's viewer and editor windows: into the
// owner's dock site (the owner then opens its details pane), and back out
// as a window at the screen place the docked one covered.
class IDiskManForm;
class QWidget;

// False when the window is docked already or the owner has no dock site.
bool DockWindow(QWidget* window, IDiskManForm* owner);
// False when the window floats already.
bool FloatWindow(QWidget* window);
