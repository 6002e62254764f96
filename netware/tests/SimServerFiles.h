/*
 * Splits each UNC path into a server and a volume path and hands both to the simulator's file
 * calls. Failures come back in the form each method's result allows: no value, an error text,
 * false or an invalid date. A path that cannot be split never reaches the simulator.
 */
#pragma once
// Server files for the tests: the simulator's own file roles stand in for
// the workstation's redirector ("\\FS1\SYS\SYSTEM\X.NCF" is FS1's
// "SYS:SYSTEM\X.NCF"). Optionally refuses every write, as a read-only
// system folder would.
#include "netware/ServerFiles.h"
#include "netware/client/ServerMgmtClient.h"

#include <QStringList>

class SimServerFiles : public TServerFiles {
public:
    bool refuseWrites = false;
    QStringList purged; // paths given to SetPurgeAttribute

    std::optional<QByteArray> ReadFile(const QString& unc) override
    {
        QString server, path;
        QByteArray data;
        QDateTime modified;
        if (!split(unc, server, path) || nwclient::SimReadServerFile(server, path, data, modified) != 0)
            return std::nullopt;
        return data;
    }
    // An empty string means success. With refuseWrites set the simulator is not called, so an
    // existing file keeps its content.
    QString WriteFile(const QString& unc, const QByteArray& data, bool failIfExists) override
    {
        QString server, path;
        if (refuseWrites || !split(unc, server, path))
            return QStringLiteral("access denied");
        return nwclient::SimWriteServerFile(server, path, data, failIfExists) == 0 ? QString()
                                                                                : QStringLiteral("cannot write");
    }
    bool DeleteFile(const QString& unc) override
    {
        QString server, path;
        return split(unc, server, path) && nwclient::SimDeleteServerFile(server, path) == 0;
    }
    // Reads the whole file just for its date; the tests also use the result to see whether a file
    // exists.
    QDateTime FileDate(const QString& unc) override
    {
        QString server, path;
        QByteArray data;
        QDateTime modified;
        if (!split(unc, server, path) || nwclient::SimReadServerFile(server, path, data, modified) != 0)
            return {};
        return modified;
    }
    // Only records the path and reports success, even for a file that does not exist.
    bool SetPurgeAttribute(const QString& unc) override
    {
        purged << unc;
        return true;
    }

    // "\\FS1\SYS\SYSTEM\X" into "FS1" and "SYS:SYSTEM\X".
    static bool split(const QString& unc, QString& server, QString& path)
    {
        if (!unc.startsWith(QLatin1String("\\\\")))
            return false;
        QStringList parts = unc.mid(2).split(u'\\');
        // Server and volume are both required: "\\FS1" fails, while "\\FS1\SYS" passes and gives
        // "SYS:". On failure the output arguments stay untouched.
        if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty())
            return false;
        server = parts.takeFirst();
        QString volume = parts.takeFirst();
        path = volume + u':' + parts.join(u'\\');
        return true;
    }
};
