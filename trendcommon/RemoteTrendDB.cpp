/*
 * Turns the trend database's operations into numbered calls on an object in the monitor. Each
 * method writes its arguments into the call's packet, and the list and path calls return what the
 * base class reads from the reply. Create must be used to get a working proxy, because the
 * constructor alone opens no server object.
 */
#include "trendcommon/RemoteTrendDB.h"

#include "foundation/Packet.h"

std::shared_ptr<TRemoteTrendDB> TRemoteTrendDB::Create(std::shared_ptr<IRemoteClient> client)
{
    auto proxy = std::make_shared<TRemoteTrendDB>(std::move(client));
    TPacket creation;
    creation.WriteString(QString());
    // If this raises, the proxy is freed on the way out and the caller never holds an unopened
    // one.
    proxy->Open(&creation);
    return proxy;
}

TRemoteTrendDB::TRemoteTrendDB(std::shared_ptr<IRemoteClient> client)
    : TMonitorProxy(std::move(client), RemoteClassId, {})
{
}

void TRemoteTrendDB::ArchiveAllSets(qint32 keepDays)
{
    Call(5, -1, [&](TPacket& args) { args.WriteInteger(keepDays); });
}

void TRemoteTrendDB::ArchiveSet(const QString& set, qint32 keepDays)
{
    Call(2, -1, [&](TPacket& args) {
        args.WriteString(set);
        args.WriteInteger(keepDays);
    });
}

void TRemoteTrendDB::AddSample(const QString& set, const QString& counter, qint32 start, qint32 count, qint32 value)
{
    // The order of the writes is the order of the call's arguments, so it cannot change on this
    // side alone.
    Call(1, -1, [&](TPacket& args) {
        args.WriteString(set);
        args.WriteString(counter);
        args.WriteInteger(start);
        args.WriteInteger(count);
        args.WriteInteger(value);
    });
}

QStringList TRemoteTrendDB::GetServerCounters(const QString& set, const QString& name)
{
    QStringList list;
    CallStrings(4, ReplySize, list, [&](TPacket& args) {
        args.WriteString(set);
        args.WriteString(name);
    });
    return list;
}

QStringList TRemoteTrendDB::GetSetCounters(const QString& set)
{
    QStringList list;
    CallStrings(3, ReplySize, list, [&](TPacket& args) { args.WriteString(set); });
    return list;
}

QStringList TRemoteTrendDB::GetCounterSets(const QString& counter)
{
    QStringList list;
    CallStrings(8, ReplySize, list, [&](TPacket& args) { args.WriteString(counter); });
    return list;
}

QStringList TRemoteTrendDB::GetAllCounters()
{
    QStringList list;
    CallStrings(6, ReplySize, list);
    return list;
}

QString TRemoteTrendDB::GetBasePath() { return CallString(7, ReplySize); }

std::shared_ptr<TRemoteTrendDB> OpenRemoteTrendDB(std::shared_ptr<IRemoteClient> client)
{
    return TRemoteTrendDB::Create(std::move(client));
}

std::shared_ptr<TKlMonHelper> OpenMonitorHelper(std::shared_ptr<IRemoteClient> client)
{
    if (!client)
        return nullptr;
    return TRemoteKlMonHelper::Create(std::move(client));
}

void ReadServerNames(TKlMonHelper* helper, QList<TServerName>& list)
{
    if (!helper)
        return;
    // Comes after the null check: without a helper the list keeps its old entries.
    list.clear();
    QStringList lines;
    helper->GetServerNames(lines);
    for (const QString& line : std::as_const(lines)) {
        // Split at the first "=": "3=Web=1" gives id 3 and name "Web=1", while "7" alone gives id
        // 7 and an empty name.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString idText = equals < 0 ? line : line.left(equals);
        bool ok = false;
        // A number too large for 32 bits fails the conversion too and becomes id 0.
        const qint32 id = idText.trimmed().toInt(&ok);
        list.append({equals < 0 ? QString() : line.mid(equals + 1), ok ? id : 0});
    }
}
