#pragma once
// Icons and type names of server files. The type comes from the file name
// through the MIME database (its comment is the type name); the icon from
// the desktop's icon theme, from "icons/<EXT>.png" of the program data
// (NLM.png for ".NLM", EXE.png for executables), or from built-in icons
// when neither has one. An .ICO file shows its own first picture, read
// from the server. Icons inside server executables are not read.
//
// Icons are kept in one table of the process by index; index 0 is the
// default file icon, 1 the executable icon, 2 the folder icon. The table
// is main-thread only; LookUpFileType may run on any thread.
#include <QIcon>
#include <QImage>
#include <QString>

namespace fileicons {

constexpr int DefaultIcon = 0;
constexpr int ExecutableIcon = 1;
constexpr int FolderIcon = 2;

// What a file's icon is made from: the key of a shared icon ("mime:text-
// plain", "prog:NLM", "exe", "default") or a picture of the file's own.
struct FileType {
    QString iconKey;
    QString themeIcon; // a theme name to try for the key
    QString genericThemeIcon;
    QString programIcon; // a program-data file for the key
    QImage image; // the file's own picture
    QString typeName; // empty: keep the one the entry has
};

// Any thread. path: the file's server path in UNC form (read only for an
// .ICO file when not onDemand); typeText: its extension.
FileType LookUpFileType(const QString& path, const QString& typeText, bool onDemand, bool showExeIcons);

// Main thread: the table index of the type's icon (added on first use).
int IconIndexOf(const FileType& type);
// Main thread: both steps; typeText becomes the type name when one is
// known.
int GetFileIcon(const QString& path, QString& typeText, bool onDemand, bool showExeIcons);
QIcon IconAt(int index);
// The generic icons: an entry showing one may get a better one later.
inline bool IsGenericIcon(int index)
{
    return index == DefaultIcon || index == ExecutableIcon;
}
QString FolderTypeName();

} // namespace fileicons
