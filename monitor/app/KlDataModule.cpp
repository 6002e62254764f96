/*
 * Points one settings storage at the machine-wide registry root and one at the user's as it is
 * constructed, both on the same key.
 */
#include "monitor/app/KlDataModule.h"

const QString TKlDataModule::Key = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\KlMon\\");
const QString TKlDataModule::MainFormKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\KlMon\\MainForm");

TKlDataModule::TKlDataModule()
{
    MainConfigStorage.SetRootKey(platform::RegRoot::LocalMachine);
    MainConfigStorage.SetKey(Key);
    UserConfigStorage.SetRootKey(platform::RegRoot::CurrentUser);
    UserConfigStorage.SetKey(Key);
}
