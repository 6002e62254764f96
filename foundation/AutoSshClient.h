#pragma once
// Runs shell commands on a Linux/OES server over SSH and returns their
// output.
//
// The client logs in, opens a pseudo-terminal ("vt100", 256 x 200) and
// starts a shell of its own whose prompt is a fixed marker: "_Tovik_$" in a
// user shell, "_Tovik_#" in a root shell. Each command is sent as a line;
// the channel is read until the prompt comes back, and the prompt and the
// blank edges are stripped from the output. The client can switch to root
// with su, fetch large outputs gzip-compressed, write files on the server
// and install and run a versioned script.
//
// Every public operation holds the section "SshClientLock", so one client
// runs one command at a time; Abort alone works from any thread while a
// command runs. Failures never raise: operations answer false and leave
// the reason in LastStatus (and report it through OnStatus, on the
// caller's thread). Passwords are never part of a status text, a command
// line or a file.
#include "foundation/RefCounted.h"
#include "foundation/SshChannel.h"
#include "foundation/XCriticalSection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

// The state numbers of the client.
enum TSshState : int {
    ssIdle = 1,             // not connected
    ssAuthFailed = 2,       // login or su refused
    ssConnectionFailed = 3, // socket, tunnel or host-key failure, not connected
    ssCommandFailed = 4,    // time-out, error text seen, SSH error
    ssReady = 5,            // connected, the shell is waiting for a command
    ssAborted = 6,          // Abort; the connection is dead
};

// The tools probed on the server after connecting (bits of Tools()).
enum TSshTool : int {
    stGzip = 1,
    stUuencode = 2,
    stUudecode = 4,
    stBase64 = 8,
};

// What new clients start with; a program sets it once (the interface
// installs the host-key question there).
struct TSshDefaults {
    THostKeyHandler OnHostKey;
    QString KnownHostsFile;       // empty: ~/.ssh/known_hosts ($KALMORA_HOME/.ssh when set)
    QString GlobalKnownHostsFile; // empty: /etc/ssh/ssh_known_hosts
    QString PrivateKeyFile;       // empty: the agent and the default keys of that folder
};
void SetSshDefaults(const TSshDefaults& defaults);
TSshDefaults SshDefaults();

class TAutoSshClient : public TRefCntObject {
public:
    using StatusHandler = std::function<void(TAutoSshClient& client, const QString& text)>;

    static inline const QString UserPrompt = QStringLiteral("_Tovik_$");
    static inline const QString RootPrompt = QStringLiteral("_Tovik_#");

    TAutoSshClient();
    ~TAutoSshClient() override;

    // The section "SshClientLock"; TryLock does not wait.
    void Lock();
    void Unlock();
    bool TryLock();

    QString GetLocalHostName() const;
    // Connected with the shell ready (state 5) and the connection alive.
    bool IsConnected() const;

    QString GetHost() const;
    void SetHost(const QString& host);
    int GetPort() const;
    void SetPort(int port);
    QString GetUserName() const;
    void SetUserName(const QString& user);
    QString GetPassword() const;
    void SetPassword(const QString& password);
    QString GetRootPassword() const;
    void SetRootPassword(const QString& password);
    StatusHandler GetOnStatus() const;
    void SetOnStatus(StatusHandler handler);
    // 0: /bin/sh, 1: bash without profile and without line editing. Takes
    // effect with the next Connect.
    int GetShellMode() const;
    void SetShellMode(int mode);

    QString GetPrivateKeyFile() const;
    void SetPrivateKeyFile(const QString& path);
    QString GetKnownHostsFile() const;
    void SetKnownHostsFile(const QString& path);
    QString GetGlobalKnownHostsFile() const;
    void SetGlobalKnownHostsFile(const QString& path);
    THostKeyHandler GetOnHostKey() const;
    void SetOnHostKey(THostKeyHandler handler);
    // How long a command may run (30 s at creation).
    int GetCommandTimeoutMs() const;
    void SetCommandTimeoutMs(int ms);
    bool GetDetectTools() const;
    void SetDetectTools(bool detect);

    int GetState() const { return state_.load(); }
    QString LastStatus() const;
    bool InRoot() const { return inRoot_.load(); }
    int Tools() const { return tools_.load(); }
    // The prompt marker of the shell now running.
    QString PromptMarker() const;

