/*
 * Tells what can be monitored on a server by combining the inherited definitions, the shared XML
 * source when there is one, and the live server. SetServerName settles the connection reference
 * that the later instance lookups pass on, so it has to run before them. Object names of both
 * sources are joined, while counters, help and instances come from the first source with an
 * answer, and which one is asked first differs by method.
 */
#include "counters/NWCounterSrc.h"

#include "counters/CounterSourceHooks.h"
#include "netware/AgentRequests.h"
#include "netware/Connections.h"
#include "netware/NWErrors.h"
#include "netware/ServerConnect.h"
#include "platform/CodePages.h"

TNWCounterSrc::TNWCounterSrc(bool selectServer) : selectServer_(selectServer)
{
    SetSourceName(QStringLiteral("nwsrc"));
}

void TNWCounterSrc::GetServerList(QStringList& list)
{
    list.clear();
    if (onGetServers_) {
        onGetServers_(*this, list);
        return;
    }
    QList<TConnListObj> connections;
    GetConnectionList(connections, authenticatedOnly_);
    // The length is bounded by the array, so a name that fills it without a closing zero is not
    // read past its end.
    for (const TConnListObj& c : connections)
        list << platform::codepages::fromOem(QByteArrayView(c.info.serverName, qstrnlen(c.info.serverName, sizeof c.info.serverName)));
}

void TNWCounterSrc::SetServerName(const QString& name)
{
    serverName_ = name;
    if (!name.contains(u'.')) {
        connRef_ = FindConnRefByServer(name, false);
    } else {
        connRef_ = 0;
        try {
            QString authenticated;
            ConnectToServerByName(0, name, connRef_, true, 0, false, {}, authenticated);
        } catch (const std::exception&) {
            connRef_ = 0; // no connection: the definition file's lists serve
        }
    }
    if (const CounterSourcePtr xml = GlobalXmlCounterSource())
        xml->SetServerName(name);
}

void TNWCounterSrc::GetObjects(QStringList& list, bool withCountersOnly)
{
    TXmlCounterSrc::GetObjects(list, withCountersOnly);
    if (const CounterSourcePtr xml = GlobalXmlCounterSource()) {
        QStringList more;
        // The filter is not passed on: withCountersOnly narrows the inherited names only.
        xml->GetObjects(more, false);
        list << more; // an object both know is listed twice
    }
}

void TNWCounterSrc::GetCounters(const QString& object, QStringList& list, bool reserved)
{
    TXmlCounterSrc::GetCounters(object, list, reserved);
    // The inherited definitions win here, the reverse of GetCounterHelp, where the XML source is
    // asked first.
    if (list.isEmpty())
        if (const CounterSourcePtr xml = GlobalXmlCounterSource())
            xml->GetCounters(object, list, reserved);
}

void TNWCounterSrc::GetInstancesOf(const QString& group, const QString& object, int level, QStringList& list)
{
    list.clear();
    if (const CounterSourcePtr xml = GlobalXmlCounterSource()) {
        xml->GetInstances(object, list, level);
        if (!list.isEmpty())
            return;
    }
    if (object.compare(QLatin1String("Module"), Qt::CaseInsensitive) == 0) {
        if (connRef_ == 0 || !AgentGetModuleNames(connRef_, list))
            list.clear();
        // The event handler is the last resort for modules; the return below keeps them from
        // reaching the lookup hook or the file's instances.
        if (list.isEmpty())
            DoGetInstances(serverName_, QStringLiteral("Module"), list);
        return;
    }
    if (const TInstanceLookup lookup = InstanceLookupHook()) {
        // Filled apart, so that a lookup that declines leaves nothing in the caller's list. One
        // that returns true ends the search even with no names found.
        QStringList found;
        if (lookup(object, connRef_, found)) {
            list = found;
            return;
        }
    }
    FileInstances(group, object, list);
}

void TNWCounterSrc::DoGetInstances(const QString& serverName, const QString& objectName, QStringList& list)
{
    if (onGetInstances_)
        onGetInstances_(*this, serverName, objectName, list);
}

int TNWCounterSrc::GetCounterHelp(const QString& object, const QString& counter, QString& text)
{
    text.clear();
    if (const CounterSourcePtr xml = GlobalXmlCounterSource()) {
        xml->GetCounterHelp(object, counter, text);
        if (!text.isEmpty())
            return 0;
    }
    return TXmlCounterSrc::GetCounterHelp(object, counter, text);
}

bool TNWCounterSrc::HasInstancesOf(const QString& group, const QString& object, const QString&)
{
    QStringList own;
    // Only the file's own instances count, whatever the server or the XML source could list.
    FileInstances(group, object, own);
    return !own.isEmpty();
}

int TNWCounterSrc::GetObjectInstanceCount(const QString& object)
{
    if (const CounterSourcePtr xml = GlobalXmlCounterSource()) {
        const int count = xml->GetObjectInstanceCount(object);
        // A count of -1 means no answer and gives 1 below; a count of 0 is passed on.
        if (count != -1)
            return count;
    }
    return 1;
}
