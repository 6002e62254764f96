#include "monitor/server/TransportServer.h"

#include "foundation/Diagnostics.h"
#include "foundation/ExThread.h"
#include "foundation/MainThreadDispatcher.h"
#include "platform/PeerCredentials.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

namespace {

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads exactly the greeting's length within the time-out (the socket's
// receive time-out is a short step) and compares.
bool receiveGreeting(TSocketStream& stream, const QByteArray& greeting, int timeoutMs)
{
    QByteArray received(greeting.size(), Qt::Uninitialized);
    const qint64 started = nowMs();
    qint64 got = 0;
    while (got < received.size()) {
        const qint64 n = stream.ReceiveSome(received.data() + got, received.size() - got);
        if (n == TSocketStream::NothingYet && nowMs() - started < timeoutMs)
            continue;
        if (n <= 0)
            return false;
        got += n;
    }
    return received == greeting;
}

} // namespace

// Shared with the threads, so that a thread that outlives the server object
// (a hung handler that was given up) still finds what it uses.
struct TIPTransportServer::State {
    mutable std::mutex lock;
    ClientHandler handler;
    ErrorHandler onError;
    int maxConnections = DefaultMaxConnections;
    QByteArray greeting;
    int maxGreeting = DefaultMaxGreeting;
    int greetingTimeout = DefaultGreetingTimeout;
    std::optional<uid_t> admittedUid = ::geteuid();
    std::vector<std::shared_ptr<TExThread>> threads;
    std::set<int> sockets;
    // Sockets still to greet, the longest-waiting first.
    std::deque<int> greetingSockets;
    int served = 0;
    // The thread cache: accepted sockets for the threads that wait, and how
    // many wait. A thread that served a connection waits for the next one
    // (a while, and only so many of them), so that a connection does not
    // wait for a thread to start.
    std::deque<int> pending;
    int idle = 0;
    bool stopping = false;
    std::condition_variable work;
    int listenSocket = -1;
    std::shared_ptr<TExThread> acceptThread;

    void ReportError(int error) const
    {
        ErrorHandler handler;
        {
            std::lock_guard guard(lock);
            handler = onError;
        }
        if (handler)
            handler(error);
    }

    void Serve(int socket, const std::shared_ptr<State>& self);
    // One connection on the calling thread: the greeting, the handler, the
    // socket closed.
    void ServeSocket(int socket, TExThread& me);
    void AcceptLoop(TExThread& thread, const std::shared_ptr<State>& self);
};

void TIPTransportServer::State::ServeSocket(int socket, TExThread& me)
{
    ClientHandler clientHandler;
    QByteArray expected;
    int timeout;
    {
        std::lock_guard guard(lock);
        clientHandler = handler;
        expected = greeting;
        timeout = greetingTimeout;
    }
    try {
        // Reads wait in steps, so that the connection's loop can look at its
        // flags between requests.
        TTIpTransportChannel channel(socket, TTIpTransportChannel::WrappedPollWait);
        const bool greeted = expected.isEmpty() || receiveGreeting(channel.SocketStream(), expected, timeout);
        bool admitted = false;
        int servedNow;
        {
            std::lock_guard guard(lock);
            std::erase(greetingSockets, socket);
            servedNow = served;
            if (greeted && servedNow < maxConnections) {
                ++served;
                admitted = true;
            }
        }
        if (greeted && !admitted)
            DebugOutput(QStringLiteral("Refused a peer: %1 connections already").arg(servedNow));
        if (admitted) {
            struct Leave {
                State& state;
                ~Leave()
                {
                    std::lock_guard guard(state.lock);
                    --state.served;
                }
            } leave{*this};
            if (clientHandler)
                clientHandler(channel);
            me.SetName(QStringLiteral("Conn"));
        }
    } catch (...) {
        // the handler reports its own failures; the socket closes anyway
    }
    {
        std::lock_guard guard(lock);
        std::erase(greetingSockets, socket);
        sockets.erase(socket);
        ::close(socket);
    }
}

