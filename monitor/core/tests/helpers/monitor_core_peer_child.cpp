// A client of another user: drops to the given user and group (it starts
// as root), then connects to the local server on 127.0.0.1 and tries to
// take a lock and to read the statistics.
//   monitor_core_peer_child <port> <uid> <gid>
// Exit codes: 0 admitted (the lock was taken), 1 refused, 3 the privileges
// could not be dropped, 4 usage.
#include "foundation/CustomClient.h"
#include "foundation/Packet.h"

#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 4;
    const uid_t uid = uid_t(std::strtoul(argv[2], nullptr, 10));
    const gid_t gid = gid_t(std::strtoul(argv[3], nullptr, 10));
    // The socket must be made by the other user, so drop before anything.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::getuid() != uid
        || ::geteuid() != uid)
        return 3;

    TCustomClient client;
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(QString::fromLatin1(argv[1]));
    client.SetHello(QByteArray(KlShellHello));
    client.Connect();
    const bool taken = client.TakeLock(QStringLiteral("Foreign"));
    TPacket statistics(256);
    const qint32 result = client.SendRequest(RequestCodes::KeyAgreement, nullptr, &statistics);
    std::printf("lock %d statistics %d\n", int(taken), int(result));
    return taken || result == 0 ? 0 : 1;
}
