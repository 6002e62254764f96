/*
 * Runs a private sshd on a loopback port for the tests of one program. The first Get() starts it:
 * keys are made, an account is created when the program runs as root, then the daemon is
 * configured and the SSH defaults are pointed at its files. A GoogleTest environment stops it
 * after the tests and removes the account. Failures along the way are kept as text in why_ or
 * passwordWhy_ instead of being thrown. RootPassword works apart from the daemon: it supplies a
 * password for root and puts the old entry back when it goes.
 */
#include "testsupport/SshTestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <pwd.h>
#include <shadow.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* const kSshd = "/usr/sbin/sshd";

// Runs a program with an argument list and optional standard input (never
// a shell, so a password on standard input is seen by nobody else).
int run(const QString& program, const QStringList& arguments, const QByteArray& input = {}, QString* output = nullptr)
{
    QProcess process;
    // Error output is merged in, so the caller's output text holds the tool's own complaint when
    // it fails.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        process.write(input);
    // Gives the program end of file. A tool that reads its input to the end, such as chpasswd,
    // would otherwise wait until the timeout below.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    // An exit code means something only after a normal exit; a crash gives -1, the same as a
    // failed start or a timeout, so callers need only compare with 0.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString randomPassword()
{
    // Characters that are easily confused (l, I, O, 0, 1) are left out. There is also no colon or
    // line break, which would split the "name:password" line given to chpasswd. The array's size
    // counts the closing null, hence the minus one when drawing: 58 bytes, indexes 0 to 56.
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < 24; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return password;
}

// Serializes changes of the user database between test programs that run
// at the same time.
class UserDatabaseLock {
public:
    UserDatabaseLock()
    {
        // O_CLOEXEC matters here: a flock belongs to the open file, so a tool started meanwhile
        // that inherited the descriptor could keep the lock alive after the destructor closed it.
        // Without LOCK_NB, the flock below waits for the current holder.
        fd_ = ::open(QFile::encodeName(QDir::tempPath() + QStringLiteral("/kalmora-ssh-tests.lock")).constData(),
            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~UserDatabaseLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }

private:
    int fd_ = -1;
};

// Binds to port 0, which lets the kernel pick a free port, and reads the choice back with
// getsockname. The port is released again before sshd takes it, so another process can get there
// first; StartDaemon tries again with a new port in that case. Returns 0 when no port could be
// had.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Tells whether something listens on the port by connecting to it and closing the connection at
// once; no SSH exchange takes place.
bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

bool writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    file.close();
    // Set explicitly because the mode of a newly created file depends on the umask of whoever runs
    // the tests.
    return file.setPermissions(permissions);
}

// A missing or unreadable file gives the same empty result as an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Guards the instance pointer, and is held while the server starts or stops, so a second thread
// calling Get() waits until the start is done. It is not recursive: nothing called from Start or
// Stop may call Get() or StopIfStarted().
std::mutex instanceMutex;
SshTestServer* instance = nullptr;

class SshEnvironment : public ::testing::Environment {
public:
#if defined(__SANITIZE_THREAD__)
    // sshd and the ssh tools start through QProcess, whose children the
    // thread sanitizer cannot follow: every report after one is false.
    void SetUp() override { GTEST_SKIP() << "the SSH tests do not run under ThreadSanitizer"; }
#endif
    void TearDown() override { SshTestServer::StopIfStarted(); }
};

// Registered during static initialization, before the tests run. GoogleTest takes ownership of the
// environment, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new SshEnvironment);

} // namespace

// The order of the members counts: they are destroyed in reverse, so the process goes before the
// folder that holds its configuration, keys and log is removed.
struct SshTestServer::Daemon {
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/kalmora-sshd-XXXXXX")};
    QProcess process;
};

// Start is tried once per instance. After a failure the same instance is handed out again with its
// reason in why_, without another attempt.
SshTestServer& SshTestServer::Get()
{
    std::lock_guard lock(instanceMutex);
    if (!instance) {
        instance = new SshTestServer;
        instance->Start();
    }
    return *instance;
}

