/*
 * Works on server paths such as "SYS:PUBLIC\BIN" purely as text, without asking the server whether
 * they exist. A volume root keeps its colon and takes no backslash before the next name, a rule
 * that splitting, joining and climbing share. The last functions settle a rename, a menu and a
 * drop from their arguments alone.
 */
#include "console/files/diskman/DiskManPaths.h"

#include <QStringList>

namespace diskman {

QString VolumeOf(const QString& path)
{
    const qsizetype colon = path.indexOf(u':');
    return colon < 0 ? QString() : path.left(colon + 1);
}

QString JoinPath(const QString& directory, const QString& name)
{
    if (directory.isEmpty())
        return name;
    if (directory.endsWith(u':') || directory.endsWith(u'\\'))
        return directory + name;
    return directory + u'\\' + name;
}

QString LastComponent(const QString& path)
{
    if (path.endsWith(u':'))
        return path;
    // With neither separator both searches give -1, so the cut at 0 returns the whole text.
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':'));
    return path.mid(cut + 1);
}

namespace {
// One level up; a volume root stays where it is.
QString ParentOf(const QString& path)
{
    if (path.endsWith(u':'))
        return path;
    const qsizetype slash = path.lastIndexOf(u'\\');
    const qsizetype colon = path.lastIndexOf(u':');
    // "SYS:PUBLIC" has no backslash (-1 against 3), so the colon is kept and the parent is "SYS:".
    if (slash > colon)
        return path.left(slash);
    return colon >= 0 ? path.left(colon + 1) : QString();
}
} // namespace

QString ResolvePath(const QString& typed, const QString& currentDir)
{
    if (typed.startsWith(QLatin1String("\\\\")) || typed.contains(u':'))
        return typed;
    if (typed.startsWith(u'\\'))
        return VolumeOf(currentDir) + typed.mid(1);
    if (!typed.contains(QLatin1String("..")))
        return JoinPath(currentDir, typed);
    // From "SYS:PUBLIC\BIN", "..\ETC" climbs to "SYS:PUBLIC", then joins to "SYS:PUBLIC\ETC".
    QString path = currentDir;
    for (const QString& part : typed.split(u'\\')) {
        if (part.isEmpty())
            break;
        path = part == QLatin1String("..") ? ParentOf(path) : JoinPath(path, part);
    }
    return path;
}

bool CanGoUp(const QString& currentDir)
{
    return !currentDir.isEmpty() && !currentDir.endsWith(u':');
}

QString FinalName(const QString& typed, const QString& oldName, bool longNames)
{
    const QString name = typed.trimmed();
    // A blank entry keeps the old name, its case untouched.
    if (name.isEmpty())
        return oldName;
    return longNames ? name : name.toUpper();
}

bool UseDesktopMenu(bool desktopIsDefault, bool ctrlOrExplorerItem)
{
    // Inequality acts as exclusive or: the second flag reverses whichever menu is the default.
    return desktopIsDefault != ctrlOrExplorerItem;
}

DropAction ChooseDrop(const QString& source, const QString& target, bool ctrlHeld)
{
    if (target.isEmpty() || source.isEmpty() || source.compare(target, Qt::CaseInsensitive) == 0)
        return DropAction::None;
    return ctrlHeld ? DropAction::Copy : DropAction::Move;
}

} // namespace diskman
