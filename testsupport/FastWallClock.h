#pragma once
// A real program whose wall clock runs 240 times as fast as the machine's,
// so that its minutes (the monitor's trend samples) pass in seconds:
// libfaketime preloaded into that program alone, beside whatever the test
// run preloads already (the connect check).
//
// Only the wall clock is sped up: its monotonic clock, and with it the
// program's timers, poll intervals and condition-variable waits, keep real
// time (a faked monotonic clock makes std::condition_variable's timed waits
// last for ages). The library goes to the sped-up program only: a process
// that merely skips it (FAKETIME_ONLY_CMDS) has its timed waits cut short.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

inline QString FakeTimeLibrary() { return QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"); }

// How many seconds of the sped-up wall clock pass in one real second.
constexpr int FastClockRate = 240;

// The environment of a program with the fast wall clock: base with the
// library put first in LD_PRELOAD.
inline QProcessEnvironment FastWallClockEnvironment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment())
{
    const QString preload = base.value(QStringLiteral("LD_PRELOAD"));
    base.insert(QStringLiteral("LD_PRELOAD"),
                preload.isEmpty() ? FakeTimeLibrary() : FakeTimeLibrary() + QLatin1Char(':') + preload);
    base.insert(QStringLiteral("FAKETIME"), QStringLiteral("+0 x%1").arg(FastClockRate));
    base.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    return base;
}

// A program folder for the roads that start a program from its folder (a
// monitor connect, the viewer's start-up): it holds a script of the
// program's name that becomes the real program, same process, with the
// fast wall clock.
class FastClockProgramFolder {
public:
    explicit FastClockProgramFolder(const QString& program)
    {
        if (!folder_.isValid() || !QFile::exists(FakeTimeLibrary()) || !QFile::exists(program))
            return;
        QFile script(QDir(folder_.path()).filePath(QFileInfo(program).fileName()));
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "LD_PRELOAD=\"%1${LD_PRELOAD:+:$LD_PRELOAD}\" FAKETIME='+0 x%2' "
                                    "FAKETIME_DONT_FAKE_MONOTONIC=1 exec '%3' \"$@\"\n")
                         .arg(FakeTimeLibrary())
                         .arg(FastClockRate)
                         .arg(program)
                         .toUtf8());
        script.close();
        ready_ = script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // False when the folder, the script, the program or libfaketime is missing.
    bool IsValid() const { return ready_; }
    QString Path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    bool ready_ = false;
};

} // namespace testsupport
