/*
 * Drives a remote shell over one SSH channel by typing lines and waiting for a known prompt to end
 * the output. Commands go through SendAndWait, which lets Exchange do the traffic, turns the
 * outcome into output_ or a status, and calls Resync when the shell may be out of step. lock_
 * serializes the sessions' work and is taken again by nested calls; fieldsMutex_ guards the
 * settings, and atomics carry the state so that Abort works from another thread. Connect has to
 * succeed before commands can run. The functions at the end wrap a whole session for one command
 * or a list.
 */
#include "foundation/AutoSshClient.h"

#include "foundation/ShellQuote.h"
#include "foundation/ShellTransfer.h"

#include <QElapsedTimer>
#include <QSysInfo>

namespace {

std::mutex defaultsMutex;

TSshDefaults& defaultsStore()
{
    static TSshDefaults defaults;
    return defaults;
}

constexpr int kConnectTimeoutMs = 60000;
constexpr int kResyncTimeoutMs = 15000; // generous: a loaded machine answers slowly
constexpr int kDisconnectTimeoutMs = 5000;
// Base64 characters per line sent to the shell: the terminal drops what a
// line holds beyond 4095 bytes.
constexpr qsizetype kWriteChunk = 3072;

const QByteArray kCtrlC("\x03", 1);
const QByteArray kCtrlD("\x04", 1);

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

qsizetype endWithoutBlanks(const QByteArray& bytes)
{
    qsizetype end = bytes.size();
    while (end > 0 && isBlank(bytes.at(end - 1)))
        --end;
    return end;
}

// bytes without trailing blanks end with the lower-case suffix, ignoring
// ASCII case.
bool endsWithIgnoringBlanks(const QByteArray& bytes, const QByteArray& lowerSuffix)
{
    // Only the buffer's end is lowered here, so callers must pass the suffix in lower case. The
    // length check keeps the start of the slice from going negative.
    const qsizetype end = endWithoutBlanks(bytes);
    if (end < lowerSuffix.size())
        return false;
    return bytes.mid(end - lowerSuffix.size(), lowerSuffix.size()).toLower() == lowerSuffix;
}

QString trimBlankEdges(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString failedCommandText(const QString& output, int exitCode)
{
    // The text must not be empty even when the command printed nothing, because the one-shot
    // functions take an empty result for success.
    return output.isEmpty() ? QStringLiteral("Command failed (exit %1)").arg(exitCode) : output;
}

// A path the line protocol can carry: one line, no NUL.
bool isSendablePath(const QString& path)
{
    // A line break inside the path would end the typed line early, and the shell would read the
    // rest as a line of its own.
    return !path.isEmpty() && !path.contains(QChar(0)) && !path.contains(QLatin1Char('\n'))
        && !path.contains(QLatin1Char('\r'));
}

// The rc file of the shell: the prompt marker ("#" for root), no
// continuation prompt, no history file, no mail notices, no line editing,
// no terminal echo.
const QStringList kRcLines = {
    QStringLiteral("PS1='_Tovik_$'"),
    QStringLiteral("[ \"$(id -u)\" = 0 ] && PS1='_Tovik_#'"),
    QStringLiteral("PS2="),
    QStringLiteral("PROMPT_COMMAND="),
    QStringLiteral("HISTFILE="),
    QStringLiteral("unset MAIL MAILPATH"),
    QStringLiteral("[ -n \"$BASH_VERSION\" ] && set +o emacs +o vi"),
    QStringLiteral("stty -echo"),
};

} // namespace

void SetSshDefaults(const TSshDefaults& defaults)
{
    std::lock_guard lock(defaultsMutex);
    defaultsStore() = defaults;
}

TSshDefaults SshDefaults()
{
    std::lock_guard lock(defaultsMutex);
    return defaultsStore();
}

TAutoSshClient::TAutoSshClient()
{
    // The defaults are copied once, so a later SetSshDefaults reaches only clients created after
    // it.
    const TSshDefaults defaults = SshDefaults();
    onHostKey_ = defaults.OnHostKey;
    knownHostsFile_ = defaults.KnownHostsFile;
    globalKnownHostsFile_ = defaults.GlobalKnownHostsFile;
    privateKeyFile_ = defaults.PrivateKeyFile;
}

// May block for a while, since Disconnect still talks to an open shell.
TAutoSshClient::~TAutoSshClient() { Disconnect(); }

// Holding the lock over several calls keeps other threads' lines out of the sequence, for example
// between a command and LastExitCode. Each Lock needs its Unlock; the methods take the lock again
// themselves.
void TAutoSshClient::Lock() { lock_.Acquire(); }

void TAutoSshClient::Unlock() { lock_.Release(); }

bool TAutoSshClient::TryLock() { return lock_.TryEnter(0); }

QString TAutoSshClient::GetLocalHostName() const { return QSysInfo::machineHostName(); }

// An open channel is not enough. After a failed or timed-out command the state is ssCommandFailed
// and this gives false, until the next command sets the state to ready again.
bool TAutoSshClient::IsConnected() const { return state_.load() == ssReady && channel_.IsOpen(); }

// Defines a getter that returns a copy made under fieldsMutex_ and a setter that takes its value
// by copy and moves it in. A change made during a session does not touch the login already sent.
#define KAL_SSH_PROPERTY(Type, Get, Set, field)                                                                        \
    Type TAutoSshClient::Get() const                                                                                   \
    {                                                                                                                  \
        std::lock_guard lock(fieldsMutex_);                                                                            \
        return field;                                                                                                  \
    }                                                                                                                  \
    void TAutoSshClient::Set(Type value)                                                                               \
    {                                                                                                                  \
        std::lock_guard lock(fieldsMutex_);                                                                            \
        field = std::move(value);                                                                                      \
    }

#define KAL_SSH_REF_PROPERTY(Type, Get, Set, field)                                                                    \
    Type TAutoSshClient::Get() const                                                                                   \
    {                                                                                                                  \
        std::lock_guard lock(fieldsMutex_);                                                                            \
        return field;                                                                                                  \
    }                                                                                                                  \
    void TAutoSshClient::Set(const Type& value)                                                                        \
    {                                                                                                                  \
        std::lock_guard lock(fieldsMutex_);                                                                            \
        field = value;                                                                                                 \
    }

KAL_SSH_REF_PROPERTY(QString, GetHost, SetHost, host_)
KAL_SSH_PROPERTY(int, GetPort, SetPort, port_)
KAL_SSH_REF_PROPERTY(QString, GetUserName, SetUserName, userName_)
KAL_SSH_REF_PROPERTY(QString, GetPassword, SetPassword, password_)
KAL_SSH_REF_PROPERTY(QString, GetRootPassword, SetRootPassword, rootPassword_)
KAL_SSH_PROPERTY(TAutoSshClient::StatusHandler, GetOnStatus, SetOnStatus, onStatus_)
KAL_SSH_REF_PROPERTY(QString, GetPrivateKeyFile, SetPrivateKeyFile, privateKeyFile_)
KAL_SSH_REF_PROPERTY(QString, GetKnownHostsFile, SetKnownHostsFile, knownHostsFile_)
KAL_SSH_REF_PROPERTY(QString, GetGlobalKnownHostsFile, SetGlobalKnownHostsFile, globalKnownHostsFile_)
KAL_SSH_PROPERTY(THostKeyHandler, GetOnHostKey, SetOnHostKey, onHostKey_)
KAL_SSH_PROPERTY(int, GetCommandTimeoutMs, SetCommandTimeoutMs, commandTimeoutMs_)
KAL_SSH_PROPERTY(bool, GetDetectTools, SetDetectTools, detectTools_)

#undef KAL_SSH_PROPERTY
#undef KAL_SSH_REF_PROPERTY

int TAutoSshClient::GetShellMode() const
{
    std::lock_guard lock(fieldsMutex_);
    return shellMode_;
}

void TAutoSshClient::SetShellMode(int mode)
{
    std::lock_guard lock(fieldsMutex_);
    // Only 1 selects bash in ShellStart; every other number is stored as 0 and means /bin/sh.
    shellMode_ = mode == 1 ? 1 : 0;
}

QString TAutoSshClient::LastStatus() const
{
    std::lock_guard lock(fieldsMutex_);
    return lastStatus_;
}

QString TAutoSshClient::PromptMarker() const
{
    // Must agree with the prompt the rc file chooses by user id, because RunCommand waits for this
    // marker alone. A wrong one would let each command run into its timeout.
    return inRoot_.load() || GetUserName() == QLatin1String("root") ? RootPrompt : UserPrompt;
}

void TAutoSshClient::SetStatus(int state, QString text)
{
    // A password never reaches a status text, even when a server echoes it.
    StatusHandler handler;
    {
        std::lock_guard lock(fieldsMutex_);
        for (const QString& secret : {password_, rootPassword_}) {
            if (!secret.isEmpty())
                text.replace(secret, QStringLiteral("********"));
        }
        lastStatus_ = text;
        handler = onStatus_;
    }
    // The state is stored before the handler runs and fieldsMutex_ is free by then, so a handler
    // can read the state and the settings.
    state_.store(state);
    if (handler)
        handler(*this, text);
}

QString TAutoSshClient::ErrorText(const QString& command, const QString& detail) const
{
    return QStringLiteral("Error executing command:\r\n%1 - %2").arg(command, detail);
}

QString TAutoSshClient::ShellStart(bool forSu) const
{
    // For su the line goes inside double quotes: the user's shell puts the
    // rc file's path in before su sees it.
    const QString rc = forSu ? QStringLiteral("'$_KL_RC'") : QStringLiteral("\"$_KL_RC\"");
    // Bash takes the rc file as an option, while a POSIX sh reads the file that ENV names when it
    // starts interactively.
    if (GetShellMode() == 1)
        return QStringLiteral("/bin/bash --noprofile --noediting --rcfile ") + rc;
    return QStringLiteral("ENV=") + rc + QStringLiteral(" /bin/sh");
}

QByteArray TAutoSshClient::ChannelCommand() const
{
    // The rc file lives in a private folder made by mktemp under umask 077;
    // after the shell ends the folder goes and "DONE" is written to
    // standard error. The whole runs under /bin/sh whatever the user's login
    // shell is.
    QString writeRc = QStringLiteral("printf '%s\\n'");
    // Each rc line becomes a quoted argument of its own, and printf repeats its format for each
    // argument, so the file gets one line per entry.
    for (const QString& line : kRcLines)
        writeRc += QLatin1Char(' ') + ShellQuote(line);
    // _KL_RC is exported because the shell started here inherits it, and SuRoot later has that
    // shell expand it to start the root shell with the same rc file.
    const QString inner = QStringLiteral("_KL_D=$(umask 077; mktemp -d \"${TMPDIR:-/tmp}/.kalmora.XXXXXXXX\") "
                                         "|| exit 1; _KL_RC=\"$_KL_D/rc\"; export _KL_RC; "
                                         "(umask 077; %1 > \"$_KL_RC\") || exit 1; %2; "
                                         "rm -rf \"$_KL_D\"; printf DONE >&2")
                              .arg(writeRc, ShellStart(false));
    return (QStringLiteral("/bin/sh -c ") + ShellQuote(inner)).toUtf8();
}

// Turns buffer_ into the text a caller sees, leaving buffer_ itself as it is: blanks at the end
// go, then one prompt, then the CRs. For example "one\r\ntwo\r\n" followed by the prompt becomes
// "one\ntwo". Blanks before the first word are lost as well.
QString TAutoSshClient::CleanOutput() const
{
    QByteArray bytes = buffer_;
    bytes.truncate(endWithoutBlanks(bytes));
    for (const QString& marker : {UserPrompt, RootPrompt}) {
        const QByteArray prompt = marker.toUtf8().toLower();
        if (bytes.size() >= prompt.size() && bytes.right(prompt.size()).toLower() == prompt) {
            bytes.chop(prompt.size());
            break;
        }
    }
    // The terminal turns every line feed into CR LF.
    bytes.replace("\r\n", "\n");
    return trimBlankEdges(QString::fromUtf8(bytes));
}

// Clears inRoot_ too, since the next session starts as the login user again. state_ and output_
// are left to the caller, which knows why the channel is closed.
void TAutoSshClient::Teardown()
{
    channel_.Close();
    buffer_.clear();
    inRoot_.store(false);
}

// Sends a line, if there is one, and reads until the output ends with one of the expected texts,
// ignoring case and trailing blanks. The error text may stand anywhere in the output and is looked
// for first, so it wins over an expected ending in the same read. buffer_ starts empty and keeps
// what was read for CleanOutput and Resync. The caller must hold lock_.
TAutoSshClient::WaitOutcome TAutoSshClient::Exchange(
    const QByteArray* send, const QList<QByteArray>& expected, const QByteArray& errorText, int timeoutMs)
{
    buffer_.clear();
    if (aborted_.load())
        return WaitOutcome::Aborted;
    if (!channel_.IsOpen())
        return WaitOutcome::Lost;
    if (send && !channel_.Write(*send))
        return aborted_.load() ? WaitOutcome::Aborted : WaitOutcome::Lost;

    QList<QByteArray> lowerExpected;
    for (const QByteArray& text : expected)
        lowerExpected.append(text.toLower());
    const QByteArray lowerError = errorText.toLower();
    QElapsedTimer timer;
    timer.start();
    qsizetype scanned = 0;
    for (;;) {
        const TSshChannel::ReadResult read = channel_.Read(10, buffer_);
        if (aborted_.load())
            return WaitOutcome::Aborted;
        if (!lowerError.isEmpty() && buffer_.size() > scanned) {
            // Goes back by one byte less than the error text's length, so a text split between two
            // reads is still found. With 20 bytes scanned and a text of 5, the search starts at 20
            // - 5 + 1 = 16.
            const qsizetype from = qMax<qsizetype>(0, scanned - lowerError.size() + 1);
            if (buffer_.mid(from).toLower().contains(lowerError))
                return WaitOutcome::ErrorSeen;
        }
        scanned = buffer_.size();
        // With nothing expected, one read is enough, whatever it brought; RunLine uses this when
        // it is given no ending.
        if (lowerExpected.isEmpty())
            return WaitOutcome::Done;
        for (const QByteArray& text : lowerExpected) {
            if (endsWithIgnoringBlanks(buffer_, text))
                return WaitOutcome::Done;
        }
        // Tested after the endings, so a final text that arrives together with the close still
        // counts as Done, as "DONE" does in Disconnect.
        if (read == TSshChannel::ReadResult::Closed)
            return WaitOutcome::Lost;
        if (timer.elapsed() >= timeoutMs)
            return WaitOutcome::TimedOut;
    }
}

// Brings the shell back to a prompt, judging first by what the last Exchange left in buffer_. When
// it gives up it closes the channel, because later output could no longer be matched to its
// command; the next command then reports "Not connected".
bool TAutoSshClient::Resync()
{
    // In step when the prompt already ended the output.
    for (const QString& marker : {UserPrompt, RootPrompt}) {
        if (endsWithIgnoringBlanks(buffer_, marker.toUtf8().toLower()))
            return true;
    }
    // Interrupt what still runs, let the terminal settle, then wait for the
    // echo of a token of our own followed by the prompt: prompts that were
    // still on the way are read and dropped before it. An interrupt that
    // reaches the shell between two commands of a list ends only the one
    // that ran ("echo x; sleep 100" sleeps on), so interrupt again with a
    // fresh token and a longer wait until the shell answers. Each interrupt
    // also flushes the typed-ahead token line, so it is sent anew each time.
    const QList<QByteArray> never = {QByteArray("\x01\x02", 2)};
    // Starts at 15000 / 15 = 1000 ms and doubles, so the rounds wait 1, 2, 4 and 8 seconds, which
    // adds up to the 15 seconds allowed.
    int wait = kResyncTimeoutMs / 15;
    for (int waited = 0; waited < kResyncTimeoutMs; waited += wait, wait *= 2) {
        // The expected bytes are ones a shell's output is not going to end with, so TimedOut is
        // the normal outcome of this pause. Another outcome means that the session was aborted or
        // lost.
        WaitOutcome outcome = Exchange(&kCtrlC, never, {}, 200);
        if (outcome != WaitOutcome::TimedOut)
            break;
        const QByteArray number = QByteArray::number(++syncCounter_);
        const QByteArray token = "_KL_SYNC_" + number + "_\r\n";
        // The typed line holds %d where the output holds the number, so an echo of the line itself
        // cannot pass for the answer: for 3 only printf's result reads _KL_SYNC_3_.
        const QByteArray command = "printf '_KL_SYNC_%d_\\n' " + number + "\n";
        outcome = Exchange(&command, {token + UserPrompt.toUtf8(), token + RootPrompt.toUtf8()}, {}, wait);
        if (outcome == WaitOutcome::Done) {
            buffer_.clear();
            return true;
        }
        if (outcome != WaitOutcome::TimedOut)
            break;
    }
    Teardown();
    return false;
}

// The one way from a line to a result: output_ is filled on success and empty otherwise, and a
// negative timeout means the configured one. shownCommand goes into the status texts in place of
// the bytes sent, which lets SuRoot send a password without naming it. The caller must hold lock_.
bool TAutoSshClient::SendAndWait(const QByteArray* send, const QString& shownCommand, const QList<QByteArray>& expected,
    const QString& errorText, int timeoutMs)
{
    output_.clear();
    if (aborted_.load())
        Teardown();
    if (!channel_.IsOpen()) {
        Teardown();
        SetStatus(ssConnectionFailed, QStringLiteral("Not connected"));
        return false;
    }
    // Clears the failure of an earlier command; the channel is open, so the session can go on.
    state_.store(ssReady);
    const int limit = timeoutMs < 0 ? GetCommandTimeoutMs() : timeoutMs;
    switch (Exchange(send, expected, errorText.toUtf8(), limit)) {
    case WaitOutcome::Done:
        output_ = CleanOutput();
        return true;
    case WaitOutcome::ErrorSeen: {
        // Taken before Resync, whose own exchanges overwrite buffer_.
        const QString detail = CleanOutput();
        Resync();
        SetStatus(ssCommandFailed, ErrorText(shownCommand, detail));
        return false;
    }
    case WaitOutcome::TimedOut:
        // The command may still run: interrupt it so that the next command
        // does not read its output.
        Resync();
        SetStatus(ssCommandFailed, QStringLiteral("Command timed out"));
        return false;
    case WaitOutcome::Lost:
        Teardown();
        SetStatus(ssConnectionFailed, QStringLiteral("Not connected"));
        return false;
    // No status is reported here, because Abort has already set the state to ssAborted.
    case WaitOutcome::Aborted:
        Teardown();
        return false;
    }
    return false;
}

bool TAutoSshClient::Connect()
{
    TXLocker locker(lock_);
    Teardown();
    // An earlier Abort leaves this flag set, and Exchange would give up at once. The channel's own
    // interrupt has to be cleared for the same reason.
    aborted_.store(false);
    channel_.ClearInterrupt();
    state_.store(ssIdle);
    output_.clear();
    // Without known tools ExecCommand sends commands plain, until ProbeTools has looked at the new
    // host.
    tools_.store(0);

    TSshLogin login;
    {
        // All settings are copied under one lock, so a login cannot mix values from before and
        // after a change made by another thread.
        std::lock_guard lock(fieldsMutex_);
        login.Host = host_;
        login.Port = port_;
        login.UserName = userName_;
        login.Password = password_;
        login.PrivateKeyFile = privateKeyFile_;
        login.KnownHostsFile = knownHostsFile_;
        login.GlobalKnownHostsFile = globalKnownHostsFile_;
        login.OnHostKey = onHostKey_;
    }
    // Stays outside the block above, since ChannelCommand takes fieldsMutex_ itself through
    // GetShellMode.
    login.Command = ChannelCommand();
    login.TimeoutMs = kConnectTimeoutMs;
    QElapsedTimer timer;
    timer.start();
    TSshFailure failure;
    if (!channel_.Open(login, failure)) {
        if (failure.State != ssAborted && !aborted_.load())
            SetStatus(failure.State, failure.Text);
        return false;
    }

    // Opening and the first prompt share the 60 seconds, but the prompt gets at least one: after
    // 20 seconds 40000 ms are left, after 59.5 seconds 500 ms are raised to 1000.
    const int left = int(qMax<qint64>(1000, kConnectTimeoutMs - timer.elapsed()));
    switch (Exchange(nullptr, {PromptMarker().toUtf8()}, {}, left)) {
    case WaitOutcome::Done:
        break;
    case WaitOutcome::TimedOut:
        Teardown();
        SetStatus(ssCommandFailed, QStringLiteral("Command timed out"));
        return false;
    case WaitOutcome::Aborted:
        Teardown();
        return false;
    default:
        Teardown();
        SetStatus(ssConnectionFailed, QStringLiteral("Not connected"));
        return false;
    }
    buffer_.clear();
    state_.store(ssReady);
    if (GetDetectTools())
        ProbeTools();
    // The probes are ordinary commands and may have lost the channel, so the state is asked again
    // instead of returning true.
    return IsConnected();
}

void TAutoSshClient::Disconnect()
{
    TXLocker locker(lock_);
    if (channel_.IsOpen() && !aborted_.load()) {
        // The root shell runs inside the user's shell, and Ctrl-D would end only the inner one.
        // Its rc folder is removed only after the outer shell has ended.
        if (inRoot_.load())
            ExitRoot();
        // The shell ends on Ctrl-D; "DONE" tells that the rc folder is gone.
        Exchange(&kCtrlD, {QByteArrayLiteral("DONE")}, {}, kDisconnectTimeoutMs);
    }
    Teardown();
    output_.clear();
    state_.store(ssIdle);
}

void TAutoSshClient::Abort()
{
    if (state_.exchange(ssAborted) == ssAborted && aborted_.load())
        return;
    // Set before the interrupt, so that a read in Exchange woken by it finds the flag and returns
    // Aborted.
    aborted_.store(true);
    channel_.Interrupt();
    // A command running on another thread closes the session itself.
    if (lock_.TryEnter(0)) {
        Teardown();
        lock_.Release();
    }
}

// True means that the prompt came back, not that the command succeeded; its exit code has to be
// asked for with LastExitCode.
bool TAutoSshClient::RunCommand(const QString& command)
{
    TXLocker locker(lock_);
    const QByteArray line = command.toUtf8() + '\n';
    return SendAndWait(&line, command, {PromptMarker().toUtf8()}, {});
}

// For lines that do not lead back to the usual prompt, such as a program that asks a question: the
// caller names the ending to wait for and, if wanted, a text that means failure.
bool TAutoSshClient::RunLine(const QString& text, const QString& expected, const QString& errorText)
{
    TXLocker locker(lock_);
    const QByteArray line = text.toUtf8() + '\n';
    QList<QByteArray> ends;
    if (!expected.isEmpty())
        ends.append(expected.toUtf8());
    return SendAndWait(&line, text, ends, errorText);
}

QString TAutoSshClient::Output() const
{
    // Waits while another thread runs a command, so the text returned is never half of one.
    TXLocker locker(lock_);
    return output_;
}

bool TAutoSshClient::ExecCommand(const QString& command, QString& output, bool compressed)
{
    TXLocker locker(lock_);
    output.clear();
    const int tools = tools_.load();
    // Packing needs gzip and one of the two encoders on the host; otherwise the command runs plain
    // and the caller sees no difference.
    if (!compressed || !(tools & stGzip) || !(tools & (stUuencode | stBase64))) {
        const bool ok = RunCommand(command);
        output = output_;
        return ok;
    }
    // The command's output is taken whole before it is packed, so that its
    // error output (which goes to the terminal) cannot fall into the block.
    const QString encoder = (tools & stUuencode)
        ? QStringLiteral("uuencode -m out")
        : QStringLiteral("{ echo 'begin-base64 644 out'; base64; echo '===='; }");
    // The closing (exit $_KL_S) puts the command's own exit code back into $?, where LastExitCode
    // reads it; without it the code would be that of unset. Both values go in with one arg call,
    // so a %2 inside the command stays as it is.
    const QString line = QStringLiteral("_KL_O=$(%1); _KL_S=$?; printf '%s\\n' \"$_KL_O\" | gzip -c | %2; "
                                        "unset _KL_O; (exit $_KL_S)")
                             .arg(command, encoder);
    const QByteArray bytes = line.toUtf8() + '\n';
    if (!SendAndWait(&bytes, command, {PromptMarker().toUtf8()}, {})) {
        output = output_;
        return false;
    }
    QByteArray data;
    QString why;
    // The prompt has already come back here, so damaged data needs no Resync; the shell is in
    // step.
    if (!DecodeCompressedOutput(output_, data, why)) {
        output_.clear();
        SetStatus(
            ssCommandFailed, ErrorText(command, QStringLiteral("the compressed output is damaged (%1)").arg(why)));
        return false;
    }
    output_ = trimBlankEdges(QString::fromUtf8(data));
    output = output_;
    return true;
}

// Must directly follow the command it asks about: the echo sets $? to 0 itself and replaces
// output_, so a second call gives 0. -1 means that the question failed or the answer was no
// number.
int TAutoSshClient::LastExitCode()
{
    TXLocker locker(lock_);
    if (!RunCommand(QStringLiteral("echo $?")))
        return -1;
    bool ok = false;
    const int code = output_.toInt(&ok);
    return ok ? code : -1;
}

bool TAutoSshClient::RemoteFileExists(const QString& path)
{
    TXLocker locker(lock_);
    if (!isSendablePath(path)) {
        SetStatus(ssCommandFailed, ErrorText(QStringLiteral("test -e"), QStringLiteral("invalid path")));
        return false;
    }
    QString output;
    // The echo prints the result of the test, so a missing file is not a failed command. False
    // therefore covers both a missing file and a command that did not get through.
    return ExecCommand(QStringLiteral("test -e %1; echo $?").arg(ShellQuotePath(path)), output, false)
        && output == QLatin1String("0");
}

// The tool gets empty input, so one that reads standard input ends at once. $? is that of the last
// command in the pipe, the tool itself, and its output is discarded so that only the number
// remains.
bool TAutoSshClient::ToolAvailable(const QString& toolCommand)
{
    TXLocker locker(lock_);
    return RunCommand(QStringLiteral("cat /dev/null | %1 > /dev/null 2>&1; echo $?").arg(toolCommand))
        && output_ == QLatin1String("0");
}

void TAutoSshClient::ProbeTools()
{
    int tools = 0;
    const std::pair<int, QString> probes[] = {
        {stGzip, QStringLiteral("gzip")},
        {stUuencode, QStringLiteral("uuencode -m t")},
        {stUudecode, QStringLiteral("uudecode --help")},
        {stBase64, QStringLiteral("base64")},
    };
    for (const auto& [bit, command] : probes) {
        // Collects the bits locally and stores them in one go, so ExecCommand does not see a
        // half-filled set.
        if (ToolAvailable(command))
            tools |= bit;
    }
    tools_.store(tools);
}

bool TAutoSshClient::WriteRemoteFile(const QString& name, const QString& folder, const QStringList& lines)
{
    QByteArray content;
    for (const QString& line : lines)
        content += line.toUtf8() + '\n';
    // Adds an empty line after the last one: the lines "a" and "b" are written as "a\nb\n\n", and
    // no lines at all still give one line feed.
    content += '\n';
    return WriteRemoteFile(name, folder, content);
}

bool TAutoSshClient::WriteRemoteFile(const QString& name, const QString& folder, const QByteArray& content)
{
    TXLocker locker(lock_);
    return WriteRemoteBytes(JoinRemotePath(folder, name), content);
}

bool TAutoSshClient::WriteRemoteBytes(const QString& path, const QByteArray& content)
{
    const QString shown = QStringLiteral("write ") + path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString base = path.mid(slash + 1);
    if (!isSendablePath(path) || base.isEmpty()) {
        SetStatus(ssCommandFailed, ErrorText(shown, QStringLiteral("invalid file name")));
        return false;
    }
    // Examples: "/etc/x" gives "/etc", "/x" gives "/" and plain "x" gives the current folder.
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);

