#pragma once
// The monitor application's settings: one storage on HKEY_LOCAL_MACHINE
// and one on HKEY_CURRENT_USER, both on "Software\Tovik\Kalmora\7.0\KlMon\",
// and the key under which the main window keeps its place ("MainForm").
#include "monitor/settings/RegConfigStorage.h"

class TKlDataModule {
public:
    static const QString Key;           // "Software\Tovik\Kalmora\7.0\KlMon\"
    static const QString MainFormKey;   // the window's place under HKCU

    TKlDataModule();

    TRegConfigStorage MainConfigStorage;
    TRegConfigStorage UserConfigStorage;
};
