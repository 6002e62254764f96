// Fatal errors, service detection, switches, the data folder, the
// exception filter and crash reports.
#include "foundation/CommandLine.h"
#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/ExceptionFilter.h"
#include "foundation/FatalError.h"
#include "foundation/ProcessLookup.h"
#include "foundation/ServiceProcess.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Ticks.h"
#include "ChildProcess.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>

namespace {

using testsupport::ChildResult;

// Runs a helper with its standard error captured. A child that outlasts the 20 seconds is killed
// and comes back as neither exited nor crashed, which is what the expectation catches.
ChildResult runChild(const QString& helper, const QStringList& args)
{
    const ChildResult r = testsupport::ChildProcess::Run(helper, args, {}, false, 20000);
    EXPECT_TRUE(r.exited || r.crashed) << "still running after 20 s";
    return r;
}

// Exceptions named like the ones the filter knows, and one derived class.
class TNWException : public Exception {
public:
    using Exception::Exception;
};
// An ordinary catch of TNWException would also take this class. The filter goes by the exact
// class, so this one tells the two ways of matching apart.
class TNWDerivedException : public TNWException {
public:
    using TNWException::TNWException;
};
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

} // namespace

TEST(FatalAppError, ShowsTheBoxOnceAndEndsWithExitCode1)
{
    const ChildResult r = runChild(QStringLiteral("foundation_fatal_child"),
                                   {QStringLiteral("0"), QStringLiteral("No monitor"), QStringLiteral("twice")});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 1);
    // Neither "after first" nor "after second" is printed, as it is in mode 1, so the process
    // ended inside the first call.
    EXPECT_EQ(r.out, QStringLiteral("hook: No monitor\n"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("Error: Initialization failed. No monitor.\nApplication will be terminated.")))
        << r.err.toStdString();
}

