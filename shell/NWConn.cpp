#include "shell/NWConn.h"

#include "netware/ServerRights.h"
#include "platform/CodePages.h"

#include <cstring>

TNWConn::TNWConn(int connRef)
{
    SetConnRef(connRef);
}

void TNWConn::SetConnRef(int connRef)
{
    // -1 is another spelling of "no server".
    if (connRef == -1)
        connRef = 0;
    if (connRef == storedRef_)
        return;
    storedRef_ = connRef;
    info_ = ConnInfoRecord{};
    isAtLeast42_ = false;
    lastRead_ = 0;
    if (connRef == 0)
        return;
    const auto ref = ConnRef(connRef);
    isAtLeast42_ = IsServerVersionAtLeast(ref, 4, 2);
    ConnInfoRecord record{};
    lastRead_ = ReadConnInfoRecord(ref, 1, record);
    if (lastRead_ == 0) {
        info_ = record;
        info_.connRef = ref;
        return;
    }
    // A record the library could not read is no server: nothing of it, not
    // even part of a name, is kept, and binding the reference again reads
    // anew.
    info_ = ConnInfoRecord{};
    isAtLeast42_ = false;
    storedRef_ = 0;
}

bool TNWConn::HasConsoleRights() const
{
    return info_.connRef != 0 && ::HasConsoleRights(ConnRef(info_.connRef));
}

bool TNWConn::HasServerMgmtRights() const
{
    return info_.connRef != 0 && ::HasServerMgmtRights(ConnRef(info_.connRef));
}

QString TNWConn::GetServerName() const
{
    // NUL-terminated within its field, whatever the record holds; in the
    // code page the access layer reads server names in.
    const char* name = info_.serverName;
    return platform::codepages::fromOem(QByteArrayView(name, qsizetype(strnlen(name, sizeof info_.serverName))));
}

int TNWConn::GetConnRef() const
{
    return int(info_.connRef);
}

int TNWConn::GetConnNumber() const
{
    return int(info_.connNumber);
}
