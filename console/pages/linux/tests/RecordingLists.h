/*
 * Gives page tests a monitor whose data they control: TServerLists holds what one server has and
 * answers, and TRecordingMonitor offers two of them, with ids 1 and 2. A client's named call
 * travels through the list source into Answer(), which records it and replies from the
 * TServerLists of that id, so a test can change records and replies while the monitor runs. The
 * record of calls is guarded by a lock and handed out as a copy. The sources are registered by
 * name outside the object, so monitors using the same names must follow one another.
 */
#pragma once
// The monitor's end for the page tests: the real local server on
// 127.0.0.1 with the real remote data lists (filters evaluated by the
// monitor's own evaluator), serving "Process.<id>" and "OpenedFiles.<id>"
// of two servers from records the test puts in, with the monitor's real
// column tables. Every named call a list receives is recorded; "Kill" and
// "GetProcessInfo" answer what the test sets.
#include "foundation/Packet.h"
#include "foundation/PacketVars.h"
#include "foundation/ProtocolFrames.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlMonitor.h"
#include "monitor/server/CustomServer.h"
#include "monitor/datalists/DataListServer.h"
#include "monitor/datalists/LinuxDataProviders.h"
#include "monitor/datalists/ObjDataListSource.h"
#include "monitor/datalists/OESOpenedFileData.h"
#include "monitor/datalists/OESProcessData.h"
#include "monitor/datalists/RemoteDataListServer.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <ostream>
#include <memory>
#include <mutex>

// Stands outside the namespace because GoogleTest finds it by the argument's type, and QString is
// a global type; it lets a failed comparison print the text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace linuxtest {

// One server's two lists as the monitor holds them.
struct TServerLists {
    // Shared with the list source built in Register(), so records added after the monitor has
    // started are served.
    std::shared_ptr<TListStorage> processes = std::make_shared<TListStorage>();
    std::shared_ptr<TListStorage> files = std::make_shared<TListStorage>();
    QString user = QStringLiteral("alice");
    QString killAnswer;          // "" kills
    qint32 killResult = 0;       // non-zero: the call itself fails
    QStringList processInfo;     // four texts; empty answers "not read"

    void AddProcess(qint32 pid, const QString& executable, const QString& owner, qint32 residentKb = 1536,
                    double cpuDays = 0)
    {
        auto* p = new TOESProcessData(pid);
        p->SetExecutable(executable);
        p->SetUser(owner);
        p->SetGroup(owner);
        p->SetResidentMemSize(residentKb);
        // 1536 resident gives 6144 virtual, so the two columns differ.
        p->SetVirtualMemSize(residentKb * 4);
        p->SetCPUTime(cpuDays);
        p->SetState(QStringLiteral("Sleeping"));
        processes->Add(p);
    }
    void AddFile(quint32 id, qint32 pid, const QString& process, const QString& owner, const QString& name,
                 const QString& type, qint32 descriptor, qint32 size = 100, qint32 state = 0, qint32 protocol = 0)
    {
        auto* f = new TOESOpenedFileData;
        f->SetFileID(id);
        f->SetProcessID(pid);
        f->SetProcessName(process);
        f->SetUser(owner);
        f->SetFileName(name);
        f->SetFileType(type);
        f->SetFileDescriptor(descriptor);
        f->SetFileSize(size);
        f->SetConnectionState(state);
        f->SetProtocol(protocol);
        files->Add(f);
    }
};

class TRecordingMonitor {
public:
    TRecordingMonitor()
    {
        RegisterRemoteDataListClass();
        server_ = std::make_shared<TCustomServer>();
        server_->SetAddress(QStringLiteral("127.0.0.1"));
        // No port is named here; NewClient() asks the server for the one it listens on.
        server_->SetPort(QString());
        server_->SetHello(QByteArray(KlShellHello));
        EXPECT_TRUE(server_->Listen());
        // A std::map keeps its elements in place, so references from Lists() stay good when
        // another id is added.
        for (qint32 id : {1, 2}) {
            Register(QStringLiteral("Process.%1").arg(id), lists_[id].processes, ProcessColumns(),
                     QStringLiteral("ProcessID"), id);
            Register(QStringLiteral("OpenedFiles.%1").arg(id), lists_[id].files, OpenedFileColumns(),
                     QStringLiteral("FileID"), id);
        }
    }
    ~TRecordingMonitor()
    {
        // The sources' callbacks hold this object's address, so they are withdrawn before its
        // members go.
        for (const QString& name : names_)
            DataListServer()->UnregisterSource(name);
        server_->Shutdown();
    }

