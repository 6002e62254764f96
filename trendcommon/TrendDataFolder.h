#pragma once
// The trend programs' data files: looked up in the data folder itself
// (GetDataFolder of foundation/DataFolder.h, without the console's profile
// folder) and else among the files shipped with the programs; written
// under the data folder. Leading "\" and "/" of a name are dropped; "\"
// inside a name separates folders.
#include <QString>

namespace trenddata {

// The data folder's file when it exists, else the shipped one
// (platform::paths::programDataFolder()).
QString GetDataFilePath(const QString& name);
// The path a data file is written to; with createFolder its folder and
// every missing parent are made. An empty name gives the data folder.
QString GetDataFilePathForWrite(const QString& name, bool createFolder);

} // namespace trenddata
