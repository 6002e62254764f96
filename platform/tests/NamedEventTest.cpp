/*
 * Exercises events that live as one file per name in the runtime folder and are shared between
 * processes. The tests drive an event from three sides: through handles in this process, through
 * raw records written into its file, and through a platform_event_child whose printed lines show
 * how far it has got. The rule behind the record and child tests is that a set counts while its
 * setter lives, which is why a record names the setter's pid, start time and boot id. The last
 * test turns to the mapping from event names to file names.
 */
#include "platform/NamedEvent.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

using platform::NamedEvent;
using platform::NamedEventError;

namespace {

// A platform_event_child run by QProcess, so that the test sees its output
// and can kill it; killed at the end of the test at the latest.
class EventChild {
public:
    explicit EventChild(const QStringList& arguments)
    {
        // Stderr goes straight to the test's own stderr, while stdout stays captured because
        // waitForLine() reads it.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(testsupport::helperPath(QStringLiteral("platform_event_child")), arguments);
        process_.waitForStarted();
    }
    ~EventChild()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    QProcess& process() { return process_; }

    // Output is gathered in output_ across calls, so a line that arrives in two reads, or together
    // with an earlier one, is still found. Lines are not taken out again: asking twice for the
    // same line succeeds at once.
    bool waitForLine(const QByteArray& line)
    {
        return testsupport::waitUntil([&] {
            output_ += process_.readAllStandardOutput();
            return output_.split('\n').contains(line);
        }, 60000);
    }

private:
    QProcess process_;
    QByteArray output_;
};

// Gives an empty array for a missing file as well as for an empty one, so callers have to check
// what they got.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncating matters because the records differ in length: a short one must not keep the tail of a
// longer one. The ASSERT leaves this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// The mask keeps the set-id and sticky bits too, so an unexpected one fails the comparison. When
// stat() fails, the zeroed struct gives 0, which equals no expected mode.
mode_t permissionsOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(NamedEvent, SetResetAndWaitInOneProcess)
{
    const QString name = QStringLiteral("KL6_Sync_Event");
    EXPECT_FALSE(NamedEvent::open(QStringLiteral("Never made %1").arg(QRandomGenerator::global()->generate())));

    NamedEvent event = NamedEvent::createOrOpen(name);
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(event.wait(0));
    EXPECT_FALSE(event.wait(50));   // nobody sets it
    EXPECT_EQ(permissionsOf(platform::paths::runtimeFolder()), 0700u);
    EXPECT_EQ(permissionsOf(event.filePath()), 0600u);

    // Sets do not add up: after two of them the single reset() below clears the event. Waiting
    // does not use up the set either, as the waits in a row show.
    event.set();
    event.set();
    EXPECT_TRUE(event.isSet());
    EXPECT_TRUE(event.wait(0));
    EXPECT_TRUE(event.wait(-1));

    // Other handles see the same state; creating again keeps it.
    std::optional<NamedEvent> opened = NamedEvent::open(name);
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(opened->isSet());
    EXPECT_TRUE(NamedEvent::createOrOpen(name).isSet());
    EXPECT_FALSE(NamedEvent::open(QStringLiteral("kl6_sync_event")).has_value());   // names keep their case

    opened->reset();
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(NamedEvent::createOrOpen(name).isSet());

    EXPECT_THROW(NamedEvent::createOrOpen(QString()), NamedEventError);
    EXPECT_THROW(NamedEvent::open(QString()), NamedEventError);
}

TEST(NamedEvent, RecordOfAGoneOrUnknownSetterReadsAsUnset)
{
    NamedEvent event = NamedEvent::createOrOpen(QStringLiteral("Records"));
    event.set();
    const QByteArray valid = readFile(event.filePath());
    const QByteArrayList fields = valid.trimmed().split(' ');
    ASSERT_EQ(fields.size(), 4) << valid.constData();   // set, pid, start time, boot id
    // One tick later with the same pid: a start time of 4711 becomes 4712. Pid and start time
    // identify the setter together.
    const QByteArray laterStart = QByteArray::number(fields[2].toULongLong() + 1);

    // Each record spoils the valid one in some way. Pids 0 and -1 matter because kill() takes them
    // as process groups, so a probe with them can succeed without any such setter. The last record
    // needs its length of 9, since it would otherwise end at the NUL.
    const QByteArray records[] = {
        fields[0] + ' ' + fields[1] + ' ' + laterStart + ' ' + fields[3],   // pid reused by another process
        fields[0] + " 2147483647 " + fields[2] + ' ' + fields[3],           // no such process
        fields[0] + ' ' + fields[1] + ' ' + fields[2] + " another-boot",
        fields[0] + " 0 " + fields[2] + ' ' + fields[3],
        fields[0] + " -1 " + fields[2] + ' ' + fields[3],
        "set " + fields[1],
        "",
        "unset\n",
        QByteArray(100000, 'x'),
        QByteArray("set \0 1 2", 9),
    };
    for (const QByteArray& record : records) {
        writeFile(event.filePath(), record);
        EXPECT_FALSE(event.isSet()) << record.left(80).constData();
        EXPECT_FALSE(event.wait(0));
    }
    // Putting the valid record back sets the event again, which shows that the contents decided
    // above and not the rewriting.
    writeFile(event.filePath(), valid);
    EXPECT_TRUE(event.isSet());
}

TEST(NamedEvent, SetByAChildCountsOnlyWhileTheChildLives)
{
    const QString name = QStringLiteral("Child Sets");
    NamedEvent event = NamedEvent::createOrOpen(name);
    EventChild child({QStringLiteral("set"), name, QStringLiteral("300")});
    EXPECT_TRUE(event.wait(60000));   // woken by the child's set
    ASSERT_TRUE(child.waitForLine("set"));
    EXPECT_TRUE(event.isSet());

    const qint64 pid = child.process().processId();
    ::kill(pid_t(pid), SIGKILL);
    // Does not go through QProcess, whose own wait would reap the child and so remove the zombie
    // that the next check needs.
    ASSERT_TRUE(platform::process::waitForExit(pid, 60000));
    // Not reaped yet: a zombie setter does not keep the event set either.
    EXPECT_FALSE(event.isSet());
    child.process().waitForFinished();
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(event.wait(0));
    EXPECT_FALSE(NamedEvent::open(name)->isSet());
}

TEST(NamedEvent, WaitingChildWakesWhenSet)
{
    const QString name = QStringLiteral("Parent Sets");
    NamedEvent event = NamedEvent::createOrOpen(name);
    EventChild child({QStringLiteral("wait"), name, QStringLiteral("-1")});
    ASSERT_TRUE(child.waitForLine("waiting"));
    QThread::msleep(100);   // let the child reach its wait, so the wake-up is what is tested
    event.set();
    ASSERT_TRUE(child.waitForLine("woke"));
    // The exit code means something only after the process has ended.
    ASSERT_TRUE(testsupport::waitUntil([&] { return child.process().state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(child.process().exitCode(), 0);
}

TEST(NamedEvent, HostileNamesStayInsideTheRuntimeFolder)
{
    // "a/b", "a_b" and "a%2Fb" would share a file if '/' simply became '_', or if '%' were left
    // unescaped. The 300-character names exceed the usual limit of 255 bytes for a file name, and
    // 300 slashes grow further when escaped.
    const QString names[] = {
        QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("Global\\KL6"),
        QStringLiteral("."), QStringLiteral(".."), QStringLiteral("/etc/passwd"),
        QStringLiteral("a_b"), QStringLiteral("a%2Fb"), QStringLiteral("a b"),
        QString::fromUtf8("Ereignis \xc3\xa4\xe2\x82\xac"), QString(QChar(0)) + QStringLiteral("x"),
        QString(300, QLatin1Char('n')), QString(300, QLatin1Char('/')),
    };
    const QDir runtime(platform::paths::runtimeFolder());
    QSet<QString> files;
    for (const QString& name : names) {
        NamedEvent event = NamedEvent::createOrOpen(name);
        event.set();
        const QFileInfo file(event.filePath());
        EXPECT_TRUE(file.isFile()) << qPrintable(event.filePath());
        EXPECT_EQ(file.canonicalPath(), runtime.canonicalPath()) << qPrintable(name);
        EXPECT_LE(file.fileName().toUtf8().size(), 255);
        EXPECT_EQ(NamedEvent::open(name)->filePath(), event.filePath());
        files.insert(file.fileName());
    }
    // One file per name, no temporary files left, nothing beside the folder.
    EXPECT_EQ(files.size(), qsizetype(std::size(names)));
    const QStringList present = runtime.entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_TRUE(QSet<QString>(present.begin(), present.end()).contains(files));
    for (const QString& file : present)
        EXPECT_TRUE(file.endsWith(QLatin1String(".event"))) << qPrintable(file);
    // An unescaped "../x" would put its file here.
    QDir above(runtime.absolutePath() + QStringLiteral("/.."));
    EXPECT_TRUE(above.entryList({QStringLiteral("*.event")}, QDir::Files | QDir::Hidden).isEmpty());
}
