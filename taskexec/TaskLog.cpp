/*
 * Turns a text into stamped lines and appends them to the run's file. Add formats the text first,
 * then hands the result to Write, which makes the folder, settles the file name and appends the
 * bytes in the ANSI code page. The formatted text goes back to the caller whether or not the write
 * worked.
 */
#include "taskexec/TaskLog.h"

#include "platform/CodePages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

TTaskLog::TTaskLog(QString folder, QString taskName) : folder_(std::move(folder)), taskName_(std::move(taskName))
{
}

QString TTaskLog::FormatLine(const QDateTime& when, const QString& text)
{
    const QLocale locale;
    const QString stamp = locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                          + locale.toString(when.time(), QLocale::LongFormat);
    // A text of several lines (an error's message and its code's name, a
    // console command's answer) becomes one stamped line each, never a
    // line with a bare CR inside.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    // Blank lines are dropped, so "a", an empty line and "b" give two stamped lines; a text with
    // nothing else in it still gets one stamp, from the empty piece added below.
    QStringList pieces = text.split(lineBreak, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        pieces << QString();
    for (QString& piece : pieces)
        piece = QStringLiteral("%1 - %2").arg(stamp, piece);
    return pieces.join(QLatin1Char('\n'));
}

QString TTaskLog::ChooseFileName() const
{
    const QDir folder(folder_);
    QString name = folder.filePath(taskName_ + QStringLiteral(".tlg"));
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = folder.filePath(taskName_ + QString::number(n) + QStringLiteral(".tlg"));
    return name;
}

QString TTaskLog::Add(const QString& text)
{
    const QString line = FormatLine(QDateTime::currentDateTime(), text);
    QString error;
    // The flag is set before the callback runs, so a callback that logs again can't cause a second
    // report.
    if (!Write(line, error) && !failureTold_) {
        failureTold_ = true;
        if (OnWriteFailure)
            OnWriteFailure(error);
    }
    return line;
}

bool TTaskLog::Write(const QString& line, QString& error)
{
    if (!QDir().mkpath(folder_)) {
        error = QStringLiteral("Can't make the folder %1").arg(folder_);
        return false;
    }
    if (fileName_.isEmpty() || !QFileInfo::exists(fileName_))
        fileName_ = ChooseFileName();
    QFile file(fileName_);
    QByteArray bytes = platform::codepages::toAnsi(line);
    // FormatLine has removed the CRs, so this can't double one.
    bytes.replace('\n', "\r\n");
    bytes += "\r\n";
    // Flushing here lets a failed write show up in the result.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() || !file.flush()) {
        error = QStringLiteral("Can't write the task log %1: %2").arg(fileName_, file.errorString());
        return false;
    }
    return true;
}
