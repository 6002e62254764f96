/*
 * Checks proposed server, volume and tree names, and finds or makes the folder for a name. The
 * three checks share one routine, differ in their length limits and in whether '$' may appear, and
 * return the error as text, while childFolder throws. childFolder does not call them: its own test
 * is wider and lets through, for example, a name with spaces.
 */
#include "nwsim/NetWareNames.h"

#include "nwsim/Sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace nwsim {

namespace {

bool plainCharacter(QChar c, bool dollar)
{
    // Plain ASCII ranges: QChar::isLetter would also let through letters such as 'É'.
    char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_' ||
           (dollar && u == '$');
}

QString nameError(const QString& name, int minimum, int maximum, bool dollar, const char* allowed)
{
    if (name.size() < minimum || name.size() > maximum)
        return QStringLiteral("a name has %1 to %2 characters").arg(minimum).arg(maximum);
    if (!std::all_of(name.begin(), name.end(), [&](QChar c) { return plainCharacter(c, dollar); }))
        return QStringLiteral("a name has only %1").arg(QLatin1String(allowed));
    return {};
}

} // namespace

QString serverNameError(const QString& name)
{
    return nameError(name, 1, MaxServerName, false, "letters, digits, '-' and '_'");
}

QString volumeNameError(const QString& name)
{
    return nameError(name, 2, MaxVolumeName, true, "letters, digits, '_', '$' and '-'");
}

QString treeNameError(const QString& name)
{
    return nameError(name, 1, MaxTreeName, false, "letters, digits, '-' and '_'");
}

QString childFolder(const QString& parent, const QString& name)
{
    // ".." or a '/' would lead out of parent, so these are refused before the disk is touched.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/') ||
        name.contains(QChar(0)))
        throw StorageError("not a folder name: " + name.toStdString());
    QDir dir(parent);
    auto existing = [&](const QString& entry) {
        QFileInfo fi(dir.filePath(entry));
        // isDir follows links, so a link to a folder passes it; only the isSymLink test refuses
        // one.
        if (fi.isSymLink() || !fi.isDir())
            throw StorageError(fi.filePath().toStdString() + " is not a folder");
        return fi.filePath();
    };
    // The usual case first: the folder has the name as written.
    if (QFileInfo fi(dir.filePath(name)); fi.exists() || fi.isSymLink())
        return existing(name);
    // Hidden and system entries count too, so a name that differs only in case meets the entry
    // already there instead of getting a second folder.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return existing(entry);
    if (!dir.mkdir(name))
        throw StorageError("cannot make the folder " + dir.filePath(name).toStdString());
    return dir.filePath(name);
}

} // namespace nwsim
