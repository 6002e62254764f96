#pragma once
// The real klmon as a child of the test, with the test program's private
// home, and a client of it: started, killed outright or signalled, and
// started again on the same home.
#include "foundation/KlMonClient.h"
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "platform/NamedEvent.h"

#include <QProcess>

#include <csignal>

class KlmonUnderTest {
public:
    explicit KlmonUnderTest(const QStringList& arguments = {QStringLiteral("-Embedding")})
        : KlmonUnderTest(QProcessEnvironment::systemEnvironment(), arguments)
    {
    }
    // Started with an environment of its own (such as a fast wall clock).
    explicit KlmonUnderTest(const QProcessEnvironment& environment,
                            const QStringList& arguments = {QStringLiteral("-Embedding")})
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(KAL_KLMON_PATH), arguments);
    }
    ~KlmonUnderTest()
    {
        services_.reset();
        client_.reset();
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    KlmonUnderTest(const KlmonUnderTest&) = delete;
    KlmonUnderTest& operator=(const KlmonUnderTest&) = delete;

    bool WaitReady(int timeoutMs = 30000)
    {
        return platform::NamedEvent::createOrOpen(MonitorSyncEventName).wait(timeoutMs);
    }
    // The client services of the monitor, connected on first use.
    TRemoteKlClient& Services()
    {
        if (!services_) {
            client_ = CreateMonitorClient();
            if (!client_->Connect())
                throw std::runtime_error("klmon does not take the client");
            services_ = TRemoteKlClient::Create(client_, {});
        }
        return *services_;
    }
    IRemoteClientEx& Client()
    {
        Services();
        return *client_;
    }
    std::shared_ptr<IRemoteClientEx> SharedClient()
    {
        Services();
        return client_;
    }
    // Drops the client, then the process: SIGKILL, nothing runs after it.
    void KillOutright()
    {
        services_.reset();
        client_.reset();
        ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(10000);
    }
    void Signal(int number) { ::kill(pid_t(process_.processId()), number); }
    bool WaitEnd(int timeoutMs)
    {
        return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
    }
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    int ExitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }
    void DropClient()
    {
        services_.reset();
        if (client_)
            client_->Disconnect();
        client_.reset();
    }

private:
    QProcess process_;
    std::shared_ptr<IRemoteClientEx> client_;
    std::shared_ptr<TRemoteKlClient> services_;
};
