#pragma once
// Opens server files on the workstation. The file is copied into a private
// folder of the user (mode 0700) and the copy is handed to a program as its
// one argument: the desktop's opener "xdg-open", or the external viewer or
// editor the options name. When the copy changes it is written back to the
// server through a temporary name and a rename, so the server file is
// never left half written.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

class TLocalCopyOpener : public QObject {
    Q_OBJECT
public:
    explicit TLocalCopyOpener(QObject* parent = nullptr);
    ~TLocalCopyOpener() override;

    // The program for a configured one: the stored default "Notepad.exe"
    // and an empty one mean the desktop's own choice ("xdg-open").
    static QString ProgramFor(const QString& configured);

    // Copies the server file (UNC form) into the private folder; the local
    // path, or "" with the reason in LastError.
    QString MakeCopy(const QString& uncPath);
    // MakeCopy, then starts program with the copy as its only argument;
    // false with LastError when either fails.
    bool Open(const QString& uncPath, const QString& program);
    // Writes back the copies whose content changed since they were made or
    // last written back; the number written. A failed write is kept in
    // LastError and tried again next time.
    int WriteBackChanged();

    QString Folder() const;
    QString LastError() const { return lastError_; }
    // The arguments of the last start (tests read them from the program
    // they start as well).
    QStringList LastArguments() const { return lastArguments_; }

Q_SIGNALS:
    void writtenBack(const QString& uncPath);
    void writeBackFailed(const QString& uncPath, const QString& reason);

private:
    struct Copy {
        QString unc;
        QString local;
        QDateTime modified;
        qint64 size = 0;
    };

    std::unique_ptr<QTemporaryDir> folder_;
    QList<Copy> copies_;
    QTimer poll_;
    QString lastError_;
    QStringList lastArguments_;
    int next_ = 0;
};
