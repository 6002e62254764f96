// A stand-in for the monitor in the console's end-to-end tests: the real
// local server of the monitor core with the client services (class 1536)
// and monitored servers (class 1537) answered from "klmon.json" beside the
// program, the ready event set once it listens, and a few commands a test
// gives it by writing "klmon.command" beside it:
//
//   status-false   method 5 answers 0 from now on (the monitor lost its list)
//   publish        the closing event 74565 goes to every client; it stays
//   publish-exit   the closing event, then it shuts down and ends
//   exit           ends without a word to its clients
//   reload         reads "klmon.json" again (the monitored servers change)
//
// Like the monitor it holds its home's instance lock (a second one of the
// home ends at once). It records what it is asked beside itself: every start's arguments, one
// line each, in "klmon.starts"; the calls of methods 2, 5, 6, 51 and 52
// of the client services and 34 (the never-load setting) of a server in
// "klmon.calls".
//
// klmon.json: {"servers": [{"id": 1, "name": "FS1", "tree": "CORP",
// "address": "127.0.0.5", "connRef": 0, "state": 3, "info": "...",
// "isLinux": false, "portal": "", "noAgent": false, "pending": false}],
// "listenDelayMs": 0, "refuseAdd": false, "findDelayMs": 0}
//
// A "pending" server is one the monitor is still adding: the first lookup
// of it answers "not known", later ones find it. With "refuseAdd" an
// unknown server is never added; "findDelayMs" slows every lookup that
// does not add.
#include "foundation/MonitorInstance.h"
#include "foundation/Packet.h"
#include "foundation/ProtocolFrames.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/server/ServerObjects.h"
#include "platform/NamedEvent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

struct MonitoredServer {
    qint32 id = 0;
    QString name, tree, address, info;
    qint32 connRef = 0;
    qint32 state = 0;
    bool isLinux = false;
    QString portal;
    bool noAgent = false;
    bool pending = false;
};

struct DoubleState {
    QMutex lock;
    QList<MonitoredServer> servers;
    std::atomic<bool> holdsList{true};
    bool refuseAdd = false;
    int findDelayMs = 0;
    QString folder;
    // The double's local server while main runs.
    std::shared_ptr<TKlMonServer> server;

    const MonitoredServer* Find(qint32 id) const
    {
        for (const MonitoredServer& server : servers)
            if (server.id == id)
                return &server;
        return nullptr;
    }
};

DoubleState& State()
{
    static DoubleState state;
    return state;
}

void AppendLine(const QString& fileName, const QString& line)
{
    QFile file(QDir(State().folder).filePath(fileName));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(line.toUtf8() + '\n');
}

void LoadConfig(const QJsonObject& config)
{
    for (const QJsonValue& value : config.value(QStringLiteral("servers")).toArray()) {
        const QJsonObject o = value.toObject();
        MonitoredServer server;
        server.id = o.value(QStringLiteral("id")).toInt();
        server.name = o.value(QStringLiteral("name")).toString();
        server.tree = o.value(QStringLiteral("tree")).toString();
        server.address = o.value(QStringLiteral("address")).toString();
        server.info = o.value(QStringLiteral("info")).toString();
        server.connRef = o.value(QStringLiteral("connRef")).toInt();
        server.state = o.value(QStringLiteral("state")).toInt();
        server.isLinux = o.value(QStringLiteral("isLinux")).toBool();
        server.portal = o.value(QStringLiteral("portal")).toString();
        server.noAgent = o.value(QStringLiteral("noAgent")).toBool();
        server.pending = o.value(QStringLiteral("pending")).toBool();
        State().servers.append(server);
    }
    State().refuseAdd = config.value(QStringLiteral("refuseAdd")).toBool();
    State().findDelayMs = config.value(QStringLiteral("findDelayMs")).toInt();
}