void TIPTransportServer::State::Serve(int socket, const std::shared_ptr<State>& self)
{
    {
        std::lock_guard guard(lock);
        sockets.insert(socket);
        if (!greeting.isEmpty())
            greetingSockets.push_back(socket);
        // A cached thread that waits takes it: one wake-up, no thread to
        // start.
        if (size_t(idle) > pending.size()) {
            pending.push_back(socket);
            work.notify_one();
            return;
        }
    }
    auto thread = TExThread::Create<TExThread>(true, QStringLiteral("Conn"));
    thread->SetRunMethod([self, socket](TExThread& me) {
        int next = socket;
        for (;;) {
            self->ServeSocket(next, me);
            std::unique_lock guard(self->lock);
            if (self->pending.empty()) {
                if (self->stopping || self->idle >= ThreadCacheSize)
                    break;
                ++self->idle;
                self->work.wait_for(guard, std::chrono::milliseconds(CachedThreadLife),
                                    [&] { return self->stopping || !self->pending.empty(); });
                --self->idle;
                if (self->pending.empty())
                    break;
            }
            next = self->pending.front();
            self->pending.pop_front();
        }
        std::shared_ptr<TExThread> last;
        {
            std::lock_guard guard(self->lock);
            auto found = std::find_if(self->threads.begin(), self->threads.end(),
                                      [&](const auto& t) { return t.get() == &me; });
            if (found != self->threads.end()) {
                last = std::move(*found);
                self->threads.erase(found);
            }
        }
        MainThreadDispatcher::Wake();
        // last goes here, on this very thread: the thread object deletes
        // itself once this body has returned.
    });
    {
        std::lock_guard guard(lock);
        threads.push_back(thread);
    }
    thread->Resume();
}

void TIPTransportServer::State::AcceptLoop(TExThread& thread, const std::shared_ptr<State>& self)
{
    int listening;
    {
        std::lock_guard guard(lock);
        listening = listenSocket;
    }
    while (!thread.Terminated()) {
        // Blocks until a peer comes; Deactivate shuts the listening socket
        // down, which ends the wait. Accepted sockets inherit TCP_NODELAY
        // from it.
        const int socket = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (thread.Terminated()) {
            if (socket >= 0)
                ::close(socket);
            break;
        }
        if (socket < 0) {
            if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
                ReportError(errno);
                ::usleep(10 * 1000); // out of descriptors: do not spin
            }
            continue;
        }

        std::optional<uid_t> admitted;
        size_t limit;
        size_t running;
        {
            std::lock_guard guard(lock);
            admitted = admittedUid;
            // Served ones, greeting ones, and as many again that were told
            // to go and are still ending.
            limit = size_t(maxConnections) + 2 * size_t(maxGreeting);
            running = sockets.size();
        }
        if (admitted) {
            const std::optional<uid_t> owner = platform::LoopbackPeerUid(socket);
            if (owner != admitted) {
                DebugOutput(owner ? QStringLiteral("Refused a peer of another user (uid %1)").arg(*owner)
                                  : QStringLiteral("Refused a peer whose user is unknown"));
                ::close(socket);
                continue;
            }
        }
        if (running >= limit) {
            DebugOutput(QStringLiteral("Refused a peer: %1 connections already").arg(running));
            ::close(socket);
            continue;
        }
        {
            // The longest-waiting greeting connection makes room: its read
            // returns at once and its thread ends.
            std::lock_guard guard(lock);
            if (!greeting.isEmpty() && greetingSockets.size() >= size_t(maxGreeting)) {
                ::shutdown(greetingSockets.front(), SHUT_RDWR);
                greetingSockets.pop_front();
            }
        }
        Serve(socket, self);
    }
}

TIPTransportServer::TIPTransportServer() : state_(std::make_shared<State>()) {}

TIPTransportServer::~TIPTransportServer()
{
    Deactivate();
    ShutdownConnections();
}

void TIPTransportServer::SetClientHandler(ClientHandler handler)
{
    std::lock_guard guard(state_->lock);
    state_->handler = std::move(handler);
}

void TIPTransportServer::SetErrorHandler(ErrorHandler handler)
{
    std::lock_guard guard(state_->lock);
    state_->onError = std::move(handler);
}