    TServerLists& Lists(qint32 id) { return lists_[id]; }
    // A client of the console's kind; host "127.0.0.1" unless given.
    std::shared_ptr<IRemoteClientEx> NewClient(const QString& host = QStringLiteral("127.0.0.1"))
    {
        auto client = std::make_shared<TCustomRemoteClient>(host, false, 0, QByteArray(KlShellHello),
                                                            server_->GetPort());
        EXPECT_TRUE(client->Connect());
        return client;
    }
    static std::shared_ptr<IKlMonitor> Monitor(const std::shared_ptr<IRemoteClient>& client, qint32 id)
    {
        return std::make_shared<TRemoteKlMonitor>(client, id, nullptr);
    }
    // "<list>: <call> <args>" for every named call so far.
    QStringList Calls()
    {
        std::lock_guard hold(lock_);
        return calls_;
    }
    void ClearCalls()
    {
        std::lock_guard hold(lock_);
        calls_.clear();
    }

private:
    void Register(const QString& name, const std::shared_ptr<TListStorage>& storage,
                  const std::vector<TLinuxListColumn>& table, const QString& key, qint32 id)
    {
        std::vector<TObjColumn> columns;
        for (const TLinuxListColumn& c : table)
            columns.push_back({c.Name, c.TypeCode, c.Value, nullptr});
        auto adapter = std::make_shared<TObjColumnAdapter>(std::move(columns), key);
        // The callback takes name and id by value, as both must outlive this call; the captured
        // object is good until the destructor unregisters the source.
        auto source = TObjDataListSource::Create(
            storage, true,
            [this, name, id](TObjDataListSource&, const QString& call, TPacket& reply, const PacketVarsPtr& vars) {
                return Answer(name, id, call, reply, vars);
            },
            adapter);
        DataListServer()->RegisterSource(name, source, false);
        names_ << name;
    }

    qint32 Answer(const QString& list, qint32 id, const QString& call, TPacket& reply, const PacketVarsPtr& vars)
    {
        QStringList args;
        for (int i = 0; vars && i < vars->Count(); ++i)
            args << vars->GetName(i) + QLatin1Char('=') + vars->GetValueAt(i).ToString();
        {
            std::lock_guard hold(lock_);
            // Gives, say, "Process.1: Kill ID=11 RootPasswd=s3cret"; without arguments trimmed()
            // removes the blank at the end. The parts go into one arg() call, so a "%1" inside an
            // argument isn't replaced.
            calls_ << QStringLiteral("%1: %2 %3").arg(list, call, args.join(QLatin1Char(' '))).trimmed();
        }
        TServerLists& lists = lists_[id];
        if (call == QLatin1String("GetUserName")) {
            reply.WriteString(lists.user);
            return 0;
        }
        if (call == QLatin1String("Refresh"))
            return 0;
        if (call == QLatin1String("Kill")) {
            // A failing call returns before anything is written to the reply, unlike a refusal,
            // which is a successful call with a text.
            if (lists.killResult != 0)
                return lists.killResult;
            reply.WriteString(lists.killAnswer);
            return 0;
        }
        if (call == QLatin1String("GetProcessInfo")) {
            // The first byte says whether the texts were read. Four strings follow in either case,
            // as value() gives an empty one past the end of the list.
            reply.WriteByte(lists.processInfo.size() == 4 ? 1 : 0);
            for (int i = 0; i < 4; ++i)
                reply.WriteString(lists.processInfo.value(i));
            return 0;
        }
        return -1;
    }

    std::shared_ptr<TCustomServer> server_;
    std::map<qint32, TServerLists> lists_;
    QStringList names_;
    std::mutex lock_;
    QStringList calls_;
};

} // namespace linuxtest
