/*
 * Turns a file's extension into a type name and an icon index in two steps. LookUpFileType finds
 * the names and the key without creating a QIcon, using a cache guarded by a mutex; IconIndexOf
 * then makes the icon on the main thread and remembers its index by key. GetFileIcon runs both,
 * and IconAt gives the icon back. The key links the two steps: types with equal keys share one
 * icon, made from whichever came first.
 */
#include "shell/files/views/FileIcons.h"

#include "platform/Paths.h"
#include "netware/client/ServerFiles.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QStyle>

#include <mutex>

namespace fileicons {

namespace {

// The largest .ICO file read from the server for its picture.
constexpr std::uint32_t MaxIconFileSize = 1024 * 1024;

// Empty when there is no such file. LookUpFileType passes the extension in upper case, so on a
// case-sensitive file system the file must be named that way, as in NLM.png.
QString ProgramIconFile(const QString& extension)
{
    const QString file = platform::paths::programDataFolder() + QStringLiteral("/icons/") + extension + QStringLiteral(".png");
    return QFileInfo::exists(file) ? file : QString();
}

// The type of an extension, looked up once: the MIME database is slow to
// ask for every file of a large folder.
struct ExtensionTypes {
    std::mutex lock;
    QHash<QString, FileType> byExtension;

    FileType Of(const QString& extension)
    {
        {
            // Released before the slow lookup. Two threads may then look up the same new extension
            // at once; both reach the same result and the second insert replaces the first.
            std::lock_guard guard(lock);
            auto it = byExtension.constFind(extension);
            if (it != byExtension.constEnd())
                return *it;
        }
        FileType type;
        if (extension.isEmpty()) {
            // Without an extension there is no type name either, so GetFileIcon leaves the
            // caller's text as it is.
            type.iconKey = QStringLiteral("default");
        } else if (QString file = ProgramIconFile(extension); !file.isEmpty()) {
            type.iconKey = QStringLiteral("prog:") + extension;
            type.programIcon = file;
        }
        if (!extension.isEmpty()) {
            static const QMimeDatabase mimes;
            // A made-up name is enough, since the match goes by name alone and opens no file. An
            // unknown extension gives an empty list.
            const QList<QMimeType> found = mimes.mimeTypesForFileName(QStringLiteral("x.") + extension.toLower());
            if (!found.isEmpty()) {
                const QMimeType& mime = found.first();
                type.typeName = mime.comment();
                // A program-data icon found above keeps its place; the MIME type then adds only
                // the type name.
                if (type.iconKey.isEmpty()) {
                    type.iconKey = QStringLiteral("mime:") + mime.iconName();
                    type.themeIcon = mime.iconName();
                    type.genericThemeIcon = mime.genericIconName();
                }
            }
        }
        if (type.iconKey.isEmpty())
            type.iconKey = QStringLiteral("default");
        std::lock_guard guard(lock);
        byExtension.insert(extension, type);
        return type;
    }
};

ExtensionTypes& Types()
{
    static ExtensionTypes types;
    return types;
}

// The order of the first three icons must match DefaultIcon, ExecutableIcon and FolderIcon. Icons
// are only appended after them, so an index once handed out stays good; the first one added gets
// 3.
struct IconTable {
    QList<QIcon> icons;
    QHash<QString, int> byKey;

    IconTable()
    {
        // Needs a running QApplication, so Table() must not be called before one exists.
        QStyle* style = QApplication::style();
        icons << style->standardIcon(QStyle::SP_FileIcon);
        QString exe = ProgramIconFile(QStringLiteral("EXE"));
        icons << (exe.isEmpty() ? icons.first() : QIcon(exe));
        // Has no entry in byKey: the folder icon is reached by its index alone.
        icons << QIcon::fromTheme(QStringLiteral("folder"), style->standardIcon(QStyle::SP_DirIcon));
        byKey.insert(QStringLiteral("default"), DefaultIcon);
        byKey.insert(QStringLiteral("exe"), ExecutableIcon);
    }
};

IconTable& Table()
{
    static IconTable table;
    return table;
}

} // namespace

FileType LookUpFileType(const QString& path, const QString& typeText, bool onDemand, bool showExe)
{
    const QString extension = typeText.toUpper();
    // A copy of the cached entry, so the changes below for one file do not reach other files of
    // that extension.
    FileType type = Types().Of(extension);
    if (extension == QLatin1String("EXE") || extension == QLatin1String("LNK")) {
        // The option asks for the programs' own icons, which are inside
        // the server's executables and are not read: the executable icon
        // either way.
        Q_UNUSED(showExe);
        type.iconKey = QStringLiteral("exe");
        type.themeIcon.clear();
        type.programIcon.clear();
        return type;
    }
    if (extension == QLatin1String("ICO") && !onDemand) {
        nwclient::ServerEntry entry;
        QByteArray data;
        // The size is checked before reading, so a larger file is never fetched. If any step
        // fails, the type keeps the general icon for the extension.
        if (nwclient::StatServerEntry(path, entry) == 0 && entry.size <= MaxIconFileSize &&
            nwclient::ReadServerFile(path, data) == 0) {
            // A QImage because this may run off the main thread, where a QPixmap must not be made;
            // IconIndexOf converts it.
            QImage image = QImage::fromData(data, "ICO");
            if (!image.isNull()) {
                type.image = image;
                type.iconKey = QStringLiteral("file:") + path.toUpper();
            }
        }
    }
    return type;
}

int IconIndexOf(const FileType& type)
{
    IconTable& table = Table();
    auto it = table.byKey.constFind(type.iconKey);
    if (it != table.byKey.constEnd())
        return *it;
    // Tried in order: the file's own picture, the program-data file, then the theme name with its
    // generic name as fallback.
    QIcon icon;
    if (!type.image.isNull())
        icon = QIcon(QPixmap::fromImage(type.image));
    if (icon.isNull() && !type.programIcon.isEmpty())
        icon = QIcon(type.programIcon);
    if (icon.isNull() && !type.themeIcon.isEmpty())
        icon = QIcon::fromTheme(type.themeIcon, QIcon::fromTheme(type.genericThemeIcon));
    int index = DefaultIcon;
    if (!icon.isNull()) {
        table.icons << icon;
        index = int(table.icons.size()) - 1;
    }
    // A type the theme has no icon for keeps the default one for good.
    table.byKey.insert(type.iconKey, index);
    return index;
}

// typeText goes in as the extension and may come out as the type name, so it must be set to the
// extension again before another call.
int GetFileIcon(const QString& path, QString& typeText, bool onDemand, bool showExeIcons)
{
    const FileType type = LookUpFileType(path, typeText, onDemand, showExeIcons);
    if (!type.typeName.isEmpty())
        typeText = type.typeName;
    return IconIndexOf(type);
}

QIcon IconAt(int index)
{
    const IconTable& table = Table();
    // An index outside the table gives the default icon.
    if (index < 0 || index >= table.icons.size())
        return table.icons.at(DefaultIcon);
    return table.icons.at(index);
}

QString FolderTypeName()
{
    // Looked up once, then kept for the life of the process.
    static const QString name = [] {
        const QString comment = QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment();
        return comment.isEmpty() ? QStringLiteral("File folder") : comment;
    }();
    return name;
}

} // namespace fileicons
