/*
 * Loads, saves and merges lists of SET lines. Reading turns bytes into checked lines without their
 * line ends, and writing adds CR LF again, so a list that was read can be merged and written back.
 * Merging works on the lists in memory and touches no file.
 */
#include "tasks/SetListFile.h"

#include "foundation/Exception.h"
#include "platform/CodePages.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr qint64 MaxSetListBytes = 1 << 20;

bool HasControlCharacters(const QString& line)
{
    for (const QChar c : line)
        if (c.unicode() < 0x20 && c != u'\t')
            return true;
    return false;
}

} // namespace

QStringList ReadSetListFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Can't read set list file: %1").arg(path));
    if (file.size() > MaxSetListBytes)
        throw Exception(QStringLiteral("Invalid set list file: %1").arg(path));
    // Asks for one byte above the limit, so a file that grew after the size check, or reports no
    // true size, is still refused.
    const QByteArray bytes = file.read(MaxSetListBytes + 1);
    if (bytes.size() > MaxSetListBytes)
        throw Exception(QStringLiteral("Invalid set list file: %1").arg(path));
    QStringList lines = platform::codepages::fromAnsi(bytes).split(u'\n');
    // A closing line end leaves an empty last piece: "A=1\r\n" splits into "A=1\r" and "". An
    // empty file gives an empty list the same way.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (HasControlCharacters(line))
            throw Exception(QStringLiteral("Invalid set list file: %1").arg(path));
    }
    return lines;
}

void WriteSetListFile(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::codepages::toAnsi(line) + "\r\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Can't write set list file: %1").arg(path));
}

void MergeSetLines(QStringList& list, const QStringList& lines)
{
    for (const QString& line : lines) {
        const QString name = line.section(u'=', 0, 0);
        bool found = false;
        for (QString& present : list)
            if (present.section(u'=', 0, 0).compare(name, Qt::CaseInsensitive) == 0) {
                // The name keeps its present spelling and the value is everything after the first
                // '=': "Abc=1" merged with "ABC=2=3" becomes "Abc=2=3".
                present = present.section(u'=', 0, 0) + u'=' + line.section(u'=', 1);
                found = true;
                break;
            }
        if (!found)
            list << line;
    }
    while (!list.isEmpty() && list.first().isEmpty())
        list.removeFirst();
}
