/*
 * Runs one command in a terminal on a remote host through libssh and carries its bytes both ways.
 * Open passes through fixed stages: TCP connect, libssh set-up on that socket, host key check,
 * login, command start. A stage that fails ends in Fail, which fills the failure record and closes
 * everything. Afterwards Write and Read move data until one of them finds the channel gone and
 * clears open_. Interrupt can come from another thread, as it touches only an atomic flag and fd_,
 * which fdMutex_ guards; session_ has no lock, so the other methods belong on one thread.
 */
#include "foundation/SshChannel.h"

#include "platform/Paths.h"

#include <QFile>

#include <QElapsedTimer>

#include <libssh/libssh.h>

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Close releases whatever is set here, so each handle is stored as soon as it exists and a failure
// at any stage can simply call Close.
struct TSshChannel::Session {
    ssh_session ssh = nullptr;
    ssh_channel channel = nullptr;
    // The socket until libssh takes it over (it closes it with the session).
    int ownFd = -1;
};

namespace {

// "[host]:port" as known_hosts names a host on a port other than 22.
QString hostLabel(const QString& host, int port)
{
    return port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(port);
}

QString socketErrorText(int error)
{
    switch (error) {
    case ECONNABORTED:
        return QStringLiteral("Software caused connection abort.");
    case ECONNRESET:
        return QStringLiteral("Connection reset by peer.");
    case ETIMEDOUT:
        return QStringLiteral("Connection timed out.");
    case ECONNREFUSED:
        return QStringLiteral("Connection refused.");
    default:
        return QStringLiteral("Socket error: %1.").arg(error);
    }
}

// Never negative, because poll takes a negative time as "wait for ever". With a limit of 5000 ms
// and 6200 ms gone the result is 0.
int remainingMs(const QElapsedTimer& timer, int timeoutMs) { return int(qMax<qint64>(0, timeoutMs - timer.elapsed())); }

} // namespace

TSshChannel::TSshChannel() = default;

TSshChannel::~TSshChannel() { Close(); }

// An interrupt wins over the given reason, because shutting the socket down makes library calls
// fail with errors that hide the cause. Callers must build text from the libssh session before the
// call, since Close frees that session. The result is always false, so a stage can return it
// directly.
bool TSshChannel::Fail(TSshFailure& failure, int state, const QString& text)
{
    if (interrupted_.load()) {
        failure.State = 6;
        failure.Text.clear();
    } else {
        failure.State = state;
        failure.Text = text;
    }
    Close();
    return false;
}

bool TSshChannel::Open(const TSshLogin& login, TSshFailure& failure)
{
    Close();
    failure = {};
    // Open does not reset the flag, so an Interrupt that came before the call still stops it.
    if (interrupted_.load())
        return Fail(failure, 6, {});
    QElapsedTimer timer;
    timer.start();
    session_ = new Session;
    if (!ConnectSocket(login, login.TimeoutMs, failure))
        return false;

    ssh_session ssh = ssh_new();
    if (!ssh)
        return Fail(failure, 4, QStringLiteral("SSH Client error. Error code: %1").arg(SSH_FATAL));
    session_->ssh = ssh;
    const QByteArray host = login.Host.toUtf8();
    const QByteArray user = login.UserName.toUtf8();
    const unsigned int port = unsigned(login.Port);
    const int fd = session_->ownFd;
    const bool no = false;
    // libssh gets what the TCP connect left of the time, in whole seconds and at least 1: with
    // 15000 ms allowed and 3200 ms used, 11800 / 1000 gives 11.
    long timeoutSeconds = qMax(1, remainingMs(timer, login.TimeoutMs) / 1000);
    // The TCP connection already exists, so host and port mainly serve to find the known hosts
    // entry. With PROCESS_CONFIG off, ssh configuration files cannot alter the settings. Values
    // pass through untyped pointers, so each variable must have the type its option expects, such
    // as long for the time-out.
    bool optionsSet = ssh_options_set(ssh, SSH_OPTIONS_HOST, host.constData()) == SSH_OK
        && ssh_options_set(ssh, SSH_OPTIONS_PORT, &port) == SSH_OK
        && ssh_options_set(ssh, SSH_OPTIONS_PROCESS_CONFIG, &no) == SSH_OK
        && ssh_options_set(ssh, SSH_OPTIONS_TIMEOUT, &timeoutSeconds) == SSH_OK;
    if (optionsSet && !user.isEmpty())
        optionsSet = ssh_options_set(ssh, SSH_OPTIONS_USER, user.constData()) == SSH_OK;
    // A private home keeps its own known hosts and keys, as it keeps
    // everything else.
    const QByteArray sshFolder = QFile::encodeName(platform::paths::sshFolder());
    if (optionsSet && !sshFolder.isEmpty())
        optionsSet = ssh_options_set(ssh, SSH_OPTIONS_SSH_DIR, sshFolder.constData()) == SSH_OK;
    if (optionsSet && !login.KnownHostsFile.isEmpty())
        optionsSet
            = ssh_options_set(ssh, SSH_OPTIONS_KNOWNHOSTS, login.KnownHostsFile.toLocal8Bit().constData()) == SSH_OK;
    if (optionsSet && !login.GlobalKnownHostsFile.isEmpty())
        optionsSet
            = ssh_options_set(ssh, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, login.GlobalKnownHostsFile.toLocal8Bit().constData())
            == SSH_OK;
    if (!optionsSet)
        return Fail(failure, 4, QStringLiteral("SSH Client error. Error code: %1").arg(ssh_get_error_code(ssh)));
    // From here on libssh owns the socket and closes it with the session.
    if (ssh_options_set(ssh, SSH_OPTIONS_FD, &fd) != SSH_OK)
        return Fail(failure, 4, QStringLiteral("SSH Client error. Error code: %1").arg(ssh_get_error_code(ssh)));
    // Cleared only after the hand-over worked; left set, it would make Close close the descriptor
    // a second time. fd_ keeps the number so that Interrupt still reaches the socket.
    session_->ownFd = -1;

    if (ssh_connect(ssh) != SSH_OK)
        return Fail(failure, 4, QStringLiteral("SSH Client error. Error code: %1").arg(ssh_get_error_code(ssh)));
    // The order matters: the host key is checked before any password or key is offered to the
    // server.
    if (!CheckHostKey(login, failure) || !Authenticate(login, failure) || !StartCommand(login, failure))
        return false;
    // Set last, so Write and Read refuse to work on a connection that is only half built.
    open_.store(true);
    return true;
}

