#pragma once
// A run's task log: <folder>/<task>.tlg, or <task>1.tlg, <task>2.tlg, ...
// when that exists, one file per run, chosen anew when the file went away
// during the run. Lines are "<short date> <long time> - <text>" with CR LF;
// a text of several lines gives one such line for each.
//
// The folder is made when missing. A write that fails keeps the line in
// the window only and is told once through OnWriteFailure.
#include <QDateTime>
#include <QString>

#include <functional>

class TTaskLog {
public:
    TTaskLog(QString folder, QString taskName);

    // The formatted line (lines, joined by LF), also appended to the file.
    QString Add(const QString& text);
    static QString FormatLine(const QDateTime& when, const QString& text);

    // Empty until the first line.
    const QString& FileName() const { return fileName_; }
    // The first free name by the rule above.
    QString ChooseFileName() const;

    std::function<void(const QString& reason)> OnWriteFailure;

private:
    bool Write(const QString& line, QString& error);

    QString folder_;
    QString taskName_;
    QString fileName_;
    bool failureTold_ = false;
};
