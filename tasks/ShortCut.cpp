/*
 * Keeps desktop entry files in step with a shortcut's properties. Setters store a value and raise
 * OnChanged; a change of the place or the active state also runs Synchronize, which turns each
 * place into a file name through LinkPath, writes the chosen ones with WriteLink and then clears
 * the others. Each written entry carries a marker line, and IsOwnShortcut looks for it before a
 * file is deleted. The other setters leave the disk alone, so their values reach the entries at
 * the next Synchronize.
 */
#include "tasks/ShortCut.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace {

// WriteLink writes this line and IsOwnShortcut compares against it. With a different text, entries
// already on disk would count as the user's own and would no longer be removed.
const char OwnKey[] = "X-Kalmora-Shortcut=true";
const QString Extension = QStringLiteral(".desktop");

QString JoinPath(const QString& folder, const QString& name)
{
    // Without a folder the name stands alone, which lets an exact folder with no base be used as
    // the full path.
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The string escapes of a desktop entry value.
QString EscapeValue(const QString& value)
{
    QString escaped;
    // A space is escaped just at the start, where a reader of the entry would otherwise strip it:
    // " a b" becomes "\sa b".
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            escaped += QStringLiteral("\\s");
        else
            escaped += c;
    }
    return escaped;
}

// Drops empty folders from folder upwards, never the base or above it.
void RemoveEmptyFolders(QString folder, const QString& base)
{
    const QString top = QDir::cleanPath(base);
    folder = QDir::cleanPath(folder);
    // The added '/' keeps a sibling such as "/x/apps2" from passing as part of "/x/apps", and ends
    // the climb at the base itself. An empty base removes nothing.
    while (!top.isEmpty() && folder.startsWith(top + QLatin1Char('/')) && QDir(folder).exists()) {
        // rmdir refuses a folder that still holds something, and this ends the climb.
        if (!QDir().rmdir(folder))
            break;
        folder = QFileInfo(folder).absolutePath();
    }
}

} // namespace

// Works in two layers, first the quoting of Exec and then the escapes of the entry value. The
// argument a$b holds a reserved character, so it becomes "a\$b" in quotes and is stored as
// "a\\$b".
QString QuoteDesktopExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument must be quoted, or it would vanish between the spaces that separate the
    // arguments.
    bool quote = argument.isEmpty();
    for (const QChar c : argument) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw std::invalid_argument("A shortcut's argument cannot hold a line break or control character");
        if (reserved.contains(c))
            quote = true;
    }
    QString text;
    if (quote)
        text += QLatin1Char('"');
    for (const QChar c : argument) {
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            text += QLatin1Char('\\');
        // A single '%' starts a field code in Exec, so it is doubled with or without quotes: 100%
        // becomes 100%%.
        if (c == QLatin1Char('%'))
            text += QLatin1Char('%');
        text += c;
    }
    if (quote)
        text += QLatin1Char('"');
    // The value's own escapes come on top: each backslash doubles again.
    return EscapeValue(text);
}

bool IsOwnShortcut(const QString& fileName)
{
    QFile file(fileName);
    // A file that can't be opened or is above 1 MiB counts as not ours, so Synchronize leaves it
    // in place.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return false;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.trimmed() == OwnKey)
            return true;
    return false;
}

QString TShortCut::PlaceFolder(TPlace place)
{
    switch (place) {
    case plDesktop:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case plStartMenu:
    case plProgramsMenu:
        return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    case plStartUp:
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
    // Covers plExactFolder, whose path LinkPath builds from the base and the folder, and plRecent,
    // which has no folder.
    default:
        return {};
    }
}

QString TShortCut::FolderBasePath(TFolderBase base)
{
    switch (base) {
    case TFolderBase::fbStartMenu:
        return PlaceFolder(plStartMenu);
    case TFolderBase::fbProgramsMenu:
        return PlaceFolder(plProgramsMenu);
    case TFolderBase::fbDesktop:
        return PlaceFolder(plDesktop);
    case TFolderBase::fbApplicationPath:
        return platform::paths::programFolder();
    case TFolderBase::fbNone:
    case TFolderBase::fbWindows:
        return {};
    }
    return {};
}

QString TShortCut::LinkPath(TPlace place) const
{
    // With base "/apps", folder "Tools" and description "Edit" this gives
    // "/apps/Tools/Edit.desktop". The extension makes the result non-empty even when all three
    // parts are empty.
    if (place == plExactFolder)
        return JoinPath(FolderBasePath(exactFolderBase_), JoinPath(exactFolder_, description_)) + Extension;
    const QString folder = PlaceFolder(place);
    return folder.isEmpty() ? QString() : JoinPath(folder, description_) + Extension;
}

void TShortCut::Changed()
{
    if (OnChanged)
        OnChanged();
}

void TShortCut::SetActive(bool active)
{
    if (active == active_)
        return;
    // Set before the callbacks run, so Active() already gives the new state inside them and a
    // repeated call with the same value returns at once.
    active_ = active;
    if (active && OnActivate)
        OnActivate();
    if (!active && OnDeactivate)
        OnDeactivate();
    // On deactivation this writes and removes nothing, since Synchronize works on files just while
    // active, but OnSynchronized is still raised.
    Synchronize();
    Changed();
}