    // The content travels base64-encoded into a shell variable, a piece per
    // line; nothing of it is ever read as a command.
    const QByteArray encoded = content.toBase64();
    qsizetype at = 0;
    // Runs at least once, so empty content still sets the variable to an empty string. 3000 bytes
    // make 4000 base64 characters, sent as lines of 3072 and 928. The first piece assigns instead
    // of appending, which drops what a broken-off write may have left.
    do {
        const QByteArray piece = encoded.mid(at, kWriteChunk);
        const QByteArray line = (at == 0 ? QByteArray("_KL_B='") : QByteArray("_KL_B=\"$_KL_B\"'")) + piece + "'\n";
        if (!SendAndWait(&line, shown, {PromptMarker().toUtf8()}, {}))
            return false;
        at += kWriteChunk;
    } while (at < encoded.size());

    // Decoded into a temporary file beside the target, checked against the
    // checksum of the content, given the mode a new file gets, then renamed
    // into place.
    const QString temporary = JoinRemotePath(folder, QStringLiteral(".") + base + QStringLiteral(".XXXXXX"));
    // The steps hang together by &&, so a bad checksum stops before the target is touched, and the
    // rm afterwards clears away the temporary file. mktemp makes it private to the user, hence the
    // chmod: with a umask of 022 the mode becomes 0666 & ~022 = 0644. The temporary file lies in
    // the target's folder, so mv is a plain rename.
    const QString finish
        = QStringLiteral("_KL_T=$(mktemp %1) && printf '%s' \"$_KL_B\" | base64 -d > \"$_KL_T\" && "
                         "[ \"$(cksum < \"$_KL_T\")\" = '%2 %3' ] && "
                         "chmod \"$(printf '%o' $((0666 & ~0$(umask))))\" \"$_KL_T\" && "
                         "mv -f \"$_KL_T\" %4 && echo _KL_WRITTEN_; rm -f \"$_KL_T\"; unset _KL_B _KL_T")
              .arg(ShellQuotePath(temporary), QString::number(PosixCksum(content)), QString::number(content.size()),
                  ShellQuotePath(path));
    const QByteArray line = finish.toUtf8() + '\n';
    if (!SendAndWait(&line, shown, {PromptMarker().toUtf8()}, {}))
        return false;
    // The marker is looked for as a whole line, because warnings from the steps before it may
    // stand in the same output.
    if (output_.split(QLatin1Char('\n')).contains(QLatin1String("_KL_WRITTEN_")))
        return true;
    const QString detail = output_.isEmpty() ? QStringLiteral("the file could not be written") : output_;
    SetStatus(ssCommandFailed, ErrorText(shown, detail));
    return false;
}