// Tries the host's addresses in turn until one accepts, all under one shared time limit. The
// sockets are non-blocking, so the waiting happens in poll, in slices of at most 50 ms, between
// which an interrupt or the time limit is noticed.
bool TSshChannel::ConnectSocket(const TSshLogin& login, int timeoutMs, TSshFailure& failure)
{
    if (login.Port < 1 || login.Port > 65535)
        return Fail(failure, 3, QStringLiteral("Invalid port %1.").arg(login.Port));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    const QByteArray host = login.Host.toUtf8();
    const QByteArray port = QByteArray::number(login.Port);
    if (host.isEmpty() || getaddrinfo(host.constData(), port.constData(), &hints, &addresses) != 0)
        return Fail(failure, 3, QStringLiteral("Host %1 not found.").arg(login.Host));

    QElapsedTimer timer;
    timer.start();
    int error = ETIMEDOUT;
    for (addrinfo* address = addresses; address; address = address->ai_next) {
        const int fd
            = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        {
            std::lock_guard lock(fdMutex_);
            fd_ = fd;
        }
        session_->ownFd = fd;
        int rc = ::connect(fd, address->ai_addr, address->ai_addrlen);
        error = rc == 0 ? 0 : errno;
        // EINTR counts as in progress, because a connect broken off by a signal goes on in the
        // background.
        while (error == EINPROGRESS || error == EINTR) {
            if (interrupted_.load())
                break;
            const int left = remainingMs(timer, timeoutMs);
            if (left == 0) {
                error = ETIMEDOUT;
                break;
            }
            pollfd waiting{fd, POLLOUT, 0};
            rc = ::poll(&waiting, 1, qMin(left, 50));
            if (rc > 0) {
                // Ready for writing means finished, not successful. SO_ERROR holds the outcome,
                // and a 0 stored in error ends the loop as connected.
                socklen_t size = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
            } else if (rc < 0 && errno != EINTR) {
                error = errno;
            }
        }
        if (error == 0 && !interrupted_.load())
            break;
        {
            // Withdrawn before the close, since the system may reuse the number at once and a late
            // Interrupt would then shut down a different socket. Close keeps the same order.
            std::lock_guard lock(fdMutex_);
            fd_ = -1;
        }
        ::close(fd);
        session_->ownFd = -1;
        if (interrupted_.load())
            break;
    }
    freeaddrinfo(addresses);
    if (session_->ownFd < 0)
        return Fail(failure, 3, socketErrorText(error));
    // Command lines and prompts are small packets that must not wait for
    // the acknowledgement of the one before.
    const int on = 1;
    ::setsockopt(session_->ownFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

bool TSshChannel::CheckHostKey(const TSshLogin& login, TSshFailure& failure)
{
    ssh_session ssh = session_->ssh;
    THostKeyInfo info;
    info.Host = login.Host;
    info.Port = login.Port;
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(ssh, &key) != SSH_OK)
        return Fail(failure, 4, QStringLiteral("SSH Client error. Error code: %1").arg(ssh_get_error_code(ssh)));
    info.KeyType = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key)));
    unsigned char* hash = nullptr;
    size_t hashLength = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLength) == SSH_OK) {
        char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLength);
        if (text)
            info.Fingerprint = QString::fromLatin1(text);
        ssh_string_free_char(text);
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);

    const QString label = hostLabel(login.Host, login.Port);
    const QString keyText = QStringLiteral("%1 %2").arg(info.KeyType, info.Fingerprint);
    switch (ssh_session_is_known_server(ssh)) {
    case SSH_KNOWN_HOSTS_OK:
        return true;
    // Refused without asking OnHostKey: the stored key differs from the one offered, or is of
    // another type, so a different machine may be answering.
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        return Fail(failure, 3,
            QStringLiteral("The host key of %1 has changed (%2). The connection is refused.").arg(label, keyText));
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND: {
        // Without a callback an unknown key is refused. The callback may take long, so the
        // interrupt flag is read again after it.
        const THostKeyDecision decision = login.OnHostKey ? login.OnHostKey(info) : THostKeyDecision::Refuse;
        if (interrupted_.load())
            return Fail(failure, 6, {});
        if (decision == THostKeyDecision::Refuse)
            return Fail(failure, 3,
                QStringLiteral("The host key of %1 is not known (%2). The connection is refused.").arg(label, keyText));
        // A key that cannot be saved is still accepted for this connection.
        if (decision == THostKeyDecision::AcceptAndSave)
            ssh_session_update_known_hosts(ssh);
        return true;
    }
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        return Fail(failure, 3,
            QStringLiteral("The known host keys could not be read: %1").arg(QString::fromUtf8(ssh_get_error(ssh))));
    }
}

