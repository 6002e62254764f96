#pragma once
// The lock pages of a simulated server's web portal: "/<VOL>/<DIR>/<FILE>?LOCK"
// lists the connections holding the file, as "?LOCKCLEAR" release links or
// as a form of "SENTRY_NUMBER" check boxes posted to "/pzClearFileTag";
// a release closes that connection's open file (and drops its physical
// locks on it). See nwsim/README.md, "Web portal".
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace nwsim {

struct Server;
class SimState;

// "SYS:DATA\X.DBF" of the portal path "/SYS/DATA/X.DBF" (decoded); empty
// when it names no file.
QString serverPathOfPortalPath(const QString& portalPath);
// The connections (connection 0 excluded) that hold the file open.
QList<std::uint32_t> fileHolders(Server& server, const QString& serverPath);
// The lock page of the file; linkBase is prepended to the links' paths
// (empty: links relative to the host).
QByteArray lockPage(Server& server, const QString& portalPath, const QString& serverPath,
                    const QString& linkBase);
// The connection a "?LOCKCLEAR=<n>,..." query names; false when none.
bool lockClearConnection(const QString& query, std::uint32_t& connection);
// The releases of a posted form ("NAME=<portal path>?C_<n>" lines):
// portal path and connection per line that reads.
QList<std::pair<QString, std::uint32_t>> formReleases(const QByteArray& body);
// Closes the file for the connection; false when it did not hold it.
bool releaseFile(SimState& state, Server& server, const QString& serverPath, std::uint32_t connection);

} // namespace nwsim