// With useFolder the script stays on the host and is written again only when its version differs.
// Without it the script goes into the home folder, runs once and is removed. An empty version
// never matches, so such a script is always written. The result tells whether the commands got
// through, not how the script exited.
bool TAutoSshClient::InstallScript(const QString& name, const QStringList& lines, QString& output,
    const QString& folder, bool useFolder, const QString& version)
{
    TXLocker locker(lock_);
    output.clear();
    const QString dir = useFolder ? folder : QStringLiteral("~/");
    const QString path = JoinRemotePath(dir, name);
    if (name.isEmpty() || !isSendablePath(path)) {
        SetStatus(ssCommandFailed, ErrorText(name, QStringLiteral("invalid script name")));
        return false;
    }
    const QString quoted = ShellQuotePath(path);

    bool current = false;
    if (useFolder) {
        // Trimmed because the answer from sed is trimmed too: a first line "#VER 1.2" prints "
        // 1.2", and CleanOutput makes "1.2" of it.
        const QString wanted = trimBlankEdges(version);
        // The version is what follows "#VER" on the script's first line.
        if (!wanted.isEmpty() && RemoteFileExists(path)
            && RunCommand(QStringLiteral("sed -n '1s/#VER//p' %1").arg(quoted)))
            current = output_ == wanted;
        if (!current && !dir.isEmpty() && !RunCommand(QStringLiteral("/bin/mkdir -p -- %1").arg(ShellQuotePath(dir))))
            return false;
    }
    if (!current) {
        if (!WriteRemoteFile(name, dir, lines))
            return false;
        if (!RunCommand(QStringLiteral("/bin/chmod +x -- %1").arg(quoted)))
            return false;
    }

    // A name without a slash would be searched for in PATH, hence the "./" in front.
    const bool ran = RunCommand(path.contains(QLatin1Char('/')) ? quoted : QStringLiteral("./") + quoted);
    // Kept now, because the rm below replaces output_. The rm runs even when the script failed, so
    // that the file does not stay behind.
    output = output_;
    if (useFolder)
        return ran;
    const bool removed = RunCommand(QStringLiteral("/bin/rm -f -- %1").arg(quoted));
    return ran && removed;
}