// Goes through public key, password and keyboard-interactive in that order, each only when the
// server lists it. SSH_AUTH_SUCCESS ends the login and SSH_AUTH_ERROR the connection; another
// answer, such as denied or partial, moves on to the next method.
bool TSshChannel::Authenticate(const TSshLogin& login, TSshFailure& failure)
{
    ssh_session ssh = session_->ssh;
    const auto sshError = [&] {
        return Fail(failure, 4, QStringLiteral("SSH Client error. Error code: %1").arg(ssh_get_error_code(ssh)));
    };
    // Needed even when the server refuses it, because its reply carries the list of methods read
    // below.
    int rc = ssh_userauth_none(ssh, nullptr);
    if (rc == SSH_AUTH_SUCCESS)
        return true;
    if (rc == SSH_AUTH_ERROR)
        return sshError();
    const int methods = ssh_userauth_list(ssh, nullptr);
    // Tells the two messages at the end apart: it stays false when, say, the server takes only
    // passwords and none was given.
    bool tried = false;

    if (methods & SSH_AUTH_METHOD_PUBLICKEY) {
        if (login.PrivateKeyFile.isEmpty()) {
            tried = true;
            rc = ssh_userauth_publickey_auto(ssh, nullptr, nullptr);
        } else {
            ssh_key key = nullptr;
            // Remains the result when the key file cannot be loaded, for example because it needs
            // a passphrase, as none is passed. The login then goes on with the password.
            rc = SSH_AUTH_DENIED;
            if (ssh_pki_import_privkey_file(
                    login.PrivateKeyFile.toLocal8Bit().constData(), nullptr, nullptr, nullptr, &key)
                == SSH_OK) {
                tried = true;
                rc = ssh_userauth_publickey(ssh, nullptr, key);
                ssh_key_free(key);
            }
        }
        if (rc == SSH_AUTH_SUCCESS)
            return true;
        if (rc == SSH_AUTH_ERROR)
            return sshError();
    }

    const QByteArray password = login.Password.toUtf8();
    if ((methods & SSH_AUTH_METHOD_PASSWORD) && !password.isEmpty()) {
        tried = true;
        rc = ssh_userauth_password(ssh, nullptr, password.constData());
        if (rc == SSH_AUTH_SUCCESS)
            return true;
        if (rc == SSH_AUTH_ERROR)
            return sshError();
    }

    if ((methods & SSH_AUTH_METHOD_INTERACTIVE) && !password.isEmpty()) {
        tried = true;
        const QByteArray user = login.UserName.toUtf8();
        // Every hidden prompt gets the password, a visible one the user name;
        // a server that keeps asking is given up on.
        for (int round = 0; round < 8; ++round) {
            // The first call starts the exchange; a later one sends the answers set in the round
            // before and fetches the next prompts. A round without prompts sets nothing and just
            // calls again.
            rc = ssh_userauth_kbdint(ssh, nullptr, nullptr);
            if (rc != SSH_AUTH_INFO)
                break;
            const int prompts = ssh_userauth_kbdint_getnprompts(ssh);
            for (int i = 0; i < prompts; ++i) {
                char echo = 0;
                ssh_userauth_kbdint_getprompt(ssh, unsigned(i), &echo);
                const QByteArray& answer = echo ? user : password;
                if (ssh_userauth_kbdint_setanswer(ssh, unsigned(i), answer.constData()) < 0)
                    return sshError();
            }
        }
        if (rc == SSH_AUTH_SUCCESS)
            return true;
        if (rc == SSH_AUTH_ERROR)
            return sshError();
    }

    if (!tried)
        return Fail(failure, 2, QStringLiteral("Unsupported authentication type"));
    return Fail(failure, 2, QStringLiteral("Authentication failed. Check user and password"));
}

