/*
 * Edits and queries the command files a server runs at start-up, line by line. An edit passes from
 * a public function to editFile, which reads the file, lets EditLines work out the new bytes and
 * hands them to rewrite for the exchange on disk; editNcf adds fetching a server-local file and
 * saving it back. Queries are answered from one mutex-guarded cache of SET names, which the edits
 * drop when they end. Failures inside rewrite travel as UpdateFailure, and editFile turns them
 * into an Exception or a report.
 */
#include "netware/setparams/NcfSetLines.h"

#include "foundation/Exception.h"
#include "netware/AgentRequests.h"
#include "netware/BusyBracket.h"
#include "netware/NWErrors.h"
#include "netware/ServerPaths.h"
#include "netware/setparams/SetHelp.h"
#include "platform/CodePages.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/WireTypes.h"

#include <QDebug>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

namespace {

constexpr std::uint32_t PlainAttributes = nwclient::attr::ReadOnly | nwclient::attr::Hidden | nwclient::attr::System;

// Holds the names of one server at a time: a query with another ref replaces both sets. The ref
// counts only while valid is true.
struct NameCache {
    QMutex mutex;
    bool valid = false;
    ConnRef ref = 0;
    QSet<QString> autoexec;
    QSet<QString> startup;
};

NameCache& cache()
{
    static NameCache c;
    return c;
}

void invalidate()
{
    NameCache& c = cache();
    QMutexLocker lock(&c.mutex);
    c.valid = false;
    c.autoexec.clear();
    c.startup.clear();
}

std::function<void(const QString&)>& reporter()
{
    static std::function<void(const QString&)> r;
    return r;
}

void report(const QString& message)
{
    if (reporter())
        reporter()(message);
    else
        qWarning().noquote() << message;
}

QString keyOf(const QString& text)
{
    return NormalizeSetName(text);
}

QString firstWord(const QString& text)
{
    return text.simplified().section(u' ', 0, 0).toUpper();
}

bool isSetKey(const QString& name)
{
    return firstWord(name) == QLatin1String("SET");
}

QStringList splitLines(const QByteArray& contents)
{
    QString text = platform::codepages::fromAnsi(contents);
    // CR LF stands first in the pattern; otherwise it would be split as two line ends and leave an
    // empty line after each real one.
    static const QRegularExpression ends(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(ends);
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast(); // the end of the last line
    return lines;
}

QString fileNamePart(const QString& path)
{
    QString p = path;
    p.replace(u'/', u'\\');
    return p.section(u'\\', -1);
}

// Only the name is searched for the dot, so a dot in a folder name is left alone. fileNamePart
// swaps slashes one for one, which keeps the lengths right for the cut.
QString withExtension(const QString& path, const QString& extension)
{
    QString name = fileNamePart(path);
    QString folder = path.left(path.size() - name.size());
    qsizetype dot = name.lastIndexOf(u'.');
    return folder + (dot < 0 ? name : name.left(dot)) + extension;
}

QString codeText(nwclient::NWCCODE code)
{
    return NWErrorText(code);
}

// Thrown by the rewrite steps; the message names the reason.
struct UpdateFailure {
    QString reason;
};

// The new contents in the file's place, as the header says.
void rewrite(const QString& path, const QByteArray& original, const QByteArray& contents)
{
    nwclient::ServerEntry entry;
    // Looked up before anything changes, because the file that takes this one's place is given the
    // same attributes at the end.
    std::uint32_t attributes = nwclient::StatServerEntry(path, entry) == 0 ? entry.attributes : 0;
    if (!MakeBackupCopy(path, QStringLiteral(".BAK")))
        throw UpdateFailure{QStringLiteral("the backup copy could not be made")};
    const QString temporary = withExtension(path, QStringLiteral(".$$$"));
    nwclient::DeleteServerFile(temporary);
    if (auto code = nwclient::WriteServerFile(temporary, contents); code != 0) {
        nwclient::DeleteServerFile(temporary);
        throw UpdateFailure{codeText(code)};
    }
    std::uint32_t saved = 0;
    // The new contents are completely written before the old file is touched. If the delete is
    // refused, saved and changed undo the clearing.
    bool changed = ClearFileAttributes(path, saved);
    if (auto code = nwclient::DeleteServerFile(path); code != 0) {
        RestoreFileAttributes(path, saved, changed);
        nwclient::DeleteServerFile(temporary);
        throw UpdateFailure{codeText(code)};
    }
    if (auto code = nwclient::RenameServerEntry(temporary, fileNamePart(path)); code != 0) {
        // The file is gone: give it its old contents back.
        nwclient::WriteServerFile(path, original);
        RestoreFileAttributes(path, attributes, attributes & PlainAttributes);
        nwclient::DeleteServerFile(temporary);
        throw UpdateFailure{codeText(code)};
    }
    // Archive alone is not worth a call; with any other bit set the whole value goes back, Archive
    // included.
    if (attributes & ~std::uint32_t(nwclient::attr::Archive))
        nwclient::SetServerEntryAttributes(path, attributes);
}

// Throw makes an unreadable file an Exception whatever showErrors says; Report treats it like a
// failed rewrite, where showErrors decides.
enum class ReadError { Throw, Report };

// One edit of a file: read, edit, rewrite. False when it was reported.
void editFile(const QString& path, const QString& displayName, const QString& key, const QString* replacement,
              ReadError onRead, bool showErrors)
{
    auto fail = [&](const QString& reason) {
        QString message = QStringLiteral("Unable to update %1 (%2)").arg(fileNamePart(displayName), reason);
        if (!showErrors)
            throw Exception(message);
        report(message);
    };
    QByteArray original;
    if (auto code = nwclient::ReadServerFile(path, original); code != 0) {
        if (onRead == ReadError::Throw)
            throw Exception(QStringLiteral("Unable to read %1 (%2)").arg(displayName, codeText(code)));
        fail(codeText(code));
        return;
    }
    try {
        rewrite(path, original, EditLines(original, key, replacement));
    } catch (const UpdateFailure& f) {
        fail(f.reason);
    }
}

// The working file of filePath, and whether it is a copy of the agent's.
struct WorkingFile {
    QString serverPath; // as the agent gave it
    QString unc;
    bool temporaryCopy = false;
};

// Returns nothing when the agent has no name for the path. With a "DOSFAT_" name the edit works on
// the DOS file itself; with another name it works on a copy that must be saved back and deleted.
std::optional<WorkingFile> serverLocalFile(ConnRef ref, const QString& dosPath)
{
    QString serverPath = AgentGetDosName(ref, dosPath);
    if (serverPath.isEmpty())
        return std::nullopt;
    WorkingFile w;
    w.serverPath = serverPath;
    w.unc = GetUNCPathByRef(ref, serverPath);
    w.temporaryCopy = !serverPath.startsWith(QLatin1String("DOSFAT_"), Qt::CaseInsensitive);
    return w;
}

void dropCopy(const WorkingFile& w)
{
    if (!w.temporaryCopy)
        return;
    nwclient::DeleteServerFile(w.unc);
    // The edit's MakeBackupCopy put this file beside the copy. For a "DOSFAT_" file the backup
    // stays.
    nwclient::DeleteServerFile(withExtension(w.unc, QStringLiteral(".BAK")));
}

// An edit of filePath, server-local or not.
void editNcf(ConnRef ref, const QString& filePath, const QString& key, const QString* replacement, bool showErrors,
             bool serverLocal)
{
    // A guard object, because the function has several exits and a failed edit may already have
    // changed the file: the cache is dropped even when an exception leaves.
    struct Invalidate {
        ~Invalidate() { invalidate(); }
    } invalidateAtEnd;
    if (!serverLocal) {
        TBusyBracket busy;
        editFile(filePath, filePath, key, replacement, ReadError::Throw, showErrors);
        return;
    }
    std::optional<WorkingFile> w = serverLocalFile(ref, filePath);
    if (!w)
        throw Exception(QStringLiteral("Can't modify server local file"));
    TBusyBracket busy;
    try {
        // showErrors is passed as false so that a failed rewrite throws and skips AgentSaveFile;
        // otherwise a copy without the edit would be saved back. The handler below then reports
        // the error or passes it on.
        editFile(w->unc, filePath, key, replacement, ReadError::Throw, false);
        if (w->temporaryCopy)
            AgentSaveFile(ref, w->serverPath, filePath);
    } catch (const Exception& e) {
        dropCopy(*w);
        if (!showErrors)
            throw;
        report(e.message());
        return;
    }
    dropCopy(*w);
}

} // namespace

QString AutoexecNcfPath(ConnRef ref)
{
    return QStringLiteral("\\\\") + GetConnServerName(ref) + QStringLiteral("\\SYS\\SYSTEM\\AUTOEXEC.NCF");
}

bool LineMatchesKey(const QString& line, const QString& key)
{
    if (key.isEmpty())
        return false;
    if (isSetKey(key)) {
        QString k = keyOf(key);
        QString l = keyOf(line);
        qsizetype eq = l.indexOf(u'=');
        // Only the part before "=" is compared, so the value does not matter; a line without "="
        // is compared whole.
        return (eq < 0 ? l : l.left(eq)) == k;
    }
    QString k = key.simplified().toUpper();
    QString l = line.simplified().toUpper();
    // After the key there must be a blank or nothing: "LOAD MONITOR" matches "load  monitor x" but
    // not "LOAD MONITORS".
    return l.startsWith(k) && (l.size() == k.size() || l[k.size()] == u' ');
}

// With the lines "A", "K 1", "K 2", the key "K" and the replacement "K 3", the result is "A", "K
// 3", "K 3"; had none matched, "K 3" would come last. Every line is written with CR LF, whatever
// line end it had before.
QByteArray EditLines(const QByteArray& contents, const QString& key, const QString* replacement)
{
    QStringList out;
    bool matched = false;
    for (const QString& line : splitLines(contents)) {
        if (LineMatchesKey(line, key)) {
            matched = true;
            if (replacement)
                out << *replacement;
        } else {
            out << line;
        }
    }
    if (!matched && replacement)
        out << *replacement;
    QByteArray bytes;
    for (const QString& l : out)
        bytes += platform::codepages::toAnsi(l) + "\r\n";
    return bytes;
}

QStringList ReadNcfSetNames(ConnRef ref, const QString& filePath, bool serverLocal)
{
    QString path = filePath;
    std::optional<WorkingFile> w;
    if (serverLocal) {
        w = serverLocalFile(ref, filePath);
        if (!w)
            return {};
        path = w->unc;
    }
    TBusyBracket busy;
    QByteArray contents;
    QStringList names;
    if (nwclient::ReadServerFile(path, contents) == 0) {
        for (const QString& raw : splitLines(contents)) {
            QString line = raw.trimmed();
            if (firstWord(line) != QLatin1String("SET"))
                continue; // "#SET" and other lines
            // The simplified line starts with "SET" and one blank, four characters. For a bare
            // "SET" the rest is empty and the name is skipped below.
            QString rest = line.simplified().mid(4);
            qsizetype eq = rest.indexOf(u'=');
            QString name = keyOf(eq < 0 ? rest : rest.left(eq));
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
    }
    if (w && w->temporaryCopy)
        nwclient::DeleteServerFile(w->unc);
    return names;
}

bool IsSetInAutoexec(ConnRef ref, const QString& name)
{
    NameCache& c = cache();
    QMutexLocker lock(&c.mutex);
    if (!c.valid || c.ref != ref) {
        // The files are read without the lock, so that other threads do not wait for the server.
        // An unreadable file gives an empty set, which is kept like any other until the cache is
        // dropped or another server is asked about.
        lock.unlock();
        QStringList autoexec = ReadNcfSetNames(ref, AutoexecNcfPath(ref), false);
        QStringList startup = ReadNcfSetNames(ref, StartupNcfPath, true);
        lock.relock();
        c.autoexec = QSet<QString>(autoexec.begin(), autoexec.end());
        c.startup = QSet<QString>(startup.begin(), startup.end());
        c.ref = ref;
        c.valid = true;
    }
    return c.autoexec.contains(keyOf(name));
}

bool IsSetInStartup(ConnRef ref, const QString& name)
{
    IsSetInAutoexec(ref, name); // fills the cache
    NameCache& c = cache();
    QMutexLocker lock(&c.mutex);
    return c.startup.contains(keyOf(name));
}

void ResetNcfSetCache()
{
    invalidate();
}

// The name must begin with "SET" here, unlike the names given to IsSetInAutoexec, because it
// becomes the start of the line: "SET X" and "5" give "SET X = 5".
void WriteSetLineToNcf(ConnRef ref, const QString& filePath, const QString& name, const QString& value,
                       bool showErrors, bool serverLocal)
{
    const QString line = name + QStringLiteral(" = ") + value;
    editNcf(ref, filePath, name, &line, showErrors, serverLocal);
}

void RemoveSetLineFromNcf(ConnRef ref, const QString& filePath, const QString& name, bool serverLocal)
{
    editNcf(ref, filePath, name, nullptr, true, serverLocal);
}

void ReplaceFileLine(const QString& filePath, const QString& key, const QString& line)
{
    if (filePath.isEmpty())
        return;
    TBusyBracket busy;
    // With an empty key the line is its own key, so a line such as "LOAD MONITOR" that is already
    // there is not added twice.
    editFile(filePath, filePath, key.isEmpty() ? line : key, &line, ReadError::Report, true);
    invalidate();
}

void RemoveFileLine(const QString& filePath, const QString& key)
{
    if (filePath.isEmpty())
        return;
    TBusyBracket busy;
    // Unlike in ReplaceFileLine, a read failure throws here, so a plain call after editFile would
    // be skipped.
    struct Invalidate {
        ~Invalidate() { invalidate(); }
    } invalidateAtEnd;
    editFile(filePath, filePath, key, nullptr, ReadError::Throw, true);
}

bool MakeBackupCopy(const QString& filePath, const QString& extension)
{
    const QString backup = withExtension(filePath, extension);
    nwclient::ServerEntry old;
    if (nwclient::StatServerEntry(backup, old) == 0) {
        // An earlier backup was given the file's own attributes, so read-only may have to come off
        // before it can be deleted.
        if (old.attributes & PlainAttributes)
            nwclient::SetServerEntryAttributes(backup, old.attributes & ~PlainAttributes);
        if (nwclient::DeleteServerFile(backup) != 0)
            return false;
    }
    QByteArray contents;
    nwclient::ServerEntry entry;
    if (nwclient::StatServerEntry(filePath, entry) != 0 || nwclient::ReadServerFile(filePath, contents) != 0 ||
        nwclient::WriteServerFile(backup, contents) != 0)
        return false;
    if (entry.attributes & ~std::uint32_t(nwclient::attr::Archive))
        nwclient::SetServerEntryAttributes(backup, entry.attributes);
    nwclient::ServerEntry made;
    // The size is looked up again to catch an incomplete copy; rewrite deletes the original only
    // after this has returned true.
    return nwclient::StatServerEntry(backup, made) == 0 && made.size == std::uint32_t(contents.size());
}

// False has three causes: no entry, nothing to clear, or a refused change. In the last two saved
// is filled; in the first it is left as it was.
bool ClearFileAttributes(const QString& filePath, std::uint32_t& saved)
{
    nwclient::ServerEntry entry;
    if (nwclient::StatServerEntry(filePath, entry) != 0)
        return false;
    saved = entry.attributes;
    if (!(saved & PlainAttributes))
        return false;
    return nwclient::SetServerEntryAttributes(filePath, saved & ~PlainAttributes) == 0;
}

void RestoreFileAttributes(const QString& filePath, std::uint32_t saved, bool changed)
{
    if (changed)
        nwclient::SetServerEntryAttributes(filePath, saved);
}

// An empty function sends the messages to the log again, since report tests for one before calling
// it.
void SetNcfErrorReporter(std::function<void(const QString&)> reporter_)
{
    reporter() = std::move(reporter_);
}
