#pragma once
// View > Message Log of klmon's window: the newest entries of the message
// log (what the monitor could not do: recording, stored logins, the
// credential key) and the file the whole log is written to.
#include <QDialog>

class QPlainTextEdit;
class QLabel;

class TMessageLogView : public QDialog {
    Q_OBJECT
public:
    explicit TMessageLogView(QWidget* parent = nullptr);
    // Reads the log's entries again.
    void Refresh();
    QString Text() const;

private:
    QPlainTextEdit* lines_;
    QLabel* file_;
};

// The newest entry at Error level or worse as "<source>: <text>"; empty
// when the log has none (the window's status bar shows it).
QString NewestMessageLogProblem();
