#pragma once
// The commands that read and end processes of a Linux server over an SSH
// session of the caller's (not owned). The session's lock serialises them
// with everything else the session runs.
#include "foundation/AutoSshClient.h"

#include <QString>

class TLinuxSshProcessUtils {
public:
    static inline const QString PsCommand
        = QStringLiteral("ps ahx -o pid,comm,%cpu,%mem,rss,vsize,time,thcount,state,user:32,group:32,tty");
    static inline const QString LsofCommand = QStringLiteral("lsof -F cpLftsnTP");
    // top reads its configuration from a folder of the SSH user's own, never
    // from a folder every user of the server may write.
    static inline const QString TopFolder = QStringLiteral("$HOME/.Kalmora/top");

    explicit TLinuxSshProcessUtils(TAutoSshClient& client) : client_(client) {}

    // Writes top's configuration (the fields PID, %CPU, %MEM and page
    // faults) into TopFolder; false when the session could not.
    bool ConfigureTop();
    // top's batch output with that configuration; when this top cannot read
    // it (current versions read another layout), with top's own default
    // layout for the rest of the session. Empty on failure.
    QString ReadTop();
    // ps's output; false (output empty) when ps failed.
    bool ReadPs(QString& output);
    bool ReadOpenFiles(QString& output);

    // False when processId is not positive, the session is not connected or
    // a command failed; "<Process does not exist>" in every text for a
    // process that is gone.
    bool GetProcessInfo(qint32 processId, QString& executable, QString& commandLine, QString& rootDir,
        QString& currentDir);
    // Ends the process with kill -9, as root when rootPassword is not empty
    // (typed into su once, then cleared). message is empty on success.
    void KillProcess(qint32 processId, const QString& rootPassword, QString& message);

    // Called when a session is new: top's configuration is to be tried again.
    void ResetTopMode() { plainTop_ = false; }
    bool PlainTop() const { return plainTop_; }

private:
    bool Exec(const QString& command, QString& output, bool compressed);

    TAutoSshClient& client_;
    bool plainTop_ = false;
};
