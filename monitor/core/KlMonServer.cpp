/*
 * Runs the process's one local monitor server and answers three request codes on its connections.
 * StartLocalServer creates the shared instance or extends the one there is, LocalServer hands out
 * a reference to it, and StopLocalServer takes it out of its slot and shuts it down.
 * CreateConnection supplies the connection objects, whose Dispatch handles its own codes and
 * leaves the others to the base class. NotifyClientsAndStop publishes the closing event before it
 * deactivates the server.
 */
#include "monitor/core/KlMonServer.h"

#include "foundation/Diagnostics.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/MessageLog.h"
#include "foundation/Packet.h"
#include "foundation/ServerPort.h"
#include "monitor/server/ServerEvents.h"
#include "monitor/core/SrvPgrQuery.h"
#include "monitor/core/SrvTrendDB.h"
#include "platform/Process.h"
#include "platform/Ticks.h"

#include <malloc.h>

#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace {

// A static inside a function is built on first use, so callers don't depend on the order in which
// globals are initialized.
std::mutex& localServerLock()
{
    static std::mutex lock;
    return lock;
}

// Read and replaced only while localServerLock is held.
std::shared_ptr<TKlMonServer>& localServer()
{
    static std::shared_ptr<TKlMonServer> server;
    return server;
}

// Saturates instead of wrapping: 5 GiB is reported as 4294967295, where a plain cast would give 1
// GiB.
quint32 clamp32(size_t value) { return quint32(qMin<size_t>(value, std::numeric_limits<quint32>::max())); }

// The allocator's figures in the ten fields the heap status names.
void writeHeapStatus(TPacket& reply)
{
    const struct mallinfo2 info = ::mallinfo2();
    // arena leaves out blocks that were mapped on their own; hblkhd holds those, so it is added
    // here and to the allocated figure.
    const size_t committed = info.arena + info.hblkhd;
    // The order is the reply's layout. Big free blocks are the free total less the small ones, 100
    // and 30 giving 70; the qMin keeps the unsigned difference from wrapping below zero.
    const quint32 fields[10] = {
        clamp32(committed),                    // total address space
        0,                                     // uncommitted
        clamp32(committed),                    // committed
        clamp32(info.uordblks + info.hblkhd),  // allocated
        clamp32(info.fordblks),                // free
        clamp32(info.fsmblks),                 // free in small blocks
        clamp32(info.fordblks - qMin(info.fordblks, info.fsmblks)), // free in big blocks
        clamp32(info.keepcost),                // never used (releasable top)
        0,                                     // overhead
        0,                                     // error code
    };
    for (quint32 field : fields)
        reply.WriteCardinal(field);
}

// The console's process, if one runs.
bool consoleRuns(qint64 pid)
{
    const auto stat = platform::process::readStat(pid);
    // A zombie still has a stat entry until its parent collects it; counting it as running would
    // use up the whole wait in StopLocalServer.
    return stat && stat->state != 'Z' && stat->state != 'X';
}

} // namespace

QString TKlMonConnection::ClientName() const
{
    std::lock_guard guard(lock_);
    return clientName_;
}

qint32 TKlMonConnection::ClientNumber() const
{
    std::lock_guard guard(lock_);
    return clientNumber_;
}

qint32 TKlMonConnection::ClientSecondNumber() const
{
    std::lock_guard guard(lock_);
    return clientSecondNumber_;
}

qint32 TKlMonConnection::Dispatch(quint16 code, TPacket& request, TPacket* reply)
{
    // Key agreement is caught here too, so the base class never sees it and the peer gets the
    // statistics instead.
    if (code != 1 && code != 16 && code != RequestCodes::KeyAgreement)
        return TCustomConnection::Dispatch(code, request, reply);
    try {
        switch (code) {
        case 1: {
            // The values are read before the lock is taken and stored together, so a request that
            // throws halfway leaves the former identity whole.
            const QString name = request.ReadString();
            const qint32 number = request.ReadInteger();
            const qint32 second = request.Eof() ? 0 : request.ReadInteger();
            std::lock_guard guard(lock_);
            clientName_ = name;
            clientNumber_ = number;
            clientSecondNumber_ = second;
            return ResultCodes::Ok;
        }
        case 16:
            // Without a reply packet the request still succeeds; there is just nothing to write.
            if (reply)
                writeHeapStatus(*reply);
            return ResultCodes::Ok;
        default: // the statistics
            if (reply) {
                reply->WriteInteger(Server().ConnectionCount());
                reply->WriteInteger(Server().ObjectRegister().ObjectCount());
                reply->WriteInteger(0);
                reply->WriteInteger(FramePartSize);
                reply->WriteInteger(2);
            }
            return ResultCodes::Ok;
        }
    } catch (const std::exception& e) {
        LogMessage(tmsWarning, KlMonServerLogSource, ExceptionMessage(e));
        return ResultCodes::Failed;
    }
}

