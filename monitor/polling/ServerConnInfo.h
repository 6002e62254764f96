#pragma once
// What the workstation's client knows about a monitored server's
// connection: finding or opening the connection and reading its level,
// protocol, addresses, tree, version and user.
#include "netware/Connections.h"

#include <QString>
#include <cstdint>

struct TNWServerConnInfo {
    ConnRef connection = 0; // 0: none
    // 0 no information, 1 a connection exists, 2 authenticated through
    // eDirectory.
    int level = 0;
    QString tree; // in: the expected tree; out: the connection's tree
    QString protocol; // "IPX", "TCP/IP" or empty
    // In: the address to look for; out: "a.b.c.d:port" or
    // "network:node:socket" (IPX, hexadecimal).
    QString transportAddress;
    QString ipAddress; // "a.b.c.d"; empty for IPX
    QString info; // "NetWare major.minor"
    QString connectionType; // "BINDERY", "NDS" or empty
    QString loggedUser; // the object logged in (NDS connections only)
    QString errorText; // the text of the last client error
    QString serverName;
};

// What the client reported about the connection, beside the record.
struct TNWClientConnInfo {
    ConnInfoRecord record{};
    nwclient::ConnAddressRecord address{};
    bool hasAddress = false;
};

// Connection and level 0, every text empty.
void ClearServerConnInfo(TNWServerConnInfo& info);

// With a connection, reads what the client knows of it into info and
// returns the level; 0 without a connection or when the client refuses
// (the error's text in info.errorText).
int ReadServerConnInfo(TNWServerConnInfo& info, TNWClientConnInfo& client);

// Finds the connection to info's transport address or server name, opens
// one when there is none, and reads it; the tree becomes the connection's
// tree when it has one. Never throws: failures go to info.errorText.
void ResolveServerConnection(TNWServerConnInfo& info);
