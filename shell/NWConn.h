#pragma once
// TNWConn: the console's connection object over one connection reference
// of the client library.
#include "shell/KLConnection.h"
#include "netware/Connections.h"

class TNWConn : public IKLConnection {
public:
    explicit TNWConn(int connRef);

    // Reads the server's record when the reference changes; a failed read
    // leaves no server name behind (the record is zeroed).
    void SetConnRef(int connRef) override;
    bool IsAtLeast42() const override { return isAtLeast42_; }
    bool HasConsoleRights() const override;
    bool HasServerMgmtRights() const override;
    QString GetServerName() const override;
    int GetConnRef() const override;
    int GetConnNumber() const override;
    bool GetFlag() const override { return false; }

    // The client library's answer to the last read (0: read well).
    std::int32_t LastReadResult() const { return lastRead_; }

private:
    ConnInfoRecord info_{};
    int storedRef_ = 0;
    bool isAtLeast42_ = false;
    std::int32_t lastRead_ = 0;
};
