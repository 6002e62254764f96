/*
 * Keeps the context table as plain text lines in memory, in file order, and searches them on each
 * request. Loading and saving convert between these lines and the ANSI file, while lookup and
 * change both find their line through IndexOfPath. Changes reach the disk only with
 * SaveContextTable.
 */
#include "ui/HelpContextTable.h"

#include "platform/CodePages.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace {

std::runtime_error fileError(const QString& what, const QString& fileName, const QString& reason)
{
    // The three-argument arg() replaces all places in one pass, so a "%1" inside a file name stays
    // as it is.
    return std::runtime_error(QStringLiteral("Cannot %1 the help context table %2: %3").arg(what, fileName, reason).toStdString());
}

} // namespace

bool THelpContextTable::LoadContextTable()
{
    // Cleared first, so a missing or unreadable file leaves an empty table and not the lines of an
    // earlier load.
    m_lines.clear();
    QFile file(m_fileName);
    if (m_fileName.isEmpty() || !file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(QStringLiteral("read"), m_fileName, file.errorString());
    const QString text = platform::codepages::fromAnsi(file.readAll());
    // Splitting at the line feed and cutting the carriage return accepts both kinds of line
    // ending. "A=1\r\nB=2\r\n" gives two lines; the empty piece after the last break is dropped.
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            m_lines.append(line);
    }
    return true;
}

void THelpContextTable::SaveContextTable() const
{
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw fileError(QStringLiteral("write"), m_fileName, file.errorString());
    QString text;
    for (const QString& line : m_lines)
        text += line + QStringLiteral("\r\n");
    // The result needs no check here: QSaveFile remembers a write error and commit() then fails,
    // leaving the old file in place.
    file.write(platform::codepages::toAnsi(text));
    if (!file.commit())
        throw fileError(QStringLiteral("write"), m_fileName, file.errorString());
}

qsizetype THelpContextTable::IndexOfPath(const QString& path) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines[i];
        const qsizetype equals = line.indexOf(u'=');
        // Lines without "=" never match, but they stay in the list and are saved again. Of
        // duplicate paths the first counts, for reading and for replacing.
        if (equals >= 0 && QStringView(line).left(equals).compare(path, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool THelpContextTable::LookupContext(const QString& path, int& number) const
{
    const qsizetype index = IndexOfPath(path);
    if (index < 0)
        return false;
    const QString& line = m_lines[index];
    bool ok = false;
    // IndexOfPath has made sure that there is a "=". "MainForm.OkBtn= 120" gives 120. For an
    // unknown path number is left untouched.
    number = line.mid(line.indexOf(u'=') + 1).trimmed().toInt(&ok);
    if (!ok)
        number = 0;
    return true;
}

void THelpContextTable::SetContext(const QString& path, int number)
{
    const QString line = path + u'=' + QString::number(number);
    const qsizetype index = IndexOfPath(path);
    if (index < 0)
        m_lines.append(line);
    else
        m_lines[index] = line;
}