namespace {

// Stores the value; true when it differed (texts compare with case).
template <typename T>
bool Store(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

void TShortCut::SetDescription(const QString& value)
{
    if (Store(description_, value))
        Changed();
}

void TShortCut::SetIconPath(const QString& value)
{
    if (Store(iconPath_, value))
        Changed();
}

void TShortCut::SetIconIndex(int value)
{
    if (Store(iconIndex_, value))
        Changed();
}

void TShortCut::SetPath(const QString& value)
{
    if (Store(path_, value))
        Changed();
}

void TShortCut::SetWorkingDirectory(const QString& value)
{
    if (Store(workingDirectory_, value))
        Changed();
}

void TShortCut::SetArguments(const QStringList& value)
{
    if (Store(arguments_, value))
        Changed();
}

void TShortCut::SetPlace(TPlaces value)
{
    if (value == place_)
        return;
    place_ = value;
    Synchronize();
    Changed();
}

void TShortCut::Synchronize()
{
    if (active_) {
        // Start Menu and Programs share a folder: a file any chosen place
        // keeps is never deleted for another.
        QStringList kept;
        // The chosen places are written in a first pass over this list, so that kept is complete
        // before the second pass deletes anything. With Programs chosen and Start Menu not, both
        // give the same file, and kept saves it. plRecent is absent because it has no path.
        const TPlace places[] = {plExactFolder, plStartMenu, plProgramsMenu, plDesktop, plStartUp};
        for (TPlace place : places) {
            if (!(place_ & place))
                continue;
            const QString path = LinkPath(place);
            if (path.isEmpty())
                continue;
            if (place == plExactFolder)
                platform::paths::ensureFolder(QFileInfo(path).absolutePath());
            WriteLink(path);
            kept << QFileInfo(path).absoluteFilePath();
        }
        for (TPlace place : places) {
            if (place_ & place)
                continue;
            const QString path = LinkPath(place);
            if (path.isEmpty() || kept.contains(QFileInfo(path).absoluteFilePath()))
                continue;
            // Only an entry of ours goes: the user's own of that name stays.
            if (IsOwnShortcut(path))
                QFile::remove(path);
            // The folder of an exact place may have been made by ensureFolder in an earlier run,
            // so it goes once empty, as do its empty parents below the base.
            if (place == plExactFolder)
                RemoveEmptyFolders(QFileInfo(path).absolutePath(), FolderBasePath(exactFolderBase_));
        }
    }
    if (OnSynchronized)
        OnSynchronized();
}

void TShortCut::WriteLink(const QString& fileName)
{
    // The defaults are stored in the members, so Path() and IconPath() return them afterwards,
    // without OnChanged. The path comes first because the icon falls back to it.
    if (path_.isEmpty())
        path_ = QCoreApplication::applicationFilePath();
    if (iconPath_.isEmpty())
        iconPath_ = path_;
    QStringList exec{QuoteDesktopExecArgument(path_)};
    for (const QString& argument : arguments_)
        exec << QuoteDesktopExecArgument(argument);
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=") + EscapeValue(description_) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + exec.join(QLatin1Char(' ')) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + EscapeValue(iconPath_) + QLatin1Char('\n');
    if (!workingDirectory_.isEmpty())
        text += QStringLiteral("Path=") + EscapeValue(workingDirectory_) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n") + QLatin1String(OwnKey) + QLatin1Char('\n');

    // The text goes to a temporary file that replaces the entry on commit, so a failed write
    // leaves an earlier entry intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw std::runtime_error(QStringLiteral("Link creation error!\nFile Name \"%1\": %2")
                                     .arg(fileName, file.errorString())
                                     .toStdString());
    // Desktops start only entries that are executable (and, some, trusted).
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                        | QFileDevice::ExeOther);
    // Marking is optional: without gio, or when it fails, the entry stays written and no error is
    // raised.
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty()) {
        QProcess process;
        process.start(gio, {QStringLiteral("set"), fileName, QStringLiteral("metadata::trusted"), QStringLiteral("true")});
        if (!process.waitForFinished(5000))
            process.kill();
        // Gives a killed process up to a second to end before its QProcess object is destroyed;
        // after a normal finish it returns at once.
        process.waitForFinished(1000);
    }
}

void TShortCut::Assign(const TShortCut& other)
{
    // The setters raise OnChanged for each property that differs. The exact folder pair is copied
    // without notice, and the four callbacks are not copied.
    SetDescription(other.description_);
    SetIconPath(other.iconPath_);
    SetIconIndex(other.iconIndex_);
    SetPath(other.path_);
    SetWorkingDirectory(other.workingDirectory_);
    SetArguments(other.arguments_);
    SetPlace(other.place_);
    exactFolder_ = other.exactFolder_;
    exactFolderBase_ = other.exactFolderBase_;
    SetActive(other.active_);
}
