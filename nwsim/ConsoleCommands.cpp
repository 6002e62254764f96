/*
 * Runs console command lines against a server and keeps a bounded record of commands and answers.
 * runConsoleLine() splits typed text and sends each line either to runCommand() or, when its first
 * word is not a listed command, to runNcfFile(), which feeds the lines of a command file to
 * runCommand(). Modules, settings, search paths and the record all live in server.system. Loading
 * and unloading compare the module list before and after, so that the server's files learn of each
 * start and stop.
 */
#include "nwsim/ConsoleCommands.h"

#include "nwsim/SimState.h"
#include "nwsim/TavorConsole.h"
#include "platform/CodePages.h"
#include "platform/nwwire/CompletionCodes.h"

#include <QRegularExpression>

namespace nwsim::console {

namespace codes = nwwire::codes;

namespace {

// The console's record is for reading back, not an archive: it keeps the
// newest entries within these bounds, so that hundreds of servers stay
// small and a whole record fits in one reply.
constexpr qsizetype MaxConsoleEntries = 1000;
constexpr qsizetype MaxConsoleChars = 64 * 1024; // of commands and answers

// Splits at the first blank of any kind and trims both parts: "  ADD 2 SYS:APPS " gives "ADD" and
// the rest "2 SYS:APPS". Without a blank the rest is set to empty, so an old value does not remain
// in it.
QString firstWord(const QString& text, QString* rest = nullptr)
{
    QString t = text.trimmed();
    static const QRegularExpression blank(QStringLiteral("\\s"));
    qsizetype space = t.indexOf(blank);
    if (rest)
        *rest = space < 0 ? QString() : t.mid(space + 1).trimmed();
    return space < 0 ? t : t.left(space);
}

qsizetype charsOf(const ConsoleEntry& entry)
{
    return entry.command.size() + entry.response.size();
}

// Adds an entry to the record, dropping the oldest past its bounds (the
// newest entry stays even when it alone is longer).
void record(ServerSystem& system, const QString& command, const QString& answer)
{
    QList<ConsoleEntry>& log = system.console;
    log << ConsoleEntry{command, answer};
    // A running total saves adding up the whole record on each command. It stays right only if
    // entries are added and dropped by the same charsOf() measure.
    system.consoleChars += charsOf(log.last());
    qsizetype drop = 0;
    // The entries to drop are counted first and removed in one step. Ten entries of 6000
    // characters and a new one of 10000 make 70000, above 65536; dropping the oldest leaves 64000
    // and the loop stops.
    while (log.size() - drop > 1 &&
           (log.size() - drop > MaxConsoleEntries || system.consoleChars > MaxConsoleChars))
        system.consoleChars -= charsOf(log[drop++]);
    if (drop > 0)
        log.remove(0, drop);
}

// Expects a trimmed line. REM must be the whole first word, so a command such as REMOVE is not
// taken for a comment.
bool isComment(const QString& line)
{
    return line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#') ||
           firstWord(line).compare(QLatin1String("REM"), Qt::CaseInsensitive) == 0;
}

NlmTable::FileLookup lookupIn(Server& server, ServerFiles& files)
{
    // The lambda holds references to both objects and must not outlive them; loadModule() uses it
    // only as an argument of the load call.
    return [&server, &files](const QString& path) -> std::optional<QByteArray> {
        std::optional<ServerFile> f = files.read(server, path);
        if (!f)
            return std::nullopt;
        return f->data;
    };
}

// Paths are numbered from 1 in commands and answers but from 0 in the list. Errors are reported
// only in the answer text.
QString searchCommand(Server& server, const QString& arguments)
{
    QStringList& paths = server.system.searchPaths;
    QString rest;
    QString verb = firstWord(arguments, &rest).toUpper();
    if (verb.isEmpty()) {
        QStringList lines;
        for (int i = 0; i < paths.size(); ++i)
            lines << QStringLiteral("Search %1: %2").arg(i + 1).arg(paths[i]);
        return lines.join(u'\n');
    }
    if (verb == QLatin1String("ADD")) {
        QString pathText;
        bool numbered = false;
        // The number is optional. In "ADD 2 SYS:APPS" the path is what follows the 2; in "ADD
        // SYS:APPS" the first word is no number, so the whole rest becomes the path again.
        int position = firstWord(rest, &pathText).toInt(&numbered);
        if (!numbered)
            pathText = rest;
        QString path = ServerSystem::searchPathText(pathText);
        if (path.isEmpty())
            return QStringLiteral("Invalid search path: %1").arg(pathText);
        if (paths.size() >= MaxSearchPaths)
            return QStringLiteral("Too many search paths");
        // Compared in the form searchPathText() returns, which is also the form stored.
        if (paths.contains(path))
            return QStringLiteral("%1 is already a search path").arg(path);
        // With three paths, position 2 inserts before the second and moves the later ones down; 0,
        // 4 or no number appends.
        if (numbered && position >= 1 && position <= paths.size())
            paths.insert(position - 1, path);
        else
            paths << path;
        return QStringLiteral("Search path %1 added").arg(path);
    }
    if (verb == QLatin1String("DEL")) {
        bool ok = false;
        int n = rest.toInt(&ok);
        // takeAt() needs a valid index, so missing, non-numeric and out-of-range numbers end here.
        // After a deletion the later paths each move up by one number.
        if (!ok || n < 1 || n > paths.size())
            return QStringLiteral("Invalid search path number");
        QString removed = paths.takeAt(n - 1);
        return QStringLiteral("Search path %1 deleted").arg(removed);
    }
    return QStringLiteral("Invalid SEARCH command");
}

} // namespace

namespace {

QStringList loadedFiles(const Server& server)
{
    QStringList files;
    for (const SimNlm& m : server.system.nlms.loaded())
        files << m.fileName;
    return files;
}

// Tells the files which modules a load or unload started or stopped (a
// load also starts what the module needs).
void announceChanges(Server& server, ServerFiles& files, const QStringList& before)
{
    const QStringList after = loadedFiles(server);
    for (const QString& f : after)
        if (!before.contains(f))
            files.moduleChanged(server, f, true);
    for (const QString& f : before)
        if (!after.contains(f))
            files.moduleChanged(server, f, false);
}

} // namespace

// The list must be read before the load. The changes are announced whatever the code, because the
// comparison and not the code tells what started; an unchanged list announces nothing.
std::int32_t loadModule(Server& server, ServerFiles& files, const QString& commandLine)
{
    const QStringList before = loadedFiles(server);
    std::int32_t code = server.system.nlms.load(commandLine, server.system.searchPaths, lookupIn(server, files));
    announceChanges(server, files, before);
    return code;
}

std::int32_t unloadModule(Server& server, ServerFiles& files, const QString& name)
{
    const QStringList before = loadedFiles(server);
    std::int32_t code = server.system.nlms.unload(name);
    announceChanges(server, files, before);
    return code;
}

// took may be null. It turns false only when SET refuses its arguments; other failures show in the
// answer alone. An unknown verb gives an empty answer and is still recorded.
QString runCommand(Server& server, ServerFiles& files, const QString& line, bool* took)
{
    if (took)
        *took = true;
    QString command = line.trimmed();
    QString rest;
    QString verb = firstWord(command, &rest).toUpper();
    QString answer;
    if (verb == QLatin1String("LOAD")) {
        // Only the first word names the module in the answer, while the load itself gets the whole
        // rest with any parameters.
        QString file = moduleFileName(firstWord(rest));
        switch (loadModule(server, files, rest)) {
        case 0: answer = QStringLiteral("Loading module %1").arg(file); break;
        case nlmcodes::InUse: answer = QStringLiteral("Module %1 is already loaded or in conflict").arg(file); break;
        default: answer = QStringLiteral("Unable to find load file %1").arg(file);
        }
    } else if (verb == QLatin1String("UNLOAD")) {
        QString file = moduleFileName(rest);
        switch (unloadModule(server, files, rest)) {
        case 0: answer = QStringLiteral("Module %1 unloaded").arg(file); break;
        case nlmcodes::InUse: answer = QStringLiteral("Module %1 is in use by another module").arg(file); break;
        default: answer = QStringLiteral("Module %1 is not loaded").arg(file);
        }
    } else if (verb == QLatin1String("SET")) {
        bool ok = false;
        answer = server.system.set.apply(rest, false, ok);
        if (took)
            *took = ok;
    } else if (verb == QLatin1String("SEARCH")) {
        answer = searchCommand(server, rest);
    } else if (verb.startsWith(u'!')) {
        // The commands of the console-automation module, while it runs.
        answer = tavor::runCommand(server, files, command).value_or(QString());
    }
    record(server.system, command, answer);
    return answer;
}

bool isSetCommand(const QString& line)
{
    return firstWord(line.trimmed()).compare(QLatin1String("SET"), Qt::CaseInsensitive) == 0;
}

// Text with a colon is taken as a full path. A name that is empty, or has a slash but no volume,
// gives an empty result. A bare name is tried in the search paths in order, and the first readable
// file wins.
QString ncfPath(Server& server, ServerFiles& files, const QString& name)
{
    QString t = name.trimmed();
    if (t.contains(u':'))
        return normalizeServerPath(t);
    if (t.isEmpty() || t.contains(u'\\') || t.contains(u'/'))
        return {};
    for (const QString& dir : server.system.searchPaths) {
        QString p = normalizeServerPath(dir + u'\\' + t);
        if (!p.isEmpty() && files.read(server, p))
            return p;
    }
    // This last path is returned without a check that the file exists; the caller's read finds
    // that out.
    return normalizeServerPath(QStringLiteral("SYS:SYSTEM\\") + t);
}

std::int32_t runConsoleLine(Server& server, ServerFiles& files, const QString& text)
{
    // The console takes typed keys: every line end ends a command.
    std::int32_t result = 0;
    // The pair \r\n comes first in the pattern so that it counts as one line end.
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts)) {
        QString verb = firstWord(raw).toUpper();
        // Any other first word makes the line an NCF file name, so a new verb in runCommand() must
        // be added here too before it can be typed.
        if (verb == QLatin1String("SET") || verb == QLatin1String("LOAD") || verb == QLatin1String("UNLOAD") ||
            verb == QLatin1String("SEARCH")) {
            bool took = true;
            runCommand(server, files, raw, &took);
            if (!took)
                result = codes::GENERAL_FAILURE;
        } else if (runNcfFile(server, files, raw) != 0) {
            // A failed line does not stop the later ones, and a later success does not clear the
            // failure.
            result = codes::GENERAL_FAILURE;
        }
    }
    return result;
}

// Fails only when the file cannot be found or read; the commands' own failures show in their
// answers. Lines go straight to runCommand(), so a line that merely names another NCF file does
// not run it.
std::int32_t runNcfFile(Server& server, ServerFiles& files, const QString& path, QStringList* answers)
{
    QString p = ncfPath(server, files, path);
    std::optional<ServerFile> file = p.isEmpty() ? std::nullopt : files.read(server, p);
    if (!file)
        return codes::GENERAL_FAILURE;
    const QString text = platform::codepages::fromAnsi(file->data);
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        QString line = raw.trimmed();
        if (isComment(line))
            continue;
        const QString answer = runCommand(server, files, line);
        // Answers are appended to what the list already holds. A SEARCH listing of three paths
        // adds three lines, an empty answer none.
        if (answers)
            *answers << answer.split(u'\n', Qt::SkipEmptyParts);
    }
    return 0;
}

// Adds an entry without running anything, under the same bounds as the commands run here.
void recordEntry(Server& server, const QString& command, const QString& answer)
{
    record(server.system, command, answer);
}

} // namespace nwsim::console

