#pragma once
// The files of NetWare servers as the access layer's NLM and console code
// reads and writes them, by UNC path ("\\FS1\SYS\SYSTEM\AUTOEXEC.NCF").
//
// TServerFiles is the seam to the workstation's server-file access: the
// program installs one implementation at start (SetServerFiles); without
// one every operation fails, so the routines that need server files report
// their failure values.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class TServerFiles {
public:
    virtual ~TServerFiles() = default;
    // The file's bytes; nullopt when it cannot be read.
    virtual std::optional<QByteArray> ReadFile(const QString& uncPath) = 0;
    // Creates or replaces the file (with failIfExists only creates it).
    // Empty on success, else the reason.
    virtual QString WriteFile(const QString& uncPath, const QByteArray& data, bool failIfExists = false) = 0;
    virtual bool DeleteFile(const QString& uncPath) = 0;
    // The file's modification time; invalid when there is no such file.
    virtual QDateTime FileDate(const QString& uncPath) = 0;
    // Sets the Purge attribute, so that deleting the file does not keep it
    // salvageable; false when that is not possible.
    virtual bool SetPurgeAttribute(const QString& uncPath)
    {
        (void)uncPath;
        return false;
    }
};

void SetServerFiles(std::shared_ptr<TServerFiles> files);
// The installed implementation; null when there is none.
std::shared_ptr<TServerFiles> ServerFiles();

// "\\FS1\SYS\SYSTEM\X.NCF" for server FS1 and "SYS:SYSTEM\X.NCF"; "/" count
// as "\"; empty when the server name is empty or the path has no volume.
QString ServerPathToUnc(const QString& serverName, const QString& serverPath);
