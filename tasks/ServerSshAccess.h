#pragma once
// The SSH login klmon stored for a Linux/OES server: its "Address" and the
// sealed login under the server's key.
#include <QString>

struct TServerSshAccess {
    QString Address;
    QString User;
    QString Password;
    int Port = 22;
};

// False when the server has no stored login.
bool ReadServerSshAccess(const QString& serverName, TServerSshAccess& access);
