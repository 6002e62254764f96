/*
 * Clears connections on one server, either the ones not logged in or those whose user or address
 * matches a stored pattern. Execute picks the way by Mode and reports the total at the end. For
 * the pattern modes, ClearMatching lists the connections as text lines, and UserOfLine or
 * AddressOfLine cuts out the part that WildcardMatch compares. Both ways share ClearedCount and
 * check Aborted() between connections.
 */
#include "tasks/TaskClearConn.h"

#include "foundation/Exception.h"
#include "netware/AgentRequests.h"
#include "netware/ConnectionActions.h"
#include "netware/NWErrors.h"
#include "netware/ServerConnections.h"
#include "netware/ServerOperations.h"
#include "netware/client/ConnectionServices.h"
#include "tasks/TaskStream.h"

TTaskClearConn::TTaskClearConn()
{
    SetKindCaption(QStringLiteral("Clear connections to server"));
}

const TTaskFields<TTaskClearConn>& TTaskClearConn::Fields()
{
    static const auto fields = TTaskFields<TTaskClearConn>()
                                   .Byte("clear mode", &TTaskClearConn::Mode)
                                   .LinesToEnd("patterns", &TTaskClearConn::Patterns);
    return fields;
}

// The whole text must match, ignoring case, and '*' is the one special character. On a mismatch
// the last '*' takes one more character and the rest is tried again: for "A*C" and "ABCC" it first
// takes "B", then "BC", and matches.
bool TTaskClearConn::WildcardMatch(const QString& pattern, const QString& text)
{
    const QString p = pattern.toUpper();
    const QString t = text.toUpper();
    // Backtracking over the last '*' seen: linear enough for names.
    qsizetype pi = 0, ti = 0, starP = -1, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == u'*') {
            starP = pi++;
            starT = ti;
        } else if (pi < p.size() && p[pi] == t[ti]) {
            ++pi;
            ++ti;
        } else if (starP >= 0) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing, so "AB*" accepts "AB".
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

QString TTaskClearConn::UserOfLine(const QString& line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    QString rest = line.mid(colon + 1);
    if (rest.startsWith(QLatin1Char(' ')))
        rest.remove(0, 1);
    // The last " - " separates the address, so a name may hold one itself: "12: A - B - NET:X"
    // gives "A - B".
    const qsizetype dash = rest.lastIndexOf(QLatin1String(" - "));
    return (dash < 0 ? rest : rest.left(dash)).trimmed();
}

QString TTaskClearConn::AddressOfLine(const QString& line)
{
    const qsizetype dash = line.lastIndexOf(QLatin1String(" - "));
    if (dash < 0)
        return {};
    QString address = line.mid(dash + 3).trimmed();
    // Drops the prefix up to the first colon, so "12: ANN - NET:X" gives "X". Later colons stay
    // part of the address.
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        address = address.mid(colon + 1);
    return address;
}

void TTaskClearConn::Execute(ConnRef connection)
{
    if (IsServerIdle(connection)) {
        ReportStatus(QStringLiteral("This task can't be executed on Linux OES machine"));
        return;
    }
    ClearedCount = 0;
    try {
        // The callback counts each reported connection and returns false once the task is aborted.
        if (Mode == TClearMode::NotLoggedIn) {
            ClearInactiveConnections(connection, [this](const QString& text) {
                ReportStatus(text);
                ++ClearedCount;
                return !Aborted();
            });
        } else {
            ClearMatching(connection);
        }
    } catch (const std::exception& e) {
        // The error becomes a status line, so the count reached so far is still reported.
        ReportStatus(ExceptionMessage(e));
    }
    ReportStatus(QStringLiteral("%1 connections cleared").arg(ClearedCount));
}

void TTaskClearConn::ClearMatching(ConnRef connection)
{
    const bool agent = IsModuleLoaded(connection, QStringLiteral("KLAGENT"));
    ConnHandle handle = 0;
    const auto opened = nwclient::OpenConnByReference(connection, 1, 0, handle);
    if (opened != 0) {
        ReportStatus(QStringLiteral("Can't connect to server (%1)").arg(NWErrorText(std::int32_t(opened))));
        return;
    }
    // These switches are shared settings, not arguments of the scan, so they are set before it.
    // They stay on afterwards.
    nwswitches::listUnauthenticatedConnections = true;
    nwswitches::listConnectionsWithoutUser = true;
    nwswitches::longNames = true;
    nwswitches::showNetworkAddresses = true;
    TaggedStringList lines;
    ScanActiveConnections(handle, lines);
    for (const TaggedString& line : lines) {
        if (Aborted())
            break;
        const QString candidate = Mode == TClearMode::ByUser ? UserOfLine(line.text) : AddressOfLine(line.text);
        // Without this test the pattern "*" would also match lines that have no user or address.
        if (candidate.isEmpty())
            continue;
        bool matches = false;
        for (const QString& pattern : Patterns)
            matches = matches || WildcardMatch(pattern, candidate);
        if (!matches)
            continue;
        ReportStatus(QStringLiteral("Connection cleared: \"%1\"").arg(candidate));
        bool ok = false;
        // The number stands before the first colon: " 12: ANN" gives 12.
        const int number = line.text.section(QLatin1Char(':'), 0, 0).trimmed().toInt(&ok);
        if (agent) {
            AgentDropConnection(connection, ok ? std::uint32_t(number) : std::uint32_t(-1));
        } else {
            const auto e = nwclient::ClearConnectionNumber(handle, ok ? std::uint32_t(number) : std::uint32_t(-1));
            if (e != 0)
                ReportStatus(NWErrorText(std::int32_t(e)));
        }
        ++ClearedCount;
    }
    // An abort leaves the loop by break and not by return, so the handle is closed then too.
    nwclient::CloseConn(handle);
}
