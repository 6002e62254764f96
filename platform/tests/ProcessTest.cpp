/*
 * Checks the process functions against real processes: finding them by pid or name, starting them
 * detached, waiting for their end and reading their parent and state. The children are mainly runs
 * of platform_process_child, copied under a random name where a lookup by name is tested, so that
 * no other program can match. startProgram() detaches what it starts, so KillAtEnd has to end
 * those programs when a test stops early. Where the test itself must be the parent, it uses
 * QProcess or fork() instead.
 */
#include "platform/Process.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <climits>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::process;

namespace {

QString helperProgram() { return testsupport::helperPath(QStringLiteral("platform_process_child")); }

QString randomSuffix() { return QString::number(QRandomGenerator::global()->generate(), 16); }

// Takes a new snapshot of the process list on each call, so the answer follows a process that
// starts or ends between calls.
std::optional<ProcessInfo> listed(qint64 pid)
{
    for (const ProcessInfo& info : listProcesses())
        if (info.pid == pid)
            return info;
    return std::nullopt;
}

// Kills a started program when the test ends, however it ends.
struct KillAtEnd {
    qint64 pid;
    ~KillAtEnd()
    {
        // The check for pid > 0 matters: kill() with 0 or -1 would signal the test's own process
        // group or every process it is allowed to signal.
        if (pid > 0 && isRunning(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Process, FindsItselfByPidAndAChildByEveryFormOfItsName)
{
    const QString self = QCoreApplication::applicationFilePath();
    const std::optional<ProcessInfo> own = listed(::getpid());
    ASSERT_TRUE(own.has_value());
    // Both sides are resolved, so a symlink on the way to the test program makes no difference.
    EXPECT_EQ(QFileInfo(own->executable).canonicalFilePath(), QFileInfo(self).canonicalFilePath());

    // Looked up by name: only a child of this test, under a name of its own,
    // so no lookup can match a program of the user's.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = QStringLiteral("klfind-") + randomSuffix();
    ASSERT_TRUE(QFile::copy(helperProgram(), folder.filePath(name)));
    const qint64 pid = startProgram(folder.filePath(name), {QStringLiteral("--sleep=-1")});
    // Declared before the next ASSERT, which returns from the test on failure; the destructor then
    // still ends the child.
    KillAtEnd killer{pid};
    ASSERT_GT(pid, 0);
    // Polled instead of asked once, so that the test does not depend on how soon the new program
    // shows up in the list.
    ASSERT_TRUE(testsupport::waitUntil([&] { return findProcessByName(name) == pid; }));
    QString mixed = name;
    mixed[0] = mixed[0].toUpper();
    // Queries come in Windows style: case, the .exe suffix and a Windows folder in front must not
    // matter. "C:\Program Files\klfind-1f.exe" finds klfind-1f.
    for (const QString& query : {name.toUpper() + QStringLiteral(".EXE"), mixed + QStringLiteral(".exe"),
                                 QStringLiteral("C:\\Program Files\\") + name + QStringLiteral(".exe")})
        EXPECT_EQ(findProcessByName(query), pid) << qPrintable(query);
    // Near misses: one character more, one fewer, and ".exe", which leaves no name once the suffix
    // is gone. None may match some other process.
    for (const QString& query : {QString(), QStringLiteral(".exe"), name + QStringLiteral("x"), name.chopped(1),
                                 QStringLiteral("no-such-program-") + randomSuffix()})
        EXPECT_EQ(findProcessByName(query), -1) << qPrintable(query);
}

TEST(Process, StartedProgramIsFoundAndWaitedFor)
{
    // A copy under a name of its own, so that only this test's child matches.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // With all 8 hex digits the name has 16 characters, one more than the 15 that Linux keeps in
    // comm, so a lookup that relied on comm would miss it.
    const QString name = QStringLiteral("KlChild-") + randomSuffix();
    const QString program = folder.path() + QLatin1Char('/') + name;
    ASSERT_TRUE(QFile::copy(helperProgram(), program));

    const qint64 pid = startProgram(program, {QStringLiteral("--sleep=-1")});
    KillAtEnd killer{pid};
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(isRunning(pid));
    EXPECT_TRUE(testsupport::waitUntil([&] { return findProcessByName(name) == pid; }));
    EXPECT_EQ(findProcessByName(name.toLower() + QStringLiteral(".EXE")), pid);
    EXPECT_EQ(listed(pid).value_or(ProcessInfo{}).executable, program);

    // Removing the running program's file does not hide it.
    ASSERT_TRUE(QFile::remove(program));
    // Linux appends " (deleted)" to the target of /proc/PID/exe once the file is gone. The
    // expected path has no such ending, so it must not reach the caller.
    EXPECT_EQ(listed(pid).value_or(ProcessInfo{}).executable, program);
    EXPECT_EQ(findProcessByName(name), pid);

    // Detached: the program is not our child and outlives us.
    EXPECT_GT(parentPid(pid), 0);
    EXPECT_NE(parentPid(pid), ::getpid());

    // A limit of 0 only asks, and 50 runs out. Both give false because the program is still
    // running.
    EXPECT_FALSE(waitForExit(pid, 0));
    EXPECT_FALSE(waitForExit(pid, 50));
    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(waitForExit(pid, 60000));
    EXPECT_FALSE(isRunning(pid));
    EXPECT_EQ(findProcessByName(name), -1);
}

TEST(Process, ScriptIsFoundByItsOwnName)
{
    // The kernel runs a "#!" script's interpreter: it is the executable and
    // argv[0], and the script is only an argument.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = QStringLiteral("ks") + randomSuffix();
    const QString script = folder.path() + QLatin1Char('/') + name;
    {
        // The inner scope flushes and closes the file before the script is started, since Linux
        // refuses to execute a file that is open for writing.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!" + QFile::encodeName(helperProgram()) + " --sleep=-1\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const qint64 pid = startProgram(script, {});
    KillAtEnd killer{pid};
    EXPECT_TRUE(testsupport::waitUntil([&] { return findProcessByName(name + QStringLiteral(".exe")) == pid; }))
        << findProcessByName(name);
    EXPECT_EQ(listed(pid).value_or(ProcessInfo{}).script, script);
}

TEST(Process, ArgumentsReachTheChildUnchanged)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString argvFile = work.path() + QStringLiteral("/argv");
    // These entries would be split, expanded or run if a shell stood in between. "touch pwned"
    // would then leave the file pwned in the working folder and "> out" the file out, which the
    // last two checks look for.
    const QStringList payload = {
        QStringLiteral("two words"),        QStringLiteral("\"double\" quotes"),
        QStringLiteral("'single'"),         QStringLiteral("$(touch pwned)"),
        QStringLiteral("`touch pwned`"),    QStringLiteral("a; touch pwned"),
        QStringLiteral("a && b | c > out"), QString(),
        QStringLiteral("back\\slash"),      QStringLiteral("*"),
        QStringLiteral("$HOME"),            QString::fromUtf8("\xc3\xbcml\xc3\xa4ut \xe2\x82\xac"),
        QStringLiteral("-Embedding"),       QStringLiteral("  spaces around  "),
        QStringLiteral("line\nbreak"),
    };
    const QStringList arguments = QStringList{QStringLiteral("--argv-file=") + argvFile} + payload;
    const qint64 pid = startProgram(helperProgram(), arguments, work.path());
    KillAtEnd killer{pid};
    ASSERT_TRUE(waitForExit(pid, 60000));

    // The child writes its working folder, its program and then its arguments, each ended by a
    // NUL. "d\0p\0a\0" splits into d, p, a and an empty piece, and that last piece is dropped
    // below. An empty argument stays as an empty record.
    QByteArrayList records = readFile(argvFile).split('\0');
    ASSERT_GE(records.size(), 2);
    records.removeLast();   // after the last NUL
    EXPECT_EQ(QFile::decodeName(records.takeFirst()), QDir(work.path()).canonicalPath());
    EXPECT_EQ(QFile::decodeName(records.takeFirst()), helperProgram());
    QStringList received;
    for (const QByteArray& record : records)
        received.append(QFile::decodeName(record));
    EXPECT_EQ(received, arguments);
    EXPECT_FALSE(QFile::exists(work.path() + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFile::exists(work.path() + QStringLiteral("/out")));
}

TEST(Process, ProgramThatCannotStartIsAnError)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString plainFile = folder.path() + QStringLiteral("/notes.txt");
    {
        QFile file(plainFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a program\n");
    }
    struct Case {
        QString program;
        QStringList arguments;
        QString workingFolder;
        QString mentioned;   // the message names what is wrong
    };
    const QString missingProgram = QStringLiteral("no-such-program-") + randomSuffix();
    // The last case holds a NUL inside an argument. Arguments are passed as C strings, so the
    // child would receive just "a"; the call has to fail instead. Cases with a null mentioned
    // check the exception alone.
    const Case cases[] = {
        {folder.path() + QStringLiteral("/klmon"), {}, {}, folder.path() + QStringLiteral("/klmon")},
        {missingProgram, {}, {}, missingProgram},
        {QString(), {}, {}, QString()},
        {folder.path(), {}, {}, folder.path()},
        {plainFile, {}, {}, plainFile},
        {helperProgram(), {}, folder.path() + QStringLiteral("/gone"), folder.path() + QStringLiteral("/gone")},
        {helperProgram(), {QStringLiteral("a") + QChar(0) + QStringLiteral("b")}, {}, QString()},
    };
    for (const Case& c : cases) {
        try {
            startProgram(c.program, c.arguments, c.workingFolder);
            ADD_FAILURE() << "started " << qPrintable(c.program);
        } catch (const ProcessError& error) {
            EXPECT_TRUE(QString::fromStdString(error.what()).contains(c.mentioned)) << error.what();
        }
    }
}

TEST(Process, ParentPidReadsStatusLinesOfOddNames)
{
    // A name that misleads a parser that stops at the first ')'.
    const QByteArray oddName = "a) S 1 (b)";
    // Started with QProcess because this test must be the parent, which a detached start would not
    // give.
    QProcess child;
    child.start(helperProgram(), {QStringLiteral("--name=") + QString::fromLatin1(oddName), QStringLiteral("--sleep=-1")});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    const QString comm = QStringLiteral("/proc/%1/comm").arg(pid);
    // Waits until the child has taken its odd name, since before that the parent lookup would not
    // meet it. trimmed() removes the newline at the end of comm.
    ASSERT_TRUE(testsupport::waitUntil([&] { return readFile(comm).trimmed() == oddName; }));

    // The child's stat line looks like "4711 (a) S 1 (b)) S 4242 ...". Cut at the first ')', the
    // parent would read as 1; cut at the last, it is 4242.
    EXPECT_EQ(parentPid(pid), ::getpid());
    EXPECT_EQ(parentPid(::getpid()), ::getppid());
    // INT_MAX lies above any pid Linux hands out. A pid without a process counts as already ended,
    // so waiting for it succeeds at once.
    for (const qint64 bad : {qint64(-1), qint64(0), qint64(INT_MAX)}) {
        EXPECT_EQ(parentPid(bad), -1);
        EXPECT_FALSE(isRunning(bad));
        EXPECT_TRUE(waitForExit(bad, 0));
    }
    child.kill();
    child.waitForFinished();
}

TEST(Process, ZombieCountsAsEnded)
{
    const pid_t pid = ::fork();
    // _exit() ends the child without running exit handlers or flushing output buffers copied from
    // the test.
    if (pid == 0)
        ::_exit(0);
    ASSERT_GT(pid, 0);
    // A zombie still answers kill(pid, 0), so waitForExit() has to look at the process state to
    // see the end.
    EXPECT_TRUE(waitForExit(pid, 60000));
    EXPECT_EQ(readStat(pid).value_or(ProcessStat{}).state, 'Z');   // not reaped yet
    EXPECT_FALSE(isRunning(pid));
    EXPECT_FALSE(listed(pid).has_value());
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(waitForExit(pid, 0));
}
