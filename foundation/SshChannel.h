#pragma once
// One SSH connection carrying one session channel: a pseudo-terminal that
// runs one command line. It connects its own TCP socket (so that another
// thread can break the connection at any moment), checks the server's host
// key against OpenSSH known_hosts files, logs in by public key, password or
// keyboard-interactive, and then reads and writes the channel.
//
// Only SSH protocol version 2 exists here (libssh speaks nothing older).
//
// Host keys: a key listed for the host is accepted; a key that differs
// from the listed one (also one of another type) is refused; a host that is
// not listed is put to the host-key handler, which may accept the key once,
// accept and save it, or refuse it. Without a handler an unlisted host is
// refused.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

enum class THostKeyDecision { Refuse, AcceptOnce, AcceptAndSave };

struct THostKeyInfo {
    QString Host;
    int Port = 22;
    QString KeyType;     // "ssh-ed25519"
    QString Fingerprint; // "SHA256:..." as OpenSSH shows it
};

// Runs on the thread that connects; an interface asks the user through
// ExSynchronize.
using THostKeyHandler = std::function<THostKeyDecision(const THostKeyInfo& key)>;

struct TSshLogin {
    QString Host;
    int Port = 22;
    QString UserName;
    QString Password;
    // A private key to log in with; empty: the user's agent and default keys.
    QString PrivateKeyFile;
    // Empty: ~/.ssh/known_hosts and /etc/ssh/ssh_known_hosts.
    QString KnownHostsFile;
    QString GlobalKnownHostsFile;
    THostKeyHandler OnHostKey;
    QByteArray Terminal = "vt100";
    int Columns = 256;
    int Rows = 200;
    QByteArray Command;
    int TimeoutMs = 60000;
};

// Why Open failed: the wrapper's state number and status text. State 6
// means the connection was interrupted (no text).
struct TSshFailure {
    int State = 0;
    QString Text;
};

class TSshChannel {
public:
    enum class ReadResult { Data, Idle, Closed };

    TSshChannel();
    TSshChannel(const TSshChannel&) = delete;
    TSshChannel& operator=(const TSshChannel&) = delete;
    ~TSshChannel();

    bool Open(const TSshLogin& login, TSshFailure& failure);
    // Thread-safe.
    bool IsOpen() const { return open_.load(); }
    bool Write(QByteArrayView data);
    // Waits up to waitMs for data and appends what came (both streams).
    ReadResult Read(int waitMs, QByteArray& into);
    void Close();

    // Thread-safe: breaks the connection under a call running on another
    // thread, which then fails at once; Open fails until ClearInterrupt.
    void Interrupt();
    void ClearInterrupt() { interrupted_.store(false); }
    bool Interrupted() const { return interrupted_.load(); }

private:
    struct Session;
    bool ConnectSocket(const TSshLogin& login, int timeoutMs, TSshFailure& failure);
    bool CheckHostKey(const TSshLogin& login, TSshFailure& failure);
    bool Authenticate(const TSshLogin& login, TSshFailure& failure);
    bool StartCommand(const TSshLogin& login, TSshFailure& failure);
    bool Fail(TSshFailure& failure, int state, const QString& text);

    Session* session_ = nullptr;
    std::atomic<bool> open_{false};
    std::atomic<bool> interrupted_{false};
    // Guards fd_ between Interrupt and the close of the socket.
    std::mutex fdMutex_;
    int fd_ = -1;
};