void SshTestServer::StopIfStarted()
{
    std::lock_guard lock(instanceMutex);
    // The destructor stops the daemon and removes the account. References obtained from Get() are
    // invalid from here on; a later Get() would start a new server.
    delete instance;
    instance = nullptr;
}

SshTestServer::SshTestServer()
    : daemon_(std::make_unique<Daemon>())
{
}

SshTestServer::~SshTestServer() { Stop(); }

QString SshTestServer::PublicKey(const QString& name) const
{
    return QString::fromLatin1(readFile(KeyFile(name) + QStringLiteral(".pub"))).trimmed();
}

// Each step needs the ones before it: the keys come before the files that authorize them, and the
// user name must be settled before the daemon's configuration lists it. An early return leaves
// why_ set and running_ untouched.
void SshTestServer::Start()
{
    const QString keygen = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
    if (!QFileInfo(QString::fromLatin1(kSshd)).isExecutable() || keygen.isEmpty()) {
        why_ = QStringLiteral("%1 or ssh-keygen is not installed (scripts/install-deps installs openssh-server)")
                   .arg(QString::fromLatin1(kSshd));
        return;
    }
    if (!daemon_->folder.isValid()) {
        why_ = QStringLiteral("no temporary folder");
        return;
    }
    folder_ = daemon_->folder.path();
    // Other users (the test user, sshd reading its keys as that user) may
    // pass through the folder, not list it.
    QFile::setPermissions(
        folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    QDir(folder_).mkpath(QStringLiteral("local"));
    QDir(folder_).mkpath(QStringLiteral("auth"));
    QFile::setPermissions(folder_ + QStringLiteral("/auth"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther);
    // The host key is the daemon's own, and the client key is the one authorized below. The two
    // other keys are made but not entered in the auth files here.
    for (const char* key : {"host_ed25519", "client_ed25519", "other_ed25519", "other_ecdsa"}) {
        QString output;
        const QString path = KeyFile(QLatin1String(key));
        // The key type is read from the end of the name: other_ecdsa gives ecdsa, the remaining
        // three give ed25519.
        const QString type
            = path.endsWith(QLatin1String("ecdsa")) ? QStringLiteral("ecdsa") : QStringLiteral("ed25519");
        // With -N the passphrase comes as an argument, so ssh-keygen does not stop to ask for one.
        if (run(keygen,
                {QStringLiteral("-q"), QStringLiteral("-t"), type, QStringLiteral("-N"), QString(),
                    QStringLiteral("-C"), QStringLiteral("kalmora-test"), QStringLiteral("-f"), path},
                {}, &output)
            != 0) {
            why_ = QStringLiteral("ssh-keygen failed: %1").arg(output);
            return;
        }
    }

    const bool root = ::geteuid() == 0;
    if (root) {
        CreateUser();
        rootLogin_ = true;
        // sshd's compiled-in privilege-separation folder.
        if (!QFileInfo::exists(QStringLiteral("/run/sshd"))) {
            // An sshd started by root refuses to run without this folder. It can be absent where
            // the system's own SSH service has not been started, as in a container.
            QDir().mkpath(QStringLiteral("/run/sshd"));
            QFile::setPermissions(QStringLiteral("/run/sshd"),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                    | QFile::ReadOther | QFile::ExeOther);
        }
    }
    // Empty when not running as root, but also when useradd failed. Both cases fall back to the
    // account running the tests and a work folder inside the temporary one.
    if (user_.isEmpty()) {
        const passwd* me = ::getpwuid(::geteuid());
        user_ = me ? QString::fromLocal8Bit(me->pw_name) : QString();
        workFolder_ = folder_ + QStringLiteral("/work");
        QDir(folder_).mkpath(QStringLiteral("work"));
        // A reason already stored by CreateUser is kept, since it names the real cause.
        if (passwordWhy_.isEmpty())
            passwordWhy_ = QStringLiteral("the tests do not run as root, so no test user with a password can be made");
    }
    const QByteArray clientKey = readFile(ClientKey() + QStringLiteral(".pub"));
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // The file is named after the login because sshd looks for auth/%u: user klssh4242 is checked
    // against auth/klssh4242. It must be readable by others, as sshd opens it with that user's
    // rights.
    writeFile(folder_ + QStringLiteral("/auth/") + user_, clientKey, readable);
    if (rootLogin_)
        writeFile(folder_ + QStringLiteral("/auth/root"), clientKey, readable);

    QString log;
    if (!StartDaemon(log)) {
        why_ = QStringLiteral("sshd did not start: %1").arg(log);
        return;
    }
    running_ = true;

    TSshDefaults defaults;
    defaults.KnownHostsFile = KnownHosts();
    // This code does not create that file, so the machine's own list of known hosts plays no part
    // in the tests.
    defaults.GlobalKnownHostsFile = folder_ + QStringLiteral("/no_global_known_hosts");
    defaults.PrivateKeyFile = ClientKey();
    SetSshDefaults(defaults);

    // An sshd of an ordinary user may be unable to give a session its
    // terminal (it cannot hand the pty to the tty group); the sessions
    // need one.
    if (!root) {
        auto probe = NewClient();
        probe->SetDetectTools(false);
        if (!probe->Connect()) {
            QString reason;
            // Each match overwrites the one before, so the last line of the log that mentions one
            // of the words becomes the reason.
            for (const QString& line :
                QString::fromLocal8Bit(readFile(folder_ + QStringLiteral("/sshd.log"))).split(QLatin1Char('\n'))) {
                for (const char* word : {"pty", "failed", "error"}) {
                    if (line.contains(QLatin1String(word), Qt::CaseInsensitive))
                        reason = line.trimmed();
                }
            }
            why_ = QStringLiteral("the tests do not run as root, and this sshd cannot open a session: %1 (%2)")
                       .arg(probe->LastStatus(), reason);
            // Only the flag is taken back. The daemon itself runs on until Stop, which goes by
            // pid_ and not by this flag.
            running_ = false;
        }
        probe->Disconnect();
    }
}

void SshTestServer::CreateUser()
{
    // The process id keeps test programs running side by side apart: process 4242 gets the user
    // klssh4242.
    const QString name = QStringLiteral("klssh%1").arg(::getpid());
    const QString password = randomPassword();
    QString output;
    // Held to the end of the function, so that deleting a leftover, adding the user and setting
    // the password are not mixed with another test program's changes.
    UserDatabaseLock lock;
    if (::getpwnam(name.toLocal8Bit().constData())) // left by an earlier program with the same pid
        run(QStringLiteral("userdel"), {QStringLiteral("-f"), QStringLiteral("-r"), name});
    if (run(QStringLiteral("useradd"),
            {QStringLiteral("-m"), QStringLiteral("-s"), QStringLiteral("/bin/bash"), QStringLiteral("-c"),
                QStringLiteral("Kalmora SSH test"), name},
            {}, &output)
        != 0) {
        passwordWhy_ = QStringLiteral("useradd failed: %1").arg(output);
        return;
    }
    // Set before the password is tried, so Stop deletes the account even when chpasswd fails. Key
    // logins are set up for the user in that case too; only password_ stays empty, with the reason
    // in passwordWhy_.
    createdUser_ = true;
    user_ = name;
    workFolder_ = QStringLiteral("~/work");
    if (run(QStringLiteral("chpasswd"), {}, (name + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8(), &output)
        != 0) {
        passwordWhy_ = QStringLiteral("chpasswd failed: %1").arg(output);
        return;
    }
    password_ = password;
}

// Makes up to three attempts, each with a new port and with the known hosts and configuration
// rewritten to match. On failure, log holds what the last attempt left behind.
bool SshTestServer::StartDaemon(QString& log)
{
    const QString logFile = folder_ + QStringLiteral("/sshd.log");
    const QByteArray hostKey = readFile(folder_ + QStringLiteral("/host_ed25519.pub")).trimmed();
    QStringList allowed = {user_};
    if (rootLogin_)
        allowed << QStringLiteral("root");
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = freePort();
        hostKeyLine_ = QStringLiteral("[127.0.0.1]:%1 %2").arg(port_).arg(QString::fromLatin1(hostKey));
        writeFile(KnownHosts(), hostKeyLine_.toLatin1() + '\n', QFile::ReadOwner | QFile::WriteOwner);
        // The %u in AuthorizedKeysFile is meant for sshd, which replaces it with the login name;
        // QString::arg only fills markers made of digits. StrictModes is off because sshd would
        // otherwise reject key files below a folder that others can write to, such as the
        // temporary one. Root may log in by key only.
        const QString config = QStringLiteral("Port %1\n"
                                              "ListenAddress 127.0.0.1\n"
                                              "HostKey %2/host_ed25519\n"
                                              "PidFile %2/sshd.pid\n"
                                              "AuthorizedKeysFile %2/auth/%u\n"
                                              "StrictModes no\n"
                                              "PubkeyAuthentication yes\n"
                                              "PasswordAuthentication yes\n"
                                              "KbdInteractiveAuthentication no\n"
                                              "PermitEmptyPasswords no\n"
                                              "UsePAM no\n"
                                              "PermitRootLogin prohibit-password\n"
                                              "AllowUsers %3\n"
                                              "PrintMotd no\n"
                                              "PrintLastLog no\n"
                                              "X11Forwarding no\n"
                                              "AllowTcpForwarding no\n"
                                              "MaxStartups 50\n"
                                              "LogLevel VERBOSE\n")
                                   .arg(QString::number(port_), folder_, allowed.join(QLatin1Char(' ')));
        const QString configFile = folder_ + QStringLiteral("/sshd_config");
        writeFile(configFile, config.toUtf8(), QFile::ReadOwner | QFile::WriteOwner);

        QProcess& process = daemon_->process;
        process.setProgram(QString::fromLatin1(kSshd));
        // With -D sshd stays in the foreground as a direct child, so the QProcess state and
        // process id are those of the daemon. With -E it logs to a file, which is read back here
        // on failure and by the session probe in Start.
        process.setArguments({QStringLiteral("-D"), QStringLiteral("-f"), configFile, QStringLiteral("-E"), logFile});
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The daemon ends with the test program, also when it crashes.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process.start();
        if (!process.waitForStarted(10000)) {
            log = process.errorString();
            continue;
        }
        // Waits up to about 10 seconds, 200 rounds of 50 ms. waitForFinished serves as the pause
        // and also notices an sshd that gave up early, for example because its port was taken.
        for (int wait = 0; wait < 200; ++wait) {
            if (process.waitForFinished(50))
                break;
            if (accepts(port_)) {
                pid_ = process.processId();
                return true;
            }
        }
        log = QString::fromLocal8Bit(readFile(logFile) + process.readAll()).trimmed();
        // The same QProcess is used for the next attempt, and it cannot be started again while the
        // old daemon still runs.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    return false;
}

// Can be called more than once: the process id and createdUser_ are cleared, so a second call
// finds nothing to do. The daemon is ended before its user is deleted.
void SshTestServer::Stop()
{
    QProcess& process = daemon_->process;
    if (pid_ > 0 && process.state() != QProcess::NotRunning) {
        ::kill(pid_t(pid_), SIGTERM);
        if (!process.waitForFinished(5000)) {
            ::kill(pid_t(pid_), SIGKILL);
            process.waitForFinished(5000);
        }
    }
    pid_ = 0;
    running_ = false;
    if (createdUser_) {
        UserDatabaseLock lock;
        // With -f the account goes even if a session of it is still open, and -r takes its home
        // folder along.
        run(QStringLiteral("userdel"), {QStringLiteral("-f"), QStringLiteral("-r"), user_});
        createdUser_ = false;
    }
}

// Returns a new client on each call, set up for the test user with the authorized key but not yet
// connected, so a test can change settings before it calls Connect.
std::shared_ptr<TAutoSshClient> SshTestServer::NewClient() const
{
    auto client = std::make_shared<TAutoSshClient>();
    client->SetHost(Host());
    client->SetPort(Port());
    client->SetUserName(UserName());
    client->SetPrivateKeyFile(ClientKey());
    client->SetKnownHostsFile(KnownHosts());
    return client;
}

// Ends with either value_ or why_ set. A password given in the environment is used as it is;
// otherwise root's entry is changed, but only when it is locked.
SshTestServer::RootPassword::RootPassword()
{
    const QString given = qEnvironmentVariable("KALMORA_TEST_ROOT_PASSWORD");
    if (!given.isEmpty()) {
        value_ = given;
        return;
    }
    if (::geteuid() != 0) {
        why_ = QStringLiteral("root's password is not known (KALMORA_TEST_ROOT_PASSWORD names it)");
        return;
    }
    // Kept as a member, so the lock lasts until the destructor has put the entry back. A second
    // lock in the same process would wait for this one, so as root the server must be started
    // before such an object exists and stopped after it is gone.
    userDatabaseLock_ = std::make_shared<UserDatabaseLock>();
    const spwd* entry = ::getspnam("root");
    if (!entry) {
        why_ = QStringLiteral("root has no shadow entry");
        return;
    }
    // Copied because getspnam returns static storage that a later lookup may overwrite.
    const QByteArray hash(entry->sp_pwdp);
    // No password hashes to a text starting with ! or *, so such an entry is locked and nobody
    // loses a working password when it is replaced for a while.
    if (!hash.startsWith('!') && !hash.startsWith('*')) {
        why_ = QStringLiteral("root has a password of its own, which the tests leave alone "
                              "(KALMORA_TEST_ROOT_PASSWORD names it)");
        return;
    }
    const long lastChange = entry->sp_lstchg;
    const QString password = randomPassword();
    QString output;
    if (run(QStringLiteral("chpasswd"), {}, ("root:" + password + QLatin1Char('\n')).toUtf8(), &output) != 0) {
        why_ = QStringLiteral("chpasswd failed: %1").arg(output);
        return;
    }
    // Stored only after chpasswd succeeded, because a non-empty savedEntry_ is what tells the
    // destructor to restore something.
    savedEntry_ = hash;
    savedLastChange_ = lastChange;
    value_ = password;
}

SshTestServer::RootPassword::~RootPassword()
{
    if (savedEntry_.isEmpty())
        return;
    // The entry as it was: the locked hash and the day of its last change.
    run(QStringLiteral("chpasswd"), {QStringLiteral("-e")}, "root:" + savedEntry_ + '\n');
    // Comes after chpasswd, which itself sets the change date to today. A negative value means the
    // field was empty before, so there is no day to put back.
    if (savedLastChange_ >= 0)
        run(QStringLiteral("chage"), {QStringLiteral("-d"), QString::number(savedLastChange_), QStringLiteral("root")});
}

bool SshTestServer::InstallClientFiles(const QString& sshFolder) const
{
    if (!QDir().mkpath(sshFolder))
        return false;
    const QString hosts = sshFolder + QStringLiteral("/known_hosts");
    const QString key = sshFolder + QStringLiteral("/id_ed25519");
    // QFile::copy does not overwrite an existing file, so leftovers of an earlier call have to go
    // first.
    QFile::remove(hosts);
    QFile::remove(key);
    // Stops at the first step that fails. The private key is limited to its owner because ssh
    // refuses a key file that others can read.
    return QFile::copy(KnownHosts(), hosts) && QFile::copy(ClientKey(), key)
        && QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner);
}
