/*
 * Drives one shell session through login, script run and logout, and turns the script's output
 * into counters. LoadScript must have given at least one line before Collect, and Connect names
 * the host and logs in. The session's status handler, Collect and the text getters share the error
 * text, last output and collect time under textLock_, while table_ is used outside that lock.
 */
#include "monitor/linux/LinuxPerfMon.h"

#include <QFile>
#include <QFileInfo>

TLinuxPerfMon::TLinuxPerfMon() : session_(std::make_shared<TAutoSshClient>())
{
    session_->SetShellMode(1);
    session_->SetOnStatus([this](TAutoSshClient&, const QString& text) {
        std::lock_guard hold(textLock_);
        errorText_ = text;
    });
}

TLinuxPerfMon::~TLinuxPerfMon()
{
    // The handler writes into this object's members, so it is taken off before the logout below
    // can produce another status.
    session_->SetOnStatus({});
    if (session_->IsConnected())
        Disconnect();
}

void TLinuxPerfMon::LoadScript(const QString& path)
{
    // Cleared before the file is opened, so a failed load leaves no old script behind and Collect
    // throws instead of running it.
    scriptLines_.clear();
    scriptPath_ = path;
    scriptVersion_.clear();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw ELinuxPerfMonError(QStringLiteral("Collect script \"%1\" does not exist.").arg(path));
    const QString text = QString::fromUtf8(file.readAll());
    // An empty file splits into one empty string; the last loop below removes it, so Collect
    // treats such a file as not loaded.
    scriptLines_ = text.split(QLatin1Char('\n'));
    for (QString& line : scriptLines_)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // The writer adds the final line break itself.
    while (!scriptLines_.isEmpty() && scriptLines_.last().isEmpty())
        scriptLines_.removeLast();
    if (!scriptLines_.isEmpty() && scriptLines_.first().contains(QLatin1String("#VER")))
        scriptVersion_ = scriptLines_.first().mid(4).trimmed();
}

QString TLinuxPerfMon::ScriptNameOnServer() const
{
    return QFileInfo(scriptPath_).fileName() + QLatin1Char('.') + session_->GetLocalHostName();
}

bool TLinuxPerfMon::CredentialsChanged(const QString& user, const QString& password, int port,
                                       const QString& rootPassword) const
{
    return user != session_->GetUserName() || password != session_->GetPassword() || port != session_->GetPort()
        || rootPassword != session_->GetRootPassword();
}

bool TLinuxPerfMon::SetCredentials(const QString& user, const QString& password, int port,
                                   const QString& rootPassword)
{
    if (!CredentialsChanged(user, password, port, rootPassword))
        return true;
    // Remembered before Disconnect, since afterwards the session no longer tells that it has to be
    // opened again with the new login.
    const bool wasConnected = session_->IsConnected();
    if (wasConnected)
        Disconnect();
    session_->SetUserName(user);
    session_->SetPassword(password);
    session_->SetPort(port);
    session_->SetRootPassword(rootPassword);
    return wasConnected ? Connect(session_->GetHost()) : true;
}

bool TLinuxPerfMon::Connect(const QString& host)
{
    if (session_->IsConnected())
        Disconnect();
    {
        // Cleared after the old session is closed, so a status from that logout does not show as a
        // failure of the new one.
        std::lock_guard hold(textLock_);
        errorText_.clear();
        lastOutput_.clear();
    }
    session_->SetHost(host);
    if (!session_->Connect())
        return false;
    if (!session_->GetRootPassword().isEmpty() && !session_->SuRoot())
        return false;
    return true;
}

void TLinuxPerfMon::Disconnect()
{
    // Root is left first, while the shell that entered it is still open.
    if (session_->IsConnected() && session_->InRoot())
        session_->ExitRoot();
    session_->Disconnect();
}

bool TLinuxPerfMon::Collect(bool disconnectAfter)
{
    if (scriptLines_.isEmpty())
        throw ELinuxPerfMonError(QStringLiteral("Collect script is not loaded."));
    {
        std::lock_guard hold(textLock_);
        lastOutput_.clear();
    }
    QString output;
    const bool ok = session_->InstallScript(ScriptNameOnServer(), scriptLines_, output, serverFolder_, keepScript_,
                                            scriptVersion_);
    {
        std::lock_guard hold(textLock_);
        // Kept on failure too, so LastOutput shows what a failed run gave back; lastCollect_ and
        // the table change only on success.
        lastOutput_ = output;
        if (ok)
            lastCollect_ = QDateTime::currentDateTime();
    }
    if (ok)
        table_.Parse(output);
    if (disconnectAfter)
        Disconnect();
    return ok;
}

QString TLinuxPerfMon::ErrorText() const
{
    std::lock_guard hold(textLock_);
    return errorText_;
}

QDateTime TLinuxPerfMon::LastCollectTime() const
{
    std::lock_guard hold(textLock_);
    return lastCollect_;
}

QString TLinuxPerfMon::LastOutput() const
{
    std::lock_guard hold(textLock_);
    return lastOutput_;
}
