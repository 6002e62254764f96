#pragma once
// The console's task commands as other programs' menus reach them: the
// advanced menu's one interface, found under the name "KL Advanced Menu".
// The monitor's tray and main menus call it; without it those commands do
// nothing.
#include "shell/KlAdvIntf.h"

inline const QString& KlAdvMenuName = AdvancedMenuName;
