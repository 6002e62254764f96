#pragma once
// The performance collector of one Linux/OES server: over one SSH shell
// session (bash, mode 1) it keeps the collection script "linuxcollect.sh"
// on the server, runs it and files the script's XML output in its counter
// table. One worker drives it (connect, collect, read); clients read values
// and list instances from other threads through the table's lock.
//
// The script is copied as "<script name>.<workstation>" into the server
// folder and, with the keep flag, stays there; it is sent again only when
// its "#VER" line differs from the loaded script's.
#include "foundation/AutoSshClient.h"
#include "foundation/Exception.h"
#include "monitor/linux/LinuxCounterTable.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// "Collect script \"%s\" does not exist.", "Collect script is not loaded."
class ELinuxPerfMonError : public Exception {
public:
    using Exception::Exception;
};

class TLinuxPerfMon {
public:
    TLinuxPerfMon();
    ~TLinuxPerfMon();
    TLinuxPerfMon(const TLinuxPerfMon&) = delete;
    TLinuxPerfMon& operator=(const TLinuxPerfMon&) = delete;

    // Reads the script; the version is what follows "#VER" on its first line.
    void LoadScript(const QString& path);
    const QStringList& ScriptLines() const { return scriptLines_; }
    const QString& ScriptVersion() const { return scriptVersion_; }
    // "linuxcollect.sh.<workstation>"
    QString ScriptNameOnServer() const;

    // Stores a changed login; a connected session reconnects with it (the
    // result), otherwise true.
    bool SetCredentials(const QString& user, const QString& password, int port, const QString& rootPassword);
    bool CredentialsChanged(const QString& user, const QString& password, int port,
                            const QString& rootPassword) const;
    // Logs in (and switches to root when a root password is stored).
    bool Connect(const QString& host);
    void Disconnect();
    bool IsConnected() const { return session_->IsConnected(); }
    int State() const { return session_->GetState(); }
    // Breaks a command under way (any thread).
    void Abort() { session_->Abort(); }

    // Installs and runs the script, files its output; false when either
    // failed (the error text says why).
    bool Collect(bool disconnectAfter);
    // Forgets every counter and the system texts.
    void Reset() { table_.Reset(); }

    qint64 GetValue(const QString& path) const { return table_.GetValue(path); }
    qint64 GetRate(const QString& path) const { return table_.GetRate(path); }
    void GetInstances(const QString& object, QStringList& list) const { table_.GetInstances(object, list); }
    const TLinuxCounterTable& Table() const { return table_; }

    // The session's last failure since the last Connect; empty when none.
    QString ErrorText() const;
    // When the last collection succeeded (local time); invalid before.
    QDateTime LastCollectTime() const;
    QString LastOutput() const;

    bool KeepScript() const { return keepScript_; }
    void SetKeepScript(bool keep) { keepScript_ = keep; }
    QString ServerFolder() const { return serverFolder_; }
    void SetServerFolder(const QString& folder) { serverFolder_ = folder; }
    // The session, for its host-key and key-file settings.
    TAutoSshClient& Session() { return *session_; }

private:
    std::shared_ptr<TAutoSshClient> session_;
    TLinuxCounterTable table_;
    QString scriptPath_;
    QStringList scriptLines_;
    QString scriptVersion_;
    bool keepScript_ = false;
    QString serverFolder_ = QStringLiteral("~/.Tovik/");

    mutable std::mutex textLock_; // the error text comes from the session's handler
    QString errorText_;
    QString lastOutput_;
    QDateTime lastCollect_;
};