TKlMonServer::TKlMonServer() = default;

void TKlMonServer::NotifyClientsAndStop()
{
    // The exchange lets exactly one caller publish, even when several arrive at once; the later
    // ones only deactivate.
    if (notified_.exchange(true)) {
        Deactivate();
        return;
    }
    DebugOutput(QStringLiteral("Publishing..."));
    TPacket data;
    data.WriteInteger(0);
    PublishEvent(MonitorClosingEventId, -1, &data);
    Deactivate();
}

void TKlMonServer::OnSocketError(int error)
{
    // The number is hexadecimal: error 98 is logged as $62.
    LogMessage(tmsWarning, KlMonServerLogSource,
               QStringLiteral("$%1: %2").arg(QString::number(error, 16), QString::fromLocal8Bit(std::strerror(error))));
}

std::shared_ptr<TCustomConnection> TKlMonServer::CreateConnection(qint32 number, const QString& peerAddress,
                                                                  TTransportChannel& channel)
{
    return std::make_shared<TKlMonConnection>(*this, number, peerAddress, channel);
}

std::shared_ptr<TKlMonServer> LocalServer()
{
    std::lock_guard guard(localServerLock());
    return localServer();
}

bool StartLocalServer(const std::function<void(TSrvObjectRegister&)>& addClasses)
{
    // Held through the whole start, so two callers can't each create a server. addClasses runs
    // under this lock too and must not call LocalServer or the start and stop functions, which
    // would lock it again.
    std::lock_guard guard(localServerLock());
    if (localServer()) {
        if (addClasses)
            addClasses(localServer()->ObjectRegister());
        return localServer()->Listening();
    }
    RegisterTrendDBClass();
    RegisterTrendQueryClass();
    try {
        auto server = std::make_shared<TKlMonServer>();
        server->SetAddress(QString::fromLatin1(LocalHostText));
        server->SetPort(QString::number(ReadServerPort(KlMonServerPortKey, KlMonDefaultPort)));
        server->SetHello(QByteArray(KlShellHello));
        // Classes are added before listening begins, so the first client already finds them.
        if (addClasses)
            addClasses(server->ObjectRegister());
        if (!server->Listen()) {
            // The stored port is busy: take any free one and store it.
            server->SetPort(QString());
            server->Listen();
        }
        // The port in use is written back, so others can find the server after a fallback; a port
        // still empty after both tries counts as failure.
        if (!server->GetPort().isEmpty())
            WriteServerPort(KlMonServerPortKey, server->GetPort().toInt());
        else
            LogMessage(tmsError, KlMonServerLogSource, QStringLiteral("Initialization failed."));
        // The server is kept even when it does not listen; later calls then add their classes to
        // it and return false.
        localServer() = server;
        return server->Listening();
    } catch (const std::exception& e) {
        LogMessage(tmsError, KlMonServerLogSource, ExceptionMessage(e));
        return false;
    }
}

void StopLocalServer()
{
    std::shared_ptr<TKlMonServer> server;
    {
        std::lock_guard guard(localServerLock());
        // Emptying the slot first makes LocalServer return null at once and a second stop do
        // nothing. The wait and the shutdown run without the lock, so other callers aren't held
        // up.
        server = std::move(localServer());
    }
    if (!server)
        return;
    try {
        // A console that is closing on the monitor's event gets a moment to
        // end before its connection goes.
        const qint64 console = platform::process::findProcessByName(QStringLiteral("kltools.exe"));
        if (console > 0) {
            const platform::ticks::Tick start = platform::ticks::now();
            // Ends as soon as the console is gone, or after two seconds if it stays.
            while (consoleRuns(console) && !platform::ticks::hasElapsed(start, 2000)) {
                // The main thread runs its pending work while it waits; if it slept, calls handed
                // to it by other threads would stand still.
                if (IsMainThread())
                    MainThreadDispatcher::RunPending(20);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        server->Shutdown();
    } catch (const std::exception& e) {
        LogMessage(tmsWarning, KlMonServerLogSource, ExceptionMessage(e));
    }
}
