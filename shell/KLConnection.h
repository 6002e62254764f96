#pragma once
// The connection to the selected server that every console page works on.
// The main window rebinds one object to another reference when the user
// selects another server, so every page follows at once. Used on the main
// thread; background work takes the reference value, never the object.
#include "shell/Interface.h"

#include <QString>

class IKLConnection : public virtual IInterface {
public:
    // Binds the object to a reference; 0 and -1 mean no server.
    virtual void SetConnRef(int connRef) = 0;
    // The server runs NetWare 4.2 or later (4.11 counts).
    virtual bool IsAtLeast42() const = 0;
    // Asked of the client library on every call, never cached.
    virtual bool HasConsoleRights() const = 0;
    virtual bool HasServerMgmtRights() const = 0;
    // Empty when no server is bound.
    virtual QString GetServerName() const = 0;
    // 0 when no server is bound.
    virtual int GetConnRef() const = 0;
    // The workstation's connection number on the server.
    virtual int GetConnNumber() const = 0;
    // Always false.
    virtual bool GetFlag() const = 0;
};
