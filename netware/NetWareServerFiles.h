#pragma once
// The server files of the access layer through the workstation's own
// server-file access (netware/client), with the rights of the local
// user's connection to each server. Programs install it at start:
//   SetServerFiles(std::make_shared<TNetWareServerFiles>());
#include "netware/ServerFiles.h"

class TNetWareServerFiles : public TServerFiles {
public:
    std::optional<QByteArray> ReadFile(const QString& uncPath) override;
    QString WriteFile(const QString& uncPath, const QByteArray& data, bool failIfExists = false) override;
    bool DeleteFile(const QString& uncPath) override;
    QDateTime FileDate(const QString& uncPath) override;
    bool SetPurgeAttribute(const QString& uncPath) override;
};
