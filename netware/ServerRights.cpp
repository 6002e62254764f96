/*
 * Turns the completion codes of the rights requests into yes or no, so a request that fails reads
 * the same as a missing right.
 */
#include "netware/ServerRights.h"

using namespace nwclient;

bool HasConsoleRights(ConnRef ref)
{
    ConnHandleScope connection(ref);
    if (!connection.isOpen() || CheckConnection(connection.handle()) != 0)
        return false;
    return CheckConsolePrivileges(connection.handle()) == 0 || CheckServerMgmtRights(connection.handle()) == 0;
}

bool HasServerMgmtRights(ConnRef ref)
{
    ConnHandleScope connection(ref);
    return connection.isOpen() && CheckServerMgmtRights(connection.handle()) == 0;
}
