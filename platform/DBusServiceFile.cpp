/*
 * Registers programs with the session bus by writing, removing and reading back service files.
 * Writing and removing use the path in the user's own data folder, while reading searches all the
 * XDG data folders, so it may find a file that was not written here. The program path goes out
 * through the quoting function and comes back through the splitter, so the two must agree on the
 * quoting rules.
 */
#include "platform/DBusServiceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace platform::dbus {

namespace {

QString serviceFileName(const QString& busName)
{
    return QStringLiteral("dbus-1/services/") + busName + QStringLiteral(".service");
}

bool needsQuotes(const QString& argument)
{
    // Unquoted, an empty argument would vanish between the blanks.
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument) {
        const bool plain = c.isLetterOrNumber() || QStringLiteral("/._-+,:=@%").contains(c);
        if (!plain)
            return true;
    }
    return false;
}

} // namespace

QString serviceFilePath(const QString& busName)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + serviceFileName(busName);
}

void writeServiceFile(const QString& busName, const QString& program)
{
    const QString path = serviceFilePath(busName);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error(QStringLiteral("Cannot create the folder of %1").arg(path).toStdString());
    // The text goes to a temporary file that replaces the old one only on commit, so a failure
    // leaves an earlier registration intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
    const QString text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 -Embedding\n")
                             .arg(busName, quoteExecArgument(QFileInfo(program).absoluteFilePath()));
    // The result needs no test here: QSaveFile remembers a failed write and commit then returns
    // false.
    file.write(text.toUtf8());
    if (!file.commit())
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

bool removeServiceFile(const QString& busName)
{
    // Also false when the file exists but cannot be removed.
    return QFile::remove(serviceFilePath(busName));
}

QStringList registeredCommand(const QString& busName)
{
    const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation, serviceFileName(busName));
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inSection = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Each header switches this on or off, so an Exec key of another section is ignored.
            inSection = line == QStringLiteral("[D-BUS Service]");
        } else if (inSection && line.startsWith(QStringLiteral("Exec="))) {
            return splitExecLine(line.mid(5));
        }
    }
    return {};
}

QString quoteExecArgument(const QString& argument)
{
    if (!needsQuotes(argument))
        return argument;
    QString quoted = argument;
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and reopens them: it's becomes 'it'\''s', which splitExecLine joins again as it, ' and s.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QStringList splitExecLine(const QString& line)
{
    QStringList arguments;
    QString current;
    // Kept apart from current being empty, so that '' still yields an empty argument while a run
    // of blanks yields none.
    bool inArgument = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u' ' || c == u'\t') {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == u'\'') {
            const qsizetype end = line.indexOf(u'\'', i + 1);
            if (end < 0)
                return {};
            current += line.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == u'"') {
            qsizetype j = i + 1;
            for (; j < line.size() && line.at(j) != u'"'; ++j) {
                // The backslash is dropped only before these four characters; before others it
                // stays as text. Stepping over it also keeps an escaped quote from ending the
                // loop.
                if (line.at(j) == u'\\' && j + 1 < line.size() && QStringLiteral("\"\\$`").contains(line.at(j + 1)))
                    ++j;
                current += line.at(j);
            }
            if (j >= line.size())
                return {};
            i = j;
        } else if (c == u'\\' && i + 1 < line.size()) {
            // A backslash at the very end has nothing to escape and is kept by the branch below.
            current += line.at(++i);
        } else {
            current += c;
        }
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

} // namespace platform::dbus