// Starts a root shell inside the user's shell. The user's prompt serves as the error text: if it
// shows up again, su has given up, and Resync finds the shell in step at once. For a login as root
// there is nothing to do, and inRoot_ stays false.
bool TAutoSshClient::SuRoot()
{
    TXLocker locker(lock_);
    if (inRoot_.load() || GetUserName() == QLatin1String("root"))
        return true;
    const QString command = QStringLiteral("su root -c \"%1\"").arg(ShellStart(true));
    const QByteArray line = command.toUtf8() + '\n';
    // su asks for the password, or (for a user allowed without one) starts
    // the root shell at once.
    bool ok = SendAndWait(&line, command, {QByteArrayLiteral("Password:"), RootPrompt.toUtf8()}, UserPrompt);
    if (ok && !endsWithIgnoringBlanks(buffer_, RootPrompt.toUtf8().toLower())) {
        // Typed into su's hidden prompt; the status of this step names no
        // command.
        QByteArray password = GetRootPassword().toUtf8() + '\n';
        ok = SendAndWait(&password, QString(), {RootPrompt.toUtf8()}, UserPrompt);
        password.fill('\0');
    }
    // Set before the probes, because PromptMarker then has to give the root prompt they wait for.
    inRoot_.store(ok);
    if (ok) {
        if (GetDetectTools())
            ProbeTools();
        return true;
    }
    SetStatus(state_.load(), QStringLiteral("\"su\" command failed. Check root password."));
    state_.store(ssAuthFailed);
    return false;
}