TEST(FatalAppError, ModesOneTwoAndThree)
{
    // 1: box, windows destroyed, the process goes on; a second call does nothing.
    ChildResult r = runChild(QStringLiteral("foundation_fatal_child"),
                             {QStringLiteral("1"), QStringLiteral("Bad"), QStringLiteral("twice")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QStringLiteral("hook: Bad\nafter first\nafter second\n"));
    // The output goes on to "after second", yet the box text is there only once: the second call
    // returned without showing it again.
    EXPECT_EQ(r.err.count(QStringLiteral("Initialization failed. Bad.")), 1);
    // 2: "Critical error" box, then the event loop quits.
    r = runChild(QStringLiteral("foundation_fatal_child"), {QStringLiteral("2"), QStringLiteral("Disk gone")});
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Critical error. Disk gone.\nApplication will be terminated.")));
    // 3: no box at all.
    r = runChild(QStringLiteral("foundation_fatal_child"), {QStringLiteral("3"), QStringLiteral("Quiet")});
    EXPECT_EQ(r.exitCode, 1);
    // Only the box is left out in this mode. The hook still gets the message and the exit code is
    // still 1.
    EXPECT_EQ(r.out, QStringLiteral("hook: Quiet\n"));
    EXPECT_FALSE(r.err.contains(QStringLiteral("Quiet")));
}

TEST(CrashHandler, FaultsLeaveABacktraceInTheLogFolder)
{
    // Both ways must end the child by a signal, the uncaught exception included, and leave a
    // report that names the cause.
    for (const QString& how : {QStringLiteral("signal"), QStringLiteral("throw")}) {
        SCOPED_TRACE(how.toStdString());
        const ChildResult r = runChild(QStringLiteral("foundation_crash_child"), {how});
        EXPECT_TRUE(r.crashed);
        // The child prints the path of its report as its only output, so the test need not know
        // how the file is named.
        const QString reportPath = r.out.trimmed();
        EXPECT_TRUE(reportPath.startsWith(platform::paths::logFolder())) << reportPath.toStdString();
        QFile report(reportPath);
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        EXPECT_TRUE(text.contains(how == QLatin1String("throw")
                                      ? QStringLiteral("uncaught EBrokenInvariant: the index went wrong")
                                      : QStringLiteral("SIGSEGV")))
            << text.toStdString();
        // Frames are recognised by the program name followed by an opening bracket, the form in
        // which glibc prints a symbolised frame.
        EXPECT_TRUE(text.contains(QStringLiteral("foundation_crash_child("))) << "no backtrace frames";
        report.remove();
    }
}

TEST(ServiceProcess, InstallSwitchesOrNoDisplay)
{
    QProcessEnvironment withDisplay;
    withDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    // A default constructed environment is empty. Passing the environment in keeps the result
    // independent of whether the test itself runs with a display.
    const QProcessEnvironment none;
    EXPECT_FALSE(IsServiceProcess({}, withDisplay));
    EXPECT_TRUE(IsServiceProcess({}, none));
    // Each install switch makes it a service even though a display is there. Dash and slash both
    // work, and case does not matter.
    EXPECT_TRUE(IsServiceProcess({QStringLiteral("/INSTALL")}, withDisplay));
    EXPECT_TRUE(IsServiceProcess({QStringLiteral("-uninstall")}, withDisplay));
    EXPECT_FALSE(IsServiceProcess({QStringLiteral("install")}, withDisplay)); // not a switch
    QProcessEnvironment offscreen;
    // Without DISPLAY this would count as a service, but a chosen Qt platform is enough to make it
    // an ordinary program.
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    EXPECT_FALSE(IsServiceProcess({}, offscreen));
}

TEST(CommandLine, SwitchesTakeDashOrSlashAndIgnoreCase)
{
    const QStringList args = {QStringLiteral("FS1"), QStringLiteral("/m"), QStringLiteral("-Embedding")};
    EXPECT_TRUE(FindCmdLineSwitch(args, QStringLiteral("M")));
    EXPECT_TRUE(FindCmdLineSwitch(args, QStringLiteral("embedding")));
    // FS1 is among the arguments but has no dash or slash, so it is a plain parameter and not a
    // switch.
    EXPECT_FALSE(FindCmdLineSwitch(args, QStringLiteral("FS1")));
    EXPECT_FALSE(FindCmdLineSwitch(args, QStringLiteral("D")));
}

TEST(CommandLine, SwitchValueIsTheNextParameterUnlessItIsASwitch)
{
    const QStringList args = {QStringLiteral("-node"), QStringLiteral("a,b"), QStringLiteral("/COUNTER"),
                              QStringLiteral("-position"), QStringLiteral("-nodes"), QStringLiteral("x")};
    // The index counts from 0 within the given list, and -1 means not found.
    EXPECT_EQ(GetSwitchIndex(args, QStringLiteral("NODE")), 0);
    EXPECT_EQ(GetSwitchValue(args, QStringLiteral("node")), QStringLiteral("a,b"));
    EXPECT_EQ(GetSwitchValue(args, QStringLiteral("counter")), QString()) << "followed by a switch";
    // "-node" comes first in the list and is a prefix of "-nodes". A prefix match in either
    // direction would give "a,b" here or mix up the two switches above.
    EXPECT_EQ(GetSwitchValue(args, QStringLiteral("nodes")), QStringLiteral("x")) << "whole names only";
    EXPECT_EQ(GetSwitchIndex(args, QStringLiteral("defaultpos")), -1);
    // There is no element after the last one, so the lookup must stop at the end of the list and
    // return an empty string.
    EXPECT_EQ(GetSwitchValue({QStringLiteral("-node")}, QStringLiteral("node")), QString()) << "last parameter";
}

TEST(DataFolder, FolderPartsAndFileLookup)
{
    SetDataFolderNames(QStringLiteral("Kalmora"), QStringLiteral("6.x"));
    const QString machine = platform::paths::machineDataFolder();
    EXPECT_EQ(GetDataFolder(), machine + QStringLiteral("/Kalmora/6.x/"));
    // The subfolder goes between the application and the version, not at the end. Its trailing
    // backslash is dropped, and the result ends in exactly one slash.
    EXPECT_EQ(GetDataFolder(QStringLiteral("Reports\\")), machine + QStringLiteral("/Kalmora/Reports/6.x/"));
    // The folder must be there once its path has been asked for; the test makes only the Default
    // folder below it.
    EXPECT_TRUE(QDir(GetDataFolder()).exists());

    // A file in the profile folder is found, also when named with a leading "\".
    const QString profile = GetDataFolder() + QStringLiteral("Default");
    QDir().mkpath(profile);
    QFile file(profile + QStringLiteral("/nwpp.cnt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(GetDataFilePath(QStringLiteral("\\nwpp.cnt")), profile + QStringLiteral("/nwpp.cnt"));
    // Missing everywhere: the program folder's path all the same.
    EXPECT_EQ(GetDataFilePath(QStringLiteral("missing.xml")),
              platform::paths::programFolder() + QStringLiteral("/missing.xml"));
    // The names outlast this test, so they are cleared for the tests that follow. With both empty,
    // their parts vanish from the path without leaving double slashes.
    SetDataFolderNames(QString(), QString());
    EXPECT_EQ(GetDataFolder(QStringLiteral("Logs")), machine + QStringLiteral("/Logs/"));
}

TEST(ExceptionFilter, MatchesExactClassesOnly)
{
    EXPECT_TRUE(IsFilteredException(TNWException(QStringLiteral("x"))));
    EXPECT_TRUE(IsFilteredException(EFOpenError(QStringLiteral("x"))));
    EXPECT_FALSE(IsFilteredException(TNWDerivedException(QStringLiteral("x"))));
    EXPECT_FALSE(IsFilteredException(std::runtime_error("x")));
    // The name comes without the unnamed namespace the class lives in, and it is that of the
    // derived class.
    EXPECT_EQ(ExceptionClassName(TNWDerivedException(QStringLiteral("x"))), QStringLiteral("TNWDerivedException"));
}

TEST(ExceptionFilter, FilteredGetAPlainBoxOthersAReport)
{
    QStringList boxes;
    // Collects the texts instead of showing boxes, which would wait for a user. The lambda refers
    // to a local, so the handler is reset at the end of the test.
    SetMessageBoxHandler([&](const QString& text, const QString&, MessageBoxKind) { boxes << text; });
    const QString report = platform::paths::logFolder() + QLatin1Char('/')
                           + QCoreApplication::applicationName() + QStringLiteral(".crash");
    // A report left by an earlier run would break the check below that a filtered exception writes
    // none.
    QFile::remove(report);

    HandleUncaughtException(std::make_exception_ptr(TNWException(QStringLiteral("Volume not mounted"))),
                            QStringLiteral("event loop"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Volume not mounted")});
    EXPECT_FALSE(QFile::exists(report));

    HandleUncaughtException(std::make_exception_ptr(TNWDerivedException(QStringLiteral("Odd"))),
                            QStringLiteral("event loop"));
    // An unfiltered exception gets a box too; the report file is what sets it apart. The report
    // line is made of the class, the place passed in and the message.
    EXPECT_EQ(boxes.size(), 2);
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("TNWDerivedException in event loop: Odd"));
    SetMessageBoxHandler({});
}

TEST(ProcessLookup, FindsThisProgramAndListsIt)
{
    const qint64 self = QCoreApplication::applicationPid();
    const QString program = QCoreApplication::applicationName();
    // Starts with an entry no process can have, to show that the call replaces the content instead
    // of adding to it.
    QList<ProcessListEntry> list{{QStringLiteral("stale"), -5}};
    GetProcessList(list);
    // Looks through list by reference at the time of the call and returns cend() when the pid is
    // missing.
    const auto entryOf = [&](qint64 pid) {
        return std::find_if(list.cbegin(), list.cend(), [&](const ProcessListEntry& e) { return e.pid == pid; });
    };
    ASSERT_NE(entryOf(self), list.cend());
    EXPECT_TRUE(entryOf(self)->executable.endsWith(QLatin1Char('/') + program)) << entryOf(self)->executable.toStdString();
    EXPECT_EQ(entryOf(-5), list.cend()); // the list was cleared first

    // By name: a child of this test under a name of its own, so that no
    // program of the user's can answer.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = QStringLiteral("klfind-%1").arg(self);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), folder.filePath(name)));
    // The long sleep only keeps the child listed while it is searched for; it is killed well
    // before the 600 seconds are over.
    const qint64 child = platform::process::startProgram(folder.filePath(name), {QStringLiteral("600")});
    // This must stop the test before the kill below. On POSIX, kill with pid -1 signals every
    // process the user may signal, and pid 0 the test's own process group.
    ASSERT_GT(child, 0);
    qint64 found = -1;
    // The child may not be visible under its new name at once, so the lookup is repeated and found
    // keeps the last answer. Upper case and the .EXE ending must both be ignored for a match.
    testsupport::waitUntil([&] { return (found = FindProcessByName(name.toUpper() + QStringLiteral(".EXE"))) == child; });
    ::kill(pid_t(child), SIGKILL);
    // The child is ended and waited for before the results are checked, so a failed lookup leaves
    // no sleeping process behind.
    platform::process::waitForExit(child, 5000);
    EXPECT_EQ(found, child);
    EXPECT_EQ(FindProcessByName(name + QStringLiteral("-none.exe")), -1);
}

TEST(ProcessLookup, TicksElapsedFollowsTheTickCounter)
{
    // The counter starts two ticks before its 32-bit wrap. Ten ticks later it reads 8, and the
    // unsigned difference is still 10. Exactly the asked time counts as elapsed, unlike in
    // TimeoutExpired.
    platform::ticks::TestClock clock(0xFFFFFFFEu);
    const std::uint32_t start = platform::ticks::now();
    EXPECT_FALSE(TicksElapsed(start, 10));
    clock.advance(10);
    EXPECT_TRUE(TicksElapsed(start, 10));
}