void TIPTransportServer::SetMaxConnections(int count)
{
    std::lock_guard guard(state_->lock);
    state_->maxConnections = qMax(1, count);
}

void TIPTransportServer::SetGreeting(const QByteArray& greeting)
{
    std::lock_guard guard(state_->lock);
    state_->greeting = greeting;
}

void TIPTransportServer::SetGreetingLimits(int count, int timeoutMs)
{
    std::lock_guard guard(state_->lock);
    state_->maxGreeting = qMax(1, count);
    state_->greetingTimeout = qMax(0, timeoutMs);
}

int TIPTransportServer::GreetingConnections() const
{
    std::lock_guard guard(state_->lock);
    return int(state_->greetingSockets.size());
}

void TIPTransportServer::SetAdmittedUid(std::optional<uid_t> uid)
{
    std::lock_guard guard(state_->lock);
    state_->admittedUid = uid;
}

bool TIPTransportServer::Active() const
{
    std::lock_guard guard(state_->lock);
    return state_->listenSocket >= 0;
}

bool TIPTransportServer::Listen()
{
    if (Active())
        return true;
    actualPort_.clear();
    quint32 address = 0;
    quint16 port = 0;
    if (!ResolveIpv4Host(address_, &address) || !ResolveTcpPort(port_.isEmpty() ? QStringLiteral("0") : port_, &port)) {
        state_->ReportError(EADDRNOTAVAIL);
        return false;
    }
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        state_->ReportError(errno);
        return false;
    }
    const int one = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Frames are small and answered at once: never hold them back.
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = address;
    bound.sin_port = htons(port);
    socklen_t length = sizeof bound;
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0 || ::listen(socket, SOMAXCONN) != 0
        || ::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        const int error = errno;
        ::close(socket);
        state_->ReportError(error);
        return false;
    }
    actualPort_ = QString::number(ntohs(bound.sin_port));

    const std::shared_ptr<State> state = state_;
    {
        std::lock_guard guard(state->lock);
        state->stopping = false;
    }
    auto thread = TExThread::Create<TExThread>(true, QStringLiteral("Server Listener"));
    thread->SetRunMethod([state](TExThread& me) { state->AcceptLoop(me, state); });
    {
        std::lock_guard guard(state->lock);
        state->listenSocket = socket;
        state->acceptThread = thread;
    }
    thread->Resume();
    return true;
}

void TIPTransportServer::Deactivate()
{
    std::shared_ptr<TExThread> thread;
    int socket;
    {
        std::lock_guard guard(state_->lock);
        thread = std::move(state_->acceptThread);
        socket = state_->listenSocket;
    }
    if (thread) {
        thread->Terminate();
        // Wakes the accept loop's wait at once.
        if (socket >= 0)
            ::shutdown(socket, SHUT_RDWR);
        thread->TerminateAndWait();
    }
    {
        // Cached threads end; those serving end with their connections.
        std::lock_guard guard(state_->lock);
        state_->listenSocket = -1;
        state_->stopping = true;
        state_->work.notify_all();
    }
    if (socket >= 0)
        ::close(socket);
    actualPort_.clear();
}

int TIPTransportServer::ConnectionThreads() const
{
    std::lock_guard guard(state_->lock);
    return int(state_->threads.size());
}

void TIPTransportServer::ShutdownConnections()
{
    std::lock_guard guard(state_->lock);
    for (int socket : state_->sockets)
        ::shutdown(socket, SHUT_RDWR);
}

bool TIPTransportServer::WaitForConnections(int timeoutMs)
{
    const bool ended = WaitForCondition([this] { return ConnectionThreads() == 0; }, timeoutMs);
    if (ended)
        return true;
    std::vector<std::shared_ptr<TExThread>> hung;
    {
        std::lock_guard guard(state_->lock);
        hung.swap(state_->threads);
    }
    for (const auto& thread : hung) {
        DebugOutput(QStringLiteral("Giving up a connection thread that does not end: ") + thread->Name());
        thread->Abandon();
    }
    return false;
}