QJsonObject ReadConfig()
{
    QFile configFile(QDir(State().folder).filePath(QStringLiteral("klmon.json")));
    if (!configFile.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(configFile.readAll()).object();
}

// Class 1536: methods 2, 5, 6, 50, 51, 52.
class TDoubleClient : public TCustomSrvObject {
public:
    using TCustomSrvObject::TCustomSrvObject;

    qint32 Call(qint32 method, TPacket& request, TPacket* replyPacket) override
    {
        TPacket oneWay;
        TPacket& reply = replyPacket ? *replyPacket : oneWay;
        DoubleState& state = State();
        QMutexLocker hold(&state.lock);
        switch (method) {
        case 2: {
            const QString tree = request.ReadString();
            const QString name = request.ReadString();
            const bool findOnly = request.ReadWord() != 0;
            if (findOnly && state.findDelayMs > 0) {
                hold.unlock();
                QThread::msleep(unsigned(state.findDelayMs));
                hold.relock();
            }
            AppendLine(QStringLiteral("klmon.calls"),
                       QStringLiteral("2 %1 %2").arg(name, findOnly ? QStringLiteral("find") : QStringLiteral("add")));
            for (MonitoredServer& server : state.servers)
                if (server.name.compare(name, Qt::CaseInsensitive) == 0) {
                    if (server.pending) {
                        server.pending = false;
                        reply.WriteBoolean(false);
                        return 0;
                    }
                    reply.WriteBoolean(true);
                    reply.WriteInteger(server.id);
                    return 0;
                }
            if (findOnly || state.refuseAdd) {
                reply.WriteBoolean(false);
                return 0;
            }
            MonitoredServer added;
            for (const MonitoredServer& server : state.servers)
                added.id = std::max(added.id, server.id);
            ++added.id;
            added.name = name.toUpper();
            added.tree = tree;
            state.servers.append(added);
            reply.WriteBoolean(true);
            reply.WriteInteger(added.id);
            return 0;
        }
        case 5:
            AppendLine(QStringLiteral("klmon.calls"), QStringLiteral("5"));
            reply.WriteInteger(state.holdsList ? 1 : 0);
            return 0;
        case 6:
            AppendLine(QStringLiteral("klmon.calls"), QStringLiteral("6"));
            return 0;
        case 50: {
            QStringList lines;
            for (const MonitoredServer& s : state.servers)
                lines << QStringLiteral("%1=%2,%3,%4,%5").arg(s.id).arg(s.name, s.info).arg(s.state).arg(s.connRef ? 1 : 0);
            reply.WriteStrings(lines);
            return 0;
        }
        case 51: {
            const qint32 x = request.ReadInteger();
            const qint32 y = request.ReadInteger();
            AppendLine(QStringLiteral("klmon.calls"), QStringLiteral("51 %1 %2").arg(x).arg(y));
            return 0;
        }
        case 52:
            AppendLine(QStringLiteral("klmon.calls"), QStringLiteral("52"));
            return 0;
        default:
            return -1;
        }
    }
    qint32 ClassId() const override { return 1536; }
};

// Class 1537: one server of the file, by the id it was created with.
class TDoubleMonitor : public TCustomSrvObject {
public:
    using TCustomSrvObject::TCustomSrvObject;

    void Init(TPacket& creation) override { id_ = creation.ReadInteger(); }

    qint32 Call(qint32 method, TPacket& request, TPacket* replyPacket) override
    {
        TPacket oneWay;
        TPacket& reply = replyPacket ? *replyPacket : oneWay;
        DoubleState& state = State();
        QMutexLocker hold(&state.lock);
        MonitoredServer* server = const_cast<MonitoredServer*>(state.Find(id_));
        if (method == 18) {
            reply.WriteInteger(server ? 1 : 0);
            return 0;
        }
        if (!server)
            return -3;
        switch (method) {
        case 1:
            reply.WriteString(server->name);
            return 0;
        case 3:
            reply.WriteInteger(server->connRef);
            return 0;
        case 4:
            reply.WriteString(server->tree);
            return 0;
        case 5:
            reply.WriteString(server->address);
            return 0;
        case 8:
            reply.WriteString(server->portal);
            return 0;
        case 34:
            server->noAgent = request.ReadByte() != 0;
            AppendLine(QStringLiteral("klmon.calls"),
                       QStringLiteral("34 %1 %2").arg(server->name).arg(server->noAgent ? 1 : 0));
            return 0;
        case 35:
            reply.WriteBoolean(server->noAgent);
            return 0;
        case 20:
            reply.WriteInteger(server->state);
            return 0;
        case 22:
            reply.WriteString(server->info);
            return 0;
        case 38:
            reply.WriteBoolean(server->isLinux);
            return 0;
        case 40:
            return 0;
        default:
            (void)request;
            return -1;
        }
    }
    qint32 ClassId() const override { return 1537; }

private:
    qint32 id_ = 0;
};

void RunCommand(const QString& command)
{
    if (command == QLatin1String("status-false")) {
        State().holdsList = false;
    } else if (command == QLatin1String("publish")) {
        if (const auto server = State().server)
            server->NotifyClientsAndStop();
    } else if (command == QLatin1String("publish-exit")) {
        if (const auto server = std::move(State().server)) {
            server->NotifyClientsAndStop();
            server->Stop();
        }
        QCoreApplication::exit(0);
    } else if (command == QLatin1String("reload")) {
        QMutexLocker hold(&State().lock);
        State().servers.clear();
        LoadConfig(ReadConfig());
    } else if (command == QLatin1String("exit")) {
        QCoreApplication::exit(0);
    }
}

void PollCommands()
{
    QFile file(QDir(State().folder).filePath(QStringLiteral("klmon.command")));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QString command = QString::fromUtf8(file.readAll()).trimmed();
    file.close();
    file.remove();
    RunCommand(command);
}

} // namespace

int main(int argc, char** argv)
{
    MonitorInstanceLock instance;
    if (!instance.TryLock())
        return 1;
    QCoreApplication app(argc, argv);
    State().folder = QCoreApplication::applicationDirPath();
    QStringList arguments = QCoreApplication::arguments().mid(1);
    AppendLine(QStringLiteral("klmon.starts"), arguments.join(QLatin1Char('\t')));

    const QJsonObject config = ReadConfig();
    LoadConfig(config);

    RegisterServerClass(1536, ServerObjectFactory<TDoubleClient>());
    RegisterServerClass(1537, ServerObjectFactory<TDoubleMonitor>());
    if (const int delay = config.value(QStringLiteral("listenDelayMs")).toInt(); delay > 0)
        QThread::msleep(delay);
    State().server = std::make_shared<TKlMonServer>();
    if (!State().server->Start()) {
        std::fprintf(stderr, "klmon double: the local server does not listen\n");
        return 1;
    }
    platform::NamedEvent::createOrOpen(QStringLiteral("KL6_Sync_Event")).set();

    QTimer commands;
    QObject::connect(&commands, &QTimer::timeout, &PollCommands);
    commands.start(50);
    const int status = app.exec();
    if (const auto server = std::move(State().server))
        server->Stop();
    return status;
}
