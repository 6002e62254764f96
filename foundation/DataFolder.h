#pragma once
// The maker's per-machine data folder and the data files in it.
//
// The folder is platform::paths::machineDataFolder() (the Windows common
// application data + "Tovik"), then the product folder, the sub folder and
// the version folder: e.g. ~/.local/share/Tovik/Kalmora/6.x/. Data files
// are looked up in its profile folder ("Default/") first, then beside the
// program.
#include <QString>

// Product and version folder names; the console sets "Kalmora" and "6.x"
// before its main window exists. Empty names are left out of the path.
void SetDataFolderNames(const QString& productFolder, const QString& versionFolder);
// The profile folder below the data folder, "Default\" at start-up.
void SetDataProfileFolder(const QString& profileFolder);

// <machine data>/<product>/<subFolder>/<version>/, created when missing.
// Falls back to the program folder when it cannot be created. Always ends
// with "/".
QString GetDataFolder(const QString& subFolder = QString());

// The data file's path in the profile folder of the data folder when a
// file exists there, else the program folder + the name as given. Leading
// path delimiters of the name are dropped for the first lookup.
QString GetDataFilePath(const QString& name);