void TAutoSshClient::ExitRoot()
{
    TXLocker locker(lock_);
    // Also the way out for a login as root, where SuRoot never set the flag; an exit there would
    // end the session's only shell.
    if (!inRoot_.load())
        return;
    const QByteArray line("exit\n");
    if (SendAndWait(&line, QStringLiteral("exit"), {UserPrompt.toUtf8()}, {}))
        inRoot_.store(false);
}

namespace {

// A session for the one-shot functions, or null with the reason in `result`.
std::shared_ptr<TAutoSshClient> connectedOneShotClient(
    const QString& host, int port, const QString& user, const QString& password, QString& result)
{
    // A new client takes the host key handler and the key files from SshDefaults, so the one-shot
    // functions follow SetSshDefaults.
    auto client = std::make_shared<TAutoSshClient>();
    client->SetHost(host);
    client->SetPort(port);
    client->SetUserName(user);
    client->SetPassword(password);
    if (client->Connect())
        return client;
    result = client->LastStatus();
    return nullptr;
}

} // namespace

// Success leaves result empty, and the command's output is dropped then; the text is filled only
// on failure.
bool RunSshCommand(const QString& host, int port, const QString& user, QString& result, const QString& command,
    const QString& password)
{
    result.clear();
    auto client = connectedOneShotClient(host, port, user, password, result);
    if (!client)
        return false;
    QString output;
    if (!client->ExecCommand(command, output, false)) {
        result = client->LastStatus();
    } else {
        const int exitCode = client->LastExitCode();
        // The code is also -1 when the question itself failed. The client is no longer connected
        // or ready then, and its status explains more than the output.
        if (exitCode != 0)
            result = client->IsConnected() ? failedCommandText(output, exitCode) : client->LastStatus();
    }
    client->Disconnect();
    return result.isEmpty();
}

bool RunSshCommandList(const QString& host, int port, const QString& user, QString& result, const QStringList& commands,
    const QString& password)
{
    result.clear();
    auto client = connectedOneShotClient(host, port, user, password, result);
    if (!client)
        return false;
    for (const QString& command : commands) {
        QString output;
        if (!client->ExecCommand(command, output, false)) {
            result = client->LastStatus();
            // Closes the session at once; Disconnect below then skips its farewell, which would
            // have to wait for a shell that may not answer.
            client->Abort();
            break;
        }
        const int exitCode = client->LastExitCode();
        if (!client->IsConnected()) {
            result = client->LastStatus();
            client->Abort();
            break;
        }
        // A failing command does not end the list, and a later failure replaces the text: exit
        // codes 1, 0 and 2 leave the message of the third command.
        if (exitCode != 0)
            result = failedCommandText(output, exitCode);
    }
    client->Disconnect();
    return result.isEmpty();
}
