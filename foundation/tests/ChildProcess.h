#pragma once
// Helper programs of the tests started as child processes with posix_spawn.
// QProcess starts its children in a way ThreadSanitizer cannot follow (the
// parent's later reports are all false), posix_spawn it follows, so these
// tests run in sanitizer builds too.
#include "testsupport/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

struct ChildResult {
    bool exited = false;   // ended through exit, with exitCode
    int exitCode = -1;
    bool crashed = false;  // ended by a signal
    QString out;           // standard output (standard error when captured)
    QString err;
};

class ChildProcess {
public:
    // Starts helper (a program of the tests' helper folder) with args and
    // extra "NAME=value" environment entries; standard error is captured
    // unless forwardErrors.
    ChildProcess(const QString& helper, const QStringList& args, const QStringList& extraEnvironment = {},
                 bool forwardErrors = false)
    {
        const QByteArray program = QFile::encodeName(helperPath(helper));
        std::vector<QByteArray> argBytes{program};
        for (const QString& arg : args)
            argBytes.push_back(arg.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& arg : argBytes)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        std::vector<QByteArray> envBytes;
        for (const QString& entry : extraEnvironment)
            envBytes.push_back(entry.toLocal8Bit());
        for (char** entry = environ; *entry; ++entry) {
            const QByteArray existing(*entry);
            const QByteArray name = existing.left(existing.indexOf('=') + 1);
            bool replaced = false;
            for (const QByteArray& extra : envBytes)
                replaced = replaced || extra.startsWith(name);
            if (!replaced)
                envBytes.push_back(existing);
        }
        std::vector<char*> envp;
        for (QByteArray& entry : envBytes)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        outPath_ = QFile::encodeName(dir_.filePath(QStringLiteral("out")));
        errPath_ = QFile::encodeName(dir_.filePath(QStringLiteral("err")));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath_.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!forwardErrors)
            posix_spawn_file_actions_addopen(&actions, 2, errPath_.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid_, program.constData(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // Waits up to timeoutMs for the end; a child still running then is
    // killed and reported as neither exited nor crashed.
    ChildResult Wait(int timeoutMs = 60000)
    {
        ChildResult result;
        if (pid_ <= 0)
            return result;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        bool timedOut = false;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = 0;
        if (!timedOut) {
            result.exited = WIFEXITED(status);
            result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
            result.crashed = WIFSIGNALED(status);
        }
        result.out = QString::fromLocal8Bit(readAll(outPath_));
        result.err = QString::fromLocal8Bit(readAll(errPath_));
        return result;
    }

    // Starts and waits in one.
    static ChildResult Run(const QString& helper, const QStringList& args, const QStringList& extraEnvironment = {},
                           bool forwardErrors = false, int timeoutMs = 60000)
    {
        ChildProcess child(helper, args, extraEnvironment, forwardErrors);
        return child.Wait(timeoutMs);
    }

private:
    static QByteArray readAll(const QByteArray& path)
    {
        QFile file(QFile::decodeName(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    QByteArray outPath_;
    QByteArray errPath_;
    pid_t pid_ = 0;
};

} // namespace testsupport