bool TSshChannel::StartCommand(const TSshLogin& login, TSshFailure& failure)
{
    ssh_session ssh = session_->ssh;
    ssh_channel channel = ssh_channel_new(ssh);
    if (!channel)
        return Fail(failure, 3, QStringLiteral("SSH Tunnel error. Error code %1").arg(ssh_get_error_code(ssh)));
    // Stored before it is opened, so that Close frees it when one of the requests below fails.
    session_->channel = channel;
    // The terminal has to be requested before exec, which starts the command; requested later it
    // would not apply to it.
    if (ssh_channel_open_session(channel) != SSH_OK
        || ssh_channel_request_pty_size(channel, login.Terminal.constData(), login.Columns, login.Rows) != SSH_OK
        || ssh_channel_request_exec(channel, login.Command.constData()) != SSH_OK)
        return Fail(failure, 3, QStringLiteral("SSH Tunnel error. Error code %1").arg(ssh_get_error_code(ssh)));
    return true;
}

// After a false return part of data may already have gone out. A failed write clears open_, but
// the handles stay until Close.
bool TSshChannel::Write(QByteArrayView data)
{
    if (!open_.load() || !session_ || !session_->channel)
        return false;
    qsizetype done = 0;
    while (done < data.size()) {
        // 70000 bytes go as 32768, 32768 and 4464, or in more pieces when libssh takes fewer than
        // offered.
        const uint32_t piece = uint32_t(qMin<qsizetype>(data.size() - done, 32768));
        const int written = ssh_channel_write(session_->channel, data.data() + done, piece);
        if (written <= 0) {
            open_.store(false);
            return false;
        }
        done += written;
    }
    return true;
}

// Waits up to waitMs for standard output, then empties both streams without waiting. New bytes go
// behind what into already holds, standard output before error output, so the order in which the
// remote side mixed the two is not kept.
TSshChannel::ReadResult TSshChannel::Read(int waitMs, QByteArray& into)
{
    if (!open_.load() || !session_ || !session_->channel)
        return ReadResult::Closed;
    ssh_channel channel = session_->channel;
    const int polled = ssh_channel_poll_timeout(channel, waitMs, 0);
    // Both streams in the same pass: the channel does not report its end
    // while error output is still waiting.
    bool got = false;
    char buffer[16384];
    for (const int isStderr : {0, 1}) {
        for (;;) {
            const int n = ssh_channel_read_nonblocking(channel, buffer, sizeof buffer, isStderr);
            if (n <= 0)
                break;
            into.append(buffer, n);
            got = true;
        }
    }
    // Data goes before the end of the channel: the last output is delivered first, and a later
    // call reports Closed.
    if (got)
        return ReadResult::Data;
    if (polled == SSH_ERROR || ssh_channel_is_eof(channel) || ssh_channel_is_closed(channel)
        || !ssh_is_connected(session_->ssh)) {
        open_.store(false);
        return ReadResult::Closed;
    }
    return ReadResult::Idle;
}

void TSshChannel::Close()
{
    open_.store(false);
    {
        std::lock_guard lock(fdMutex_);
        fd_ = -1;
    }
    if (!session_)
        return;
    // The channel belongs to the session and must be freed before it. ssh_free then also closes a
    // socket that was handed over; ownFd is still set only when libssh never took it.
    if (session_->channel)
        ssh_channel_free(session_->channel);
    if (session_->ssh) {
        if (ssh_is_connected(session_->ssh))
            ssh_disconnect(session_->ssh);
        ssh_free(session_->ssh);
    }
    if (session_->ownFd >= 0)
        ::close(session_->ownFd);
    delete session_;
    session_ = nullptr;
}

void TSshChannel::Interrupt()
{
    // The flag comes before the look at fd_: if no socket is stored yet, ConnectSocket finds the
    // flag once it has stored one. The shutdown wakes a library call waiting on the socket but
    // leaves closing to the thread that owns the session.
    interrupted_.store(true);
    std::lock_guard lock(fdMutex_);
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}
