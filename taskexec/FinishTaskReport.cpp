/*
 * Takes the lines a finished run left in its producer, wraps them in a date block and files them
 * in the task's report folder. The block is built in memory first, then a file is chosen and
 * written whole: a new numbered one, or the incremental task's own file with the block added at
 * its end. The producer must therefore hold the complete run before FinishTaskReport is called.
 * The task's temporary file is removed last, so a write that throws leaves it in place.
 */
#include "taskexec/FinishTaskReport.h"

#include "foundation/AnsiLinesFile.h"
#include "foundation/Exception.h"
#include "foundation/XMLWriter.h"
#include "platform/CodePages.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

// Both written and compared with a file's last line, so changing it makes existing incremental
// files count as damaged and start anew.
const QString ClosingLine = QStringLiteral("</diskreport>");

QString Attr(const QString& value)
{
    return EscapeMarkup(value, TXmlEscaping::Strict, true);
}

QString OpeningLine(const TTaskReport& task, bool incremental)
{
    // One arg call fills all three places in a single pass, so a task name containing "%2" is not
    // taken for a placeholder.
    return QStringLiteral("<diskreport name=\"%1\" type=\"%2\" incremental=\"%3\">")
        .arg(Attr(task.Name()), QString::number(task.TaskTypeId()), incremental ? QStringLiteral("1") : QStringLiteral("0"));
}

void WriteLines(const QString& fileName, const QStringList& lines)
{
    const QString error = WriteAnsiLinesFile(fileName, lines);
    if (!error.isEmpty())
        throw Exception(QStringLiteral("Can't write the report file %1: %2").arg(fileName, error));
}

// The file's lines; empty when it cannot be read.
QStringList ReadLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = platform::codepages::fromAnsi(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line end after the closing line yields an empty last entry; without this loop the
    // closing line would not be found in last place.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString NewReportFileName(const QString& folder, const QString& taskName)
{
    const QDir dir(folder);
    // Gaps are filled: with 000000 and 000002 present the result is 000001, so the highest number
    // need not be the newest report.
    for (int n = 0;; ++n) {
        const QString name = dir.filePath(QStringLiteral("%1 %2.xml").arg(taskName, QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'))));
        if (!QFileInfo::exists(name))
            return name;
    }
}

QString FinishTaskReport(TTaskReport& task, const TTaskBase& taskStore, const QDateTime& when)
{
    const QString folder = task.EnsureFolder();
    const QLocale locale;
    // The stamp follows the default locale, so its form is not fixed.
    const QString stamp = locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                          + locale.toString(when.time(), QLocale::LongFormat);
    QStringList block{QStringLiteral("<date value=\"%1\">").arg(Attr(stamp))};
    block += task.Producer().Lines();
    block << QStringLiteral("</date>");

    QString fileName;
    if (!task.Incremental) {
        fileName = NewReportFileName(folder, task.Name());
        WriteLines(fileName, QStringList{OpeningLine(task, false)} + block + QStringList{ClosingLine});
    } else {
        // Only the file's own name is kept: a stored path never leads outside the folder.
        const QString kept = QFileInfo(task.ReportFile).fileName();
        fileName = kept.isEmpty() ? QString() : QDir(folder).filePath(kept);
        QStringList lines = fileName.isEmpty() ? QStringList() : ReadLines(fileName);
        if (!lines.isEmpty() && lines.last().trimmed() == ClosingLine) {
            lines.removeLast();
            WriteLines(fileName, lines + block + QStringList{ClosingLine});
        } else {
            // Missing, empty or damaged: a file of its own, so nothing the
            // user may still want is overwritten.
            if (fileName.isEmpty() || QFileInfo::exists(fileName))
                fileName = NewReportFileName(folder, task.Name());
            WriteLines(fileName, QStringList{OpeningLine(task, true)} + block + QStringList{ClosingLine});
            // Stored only after the write succeeded, so a failed run leaves the task naming its
            // former file.
            task.ReportFile = QFileInfo(fileName).fileName();
            taskStore.SaveTask(task);
        }
    }
    if (!task.TempFile().isEmpty())
        QFile::remove(task.TempFile());
    return fileName;
}