    bool Connect();
    // Leaves root, ends the shell and closes the connection (state 1).
    void Disconnect();
    // Breaks the connection, also under a command running on another thread
    // (which then fails at once); state 6.
    void Abort();

    // Sends the command line and waits for the prompt; Output() is then the
    // command's output.
    bool RunCommand(const QString& command);
    // Sends text and a line feed and waits until the output ends with
    // expected (ignoring case and trailing blanks; none: returns at once).
    // Fails at once when errorText (ignoring case) shows up.
    bool RunLine(const QString& text, const QString& expected, const QString& errorText);
    // The output of the last command: no prompt, no blank edges, LF line ends.
    QString Output() const;

    // Runs the command; with compressed, and gzip with uuencode or base64 on
    // the server, its standard output travels gzip-compressed and is
    // checked (CRC and length) when it is unpacked.
    bool ExecCommand(const QString& command, QString& output, bool compressed);
    // The exit status of the last command, -1 when it cannot be read.
    int LastExitCode();
    bool RemoteFileExists(const QString& path);
    // True when the tool command runs (exit status 0) on the server.
    bool ToolAvailable(const QString& toolCommand);

    // Writes the lines (UTF-8, each ended by a line feed, then one empty
    // line) to folder/name: sent base64-encoded, decoded on the server into
    // a temporary file beside the target, checked against the checksum of
    // the content and renamed into place.
    bool WriteRemoteFile(const QString& name, const QString& folder, const QStringList& lines);
    // The same with the exact bytes.
    bool WriteRemoteFile(const QString& name, const QString& folder, const QByteArray& content);
    // Ensures the script and runs it; output is its output. With useFolder
    // the script stays in folder and is written only when it is missing or
    // its "#VER" line differs from version; without, it is written into the
    // home folder, run and removed.
    bool InstallScript(const QString& name, const QStringList& lines, QString& output, const QString& folder,
        bool useFolder, const QString& version);

    // Switches to a root shell with su and RootPassword.
    bool SuRoot();
    void ExitRoot();

private:
    enum class WaitOutcome { Done, ErrorSeen, TimedOut, Lost, Aborted };

    WaitOutcome Exchange(
        const QByteArray* send, const QList<QByteArray>& expected, const QByteArray& errorText, int timeoutMs);
    bool SendAndWait(const QByteArray* send, const QString& shownCommand, const QList<QByteArray>& expected,
        const QString& errorText, int timeoutMs = -1);
    bool Resync();
    void SetStatus(int state, QString text);
    QString CleanOutput() const;
    QString ErrorText(const QString& command, const QString& detail) const;
    QByteArray ChannelCommand() const;
    QString ShellStart(bool forSu) const;
    void ProbeTools();
    void Teardown();
    bool WriteRemoteBytes(const QString& path, const QByteArray& content);

    mutable TXCriticalSection lock_{QStringLiteral("SshClientLock")};
    TSshChannel channel_;
    mutable std::mutex fieldsMutex_; // settings read by other threads
    QString host_;
    int port_ = 22;
    QString userName_;
    QString password_;
    QString rootPassword_;
    QString privateKeyFile_;
    QString knownHostsFile_;
    QString globalKnownHostsFile_;
    THostKeyHandler onHostKey_;
    StatusHandler onStatus_;
    QString lastStatus_;
    int shellMode_ = 0;
    int commandTimeoutMs_ = 30000;
    bool detectTools_ = true;

    std::atomic<int> state_{ssIdle};
    std::atomic<bool> aborted_{false};
    std::atomic<bool> inRoot_{false};
    std::atomic<int> tools_{0};
    QByteArray buffer_; // bytes received since the last command was sent
    QString output_;
    int syncCounter_ = 0;
};

// Runs one command in a new session. True (and result empty) when the
// command ran with exit status 0; otherwise result is the failure: the
// session's status text when connecting or running failed (also when the
// connection was lost), else the command's output, or "Command failed
// (exit %d)" when it printed nothing.
bool RunSshCommand(const QString& host, int port, const QString& user, QString& result, const QString& command,
    const QString& password);
// Runs the commands in order in one session. A command that exits with a
// status other than 0 does not stop the later ones: result names the last
// one that failed, as RunSshCommand does. A lost connection or a command
// that times out ends the list with the session's status text.
bool RunSshCommandList(const QString& host, int port, const QString& user, QString& result, const QStringList& commands,
    const QString& password);
