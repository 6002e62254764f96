#pragma once
// A private sshd for the SSH tests: started on first use on 127.0.0.1 at a
// free high port, with its own host key, configuration and authorized keys
// in a temporary folder, and stopped by its pid when the test program ends
// (a gtest global environment; the daemon also dies with the program).
// The machine's own sshd and its configuration are never touched.
//
// Run as root, the server gets a dedicated user "klssh<pid>" (created with
// useradd, a random password set through chpasswd's standard input, removed
// with userdel -r at the end) for password logins and su; root itself may
// log in by key. Run as another user, the tests log in as that user by key
// only, and the password tests are skipped.
#include "foundation/AutoSshClient.h"

#include <QString>

#include <memory>

class SshTestServer {
public:
    // The server, started on first use.
    static SshTestServer& Get();
    static void StopIfStarted();

    bool Running() const { return running_; }
    // Why the server or one of its parts is missing.
    const QString& Why() const { return why_; }
    QString Host() const { return QStringLiteral("127.0.0.1"); }
    int Port() const { return port_; }
    QString UserName() const { return user_; }
    // Empty when password logins cannot be tested (see PasswordWhy).
    QString Password() const { return password_; }
    const QString& PasswordWhy() const { return passwordWhy_; }
    bool RootLogin() const { return rootLogin_; }
    // Private keys made for the test: "client_ed25519" (authorized for the
    // user and root), "other_ed25519" and "other_ecdsa" (authorized for
    // nobody); their public halves end in ".pub".
    QString KeyFile(const QString& name) const { return folder_ + QLatin1Char('/') + name; }
    QString ClientKey() const { return KeyFile(QStringLiteral("client_ed25519")); }
    // A public key line ("type base64 comment") of one of the keys.
    QString PublicKey(const QString& name) const;
    // A known_hosts file that lists the server's host key.
    QString KnownHosts() const { return folder_ + QStringLiteral("/known_hosts"); }
    QString HostKeyLine() const { return hostKeyLine_; }
    // A folder of the test for files of its own (local side).
    QString LocalFolder() const { return folder_ + QStringLiteral("/local"); }
    // Where tests may write on the server: the test user's home, else a
    // folder of the server's temporary folder.
    QString WorkFolder() const { return workFolder_; }

    // Puts the server's host key (known_hosts) and the client key
    // (id_ed25519, mode 0600) into an SSH folder, made when missing, for
    // programs that read their SSH folder; false when a copy failed.
    bool InstallClientFiles(const QString& sshFolder) const;

    // A client for the server, logging in by key.
    std::shared_ptr<TAutoSshClient> NewClient() const;

    // Root's password for su, for the life of the guard. Set only when root
    // has no usable password (its shadow entry is locked): a random one is
    // set and the original entry restored afterwards (other test programs
    // wanting it wait meanwhile). KALMORA_TEST_ROOT_PASSWORD
    // names root's real password instead. Empty (with the reason in why)
    // when neither applies.
    class RootPassword {
    public:
        RootPassword();
        ~RootPassword();
        RootPassword(const RootPassword&) = delete;
        RootPassword& operator=(const RootPassword&) = delete;
        const QString& Value() const { return value_; }
        const QString& Why() const { return why_; }

    private:
        QString value_;
        QString why_;
        QByteArray savedEntry_;
        long savedLastChange_ = -1;
        // Held for the guard's life: test programs running at the same time
        // take turns with root's password instead of finding another's.
        std::shared_ptr<void> userDatabaseLock_;
    };

private:
    SshTestServer();
    ~SshTestServer();
    void Start();
    bool StartDaemon(QString& log);
    void CreateUser();
    void Stop();

    bool running_ = false;
    QString why_;
    QString folder_;
    int port_ = 0;
    QString user_;
    bool createdUser_ = false;
    QString password_;
    QString passwordWhy_;
    bool rootLogin_ = false;
    QString hostKeyLine_;
    QString workFolder_;
    qint64 pid_ = 0;
    struct Daemon;
    std::unique_ptr<Daemon> daemon_;
};

// Skips the test, loudly, when the private sshd cannot run here.
#define REQUIRE_SSHD()                                                                                                 \
    do {                                                                                                               \
        if (!SshTestServer::Get().Running())                                                                           \
            GTEST_SKIP() << "sshd cannot run here: " << SshTestServer::Get().Why().toStdString();                      \
    } while (false)

#define REQUIRE_PASSWORD_LOGIN()                                                                                       \
    do {                                                                                                               \
        REQUIRE_SSHD();                                                                                                \
        if (SshTestServer::Get().Password().isEmpty())                                                                 \
            GTEST_SKIP() << "password logins cannot be tested: " << SshTestServer::Get().PasswordWhy().toStdString();  \
    } while (false)
