// The report kinds only kltsk runs and the end of a report run, against
// the real simulator: FS1 with a DOS and long-name volume and a volume
// whose information fails, APPS (4.11) and users with restrictions in
// SALES and TEMP.SALES.
#include "platform/Paths.h"
#include "netware/client/NWClient.h"
#include "taskexec/FinishTaskReport.h"
#include "taskexec/ReportKinds.h"
#include "taskexec/ReportViewer.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskExecutor.h"
#include "tasks/TaskStream.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/TestSupport.h"
#include "tasks/TaskRegistry.h"
#include "netware/Connections.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The variable exists only so that the call runs during static initialisation, before the tests
// start. GoogleTest takes ownership of the environment, so nothing here deletes it.
[[maybe_unused]] auto* simulator = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// A fixed time handed to the end of the run, so the date block in the file can be predicted.
const QDateTime When(QDate(2027, 3, 4), QTime(5, 6, 7));

QString Stamp()
{
    // Built through the default locale instead of being spelled out, because the date and time
    // texts differ between machines. The mix of short date and long time has to match what the
    // report writes.
    const QLocale locale;
    return locale.toString(When.date(), QLocale::ShortFormat) + " " + locale.toString(When.time(), QLocale::LongFormat);
}

QString ReadText(const QString& path)
{
    QFile file(path);
    // Latin-1 maps each byte to one character, so line ends and lengths in the comparisons are
    // those of the file itself.
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QStringLiteral("<missing>");
}

class ReportKinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Set before anything is finished, since the report folders are expected below this home;
        // each test thus starts its file numbers in an empty folder.
        qputenv("KALMORA_HOME", home.path().toUtf8());
        RegisterExecutorReportKinds();
        // A connection can outlive the test that made it, so the login happens only when no
        // authenticated one is found.
        if (!FindConnRefByServer("APPS", true)) {
            ConnRef ref = 0;
            ASSERT_EQ(nwclient::AttachToServer("APPS", "admin.corp", ref), 0);
        }
        executor = TExThread::Create<TTaskExecutor>();
    }
    // Runs the report on the servers as the executor does; the lines its
    // steps report come back.
    QStringList Run(TTaskReport& report, const QStringList& servers)
    {
        // An empty list back means that no step had anything to report, which the tests take as a
        // run without trouble.
        QStringList lines;
        report.OnReportLine = [&lines](const QString& text) { lines << text; };
        for (const QString& server : servers) {
            executor->SetCurrentServer(server);
            report.RunOnServer(server, executor.get());
        }
        return lines;
    }
    QString Finish(TTaskReport& report) { return FinishTaskReport(report, store, When); }
    QString Folder(const QString& task) const { return home.filePath("Reports/" + task); }

    // Declared before the store, because the store's path is built from it.
    QTemporaryDir home;
    TTaskBase store{home.path() + "/TASKS"};
    std::shared_ptr<TTaskExecutor> executor;
};

TEST_F(ReportKinds, OverallSpaceWritesEveryVolumeOfEveryServerInOneDateBlock)
{
    TReportOveralSpace report;
    report.SetName("Space");
    // Empty although the DATA volume of FS1 fails: that failure is recorded as an error attribute
    // in the file, not as a reported line.
    EXPECT_EQ(Run(report, {"FS1", "APPS"}), QStringList());
    const QString file = Finish(report);
    EXPECT_EQ(file, Folder("Space") + "/Space 000000.xml");
    // The sizes hang together, which helps when changing them: for SYS on FS1, 2147483648 less the
    // 1824391168 free is 323092480, the sum of 314572800 bytes used and 8519680 reserved.
    const QString golden = QString(R"(<diskreport name="Space" type="1000" incremental="0">
<date value="%1">
<server system="NETWARE" version="650" name="FS1">
  <volume name="SYS" volnum="0" filesystem="DOS LONG " totalsize="2147483648" totalfree="1824391168" purgesize="0" unit="65536" totalentries="65536" availentries="65534" reserved="8519680" bytesused="314572800" mounted="1" compress="0" uncomprsize="0" volnwstatus="1" filescount="0" erasedcount="0" comprcnt="0" noncompressiblecount="0" migratedcount="0"/>
  <volume name="DATA" error="Information unavailable"/>
</server>
<server system="NETWARE" version="411" name="APPS">
  <volume name="SYS" volnum="0" filesystem="DOS LONG " totalsize="268435456" totalfree="267124736" purgesize="0" unit="4096" totalentries="8192" availentries="8190" reserved="1310720" bytesused="0" mounted="1" compress="0" uncomprsize="0" volnwstatus="1" filescount="0" erasedcount="0" comprcnt="0" noncompressiblecount="0" migratedcount="0"/>
  <volume name="APPS" volnum="1" filesystem="DOS LONG " totalsize="536870912" totalfree="513277952" purgesize="0" unit="4096" totalentries="16384" availentries="16384" reserved="2621440" bytesused="20971520" mounted="1" compress="0" uncomprsize="0" volnwstatus="1" filescount="0" erasedcount="0" comprcnt="0" noncompressiblecount="0" migratedcount="0"/>
</server>
</date>
</diskreport>
)").arg(Stamp());
    // The raw string has LF line ends while the report is written with CR LF, hence the
    // replacement before comparing.
    EXPECT_EQ(ReadText(file).toStdString(), QString(golden).replace("\n", "\r\n").toStdString());
    EXPECT_FALSE(QFile::exists(report.TempFile())) << "the temporary file goes";
}

TEST_F(ReportKinds, UserSpaceTakesContainersLessExcludedOnesAndSkipsUnknownUsers)
{
    TReportUserSpace report;
    report.SetName("Users");
    report.Include = {"*.SALES.CORP", "nosuch.corp", "admin.corp"};
    report.Exclude = {"*.TEMP.SALES.CORP"};
    // The lists survive the task file with their 32-bit lengths.
    store.SaveTask(report);
    // The run below uses this loaded copy, so the lists that choose the users are those that went
    // through the file.
    auto loaded = store.LoadTask("Users");
    auto* copy = dynamic_cast<TReportUserSpace*>(loaded.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Include, report.Include);
    EXPECT_EQ(copy->Exclude, report.Exclude);

    EXPECT_EQ(Run(*copy, {"FS1"}), QStringList());
    // Sorted only for this comparison. The list still holds nosuch.corp, so an explicit name is
    // taken without a check that the user exists; it drops out later, when the volume's users are
    // written.
    QStringList users = copy->Users();
    users.sort(Qt::CaseInsensitive);
    EXPECT_EQ(users, (QStringList{"admin.corp", "jmueller.SALES.CORP", "jsmith.SALES.CORP", "nosuch.corp"}))
        << users.join(",").toStdString();
    const QStringList lines = ReadText(Finish(*copy)).split("\r\n");
    // Cuts off the frame: two opening lines in front, and at the end the two closing lines plus
    // the empty piece after the last line end. A file that splits into 12 pieces leaves the 7
    // lines expected here.
    const QStringList body = lines.mid(2, lines.size() - 5);
    // Users in include order; no limit set: the space in use alone.
    EXPECT_EQ(body.join("\n"), R"(<server system="NETWARE" version="650" name="FS1">
  <volume name="SYS" totalsize="2147483648" totalfree="1824391168">
    <user name="jsmith.SALES.CORP" size="0" totalsize="104857600"/>
    <user name="jmueller.SALES.CORP" size="0"/>
    <user name="admin.corp" size="0"/>
  </volume>
</server>)") << "no element for nosuch.corp, TEMP.SALES left out, DATA without information skipped";
}

TEST_F(ReportKinds, NumberedFilesTakeTheFirstFreeNumberAndEmptyKindsWriteEmptyBlocks)
{
    for (std::int32_t id : {ConfigurationReportId, TrusteeRightsReportId}) {
        auto report = CreateTaskObject(FindTaskClass(id));
        ASSERT_TRUE(report);
        // The cast to a reference throws when the class is no report, so no null check is needed.
        auto& task = dynamic_cast<TTaskReport&>(*report);
        task.SetName(id == ConfigurationReportId ? "Config" : "Rights");
        Run(task, {"FS1"});
        // These kinds add nothing for a server, even after a run on FS1, so the date block closes
        // right after it opens. The three-argument form of arg replaces in one pass, so a percent
        // sign in a value is not taken for a placeholder.
        EXPECT_EQ(ReadText(Finish(task)), QString("<diskreport name=\"%1\" type=\"%2\" incremental=\"0\">\r\n"
                                                  "<date value=\"%3\">\r\n</date>\r\n</diskreport>\r\n")
                                              .arg(task.Name(), QString::number(id), Stamp()));
    }
    TEmptyReport daily(ConfigurationReportId, "x");
    daily.SetName("Daily");
    // Without the incremental flag each finish makes a new file, even for the same report object.
    EXPECT_TRUE(Finish(daily).endsWith("/Daily 000000.xml"));
    EXPECT_TRUE(Finish(daily).endsWith("/Daily 000001.xml"));
    EXPECT_TRUE(Finish(daily).endsWith("/Daily 000002.xml"));
    ASSERT_TRUE(QFile::remove(Folder("Daily") + "/Daily 000000.xml"));
    // Numbers 1 and 2 are still taken, so the search must start from 0 each time and not continue
    // after the highest number.
    EXPECT_TRUE(Finish(daily).endsWith("/Daily 000000.xml")) << "a freed number is used again";

    TEmptyReport amp(ConfigurationReportId, "x");
    amp.SetName("A & B");
    // The name goes into an XML attribute, so the ampersand has to be escaped there.
    EXPECT_TRUE(ReadText(Finish(amp)).startsWith(R"(<diskreport name="A &amp; B" type="1003" incremental="0">)"));
}

TEST_F(ReportKinds, IncrementalFilesGrowByOneBlockAndAreMadeAnewWhenGoneOrDamaged)
{
    TReportOveralSpace report;
    report.SetName("Grow");
    report.Incremental = true;
    // Saved beforehand so that the finish has a stored task to update, which the load below then
    // looks at.
    store.SaveTask(report);
    // Finished without a run, so the first block has a date but no servers; that makes it easy to
    // tell from the second one.
    const QString first = Finish(report);
    EXPECT_EQ(report.ReportFile, "Grow 000000.xml");
    EXPECT_EQ(dynamic_cast<TTaskReport&>(*store.LoadTask("Grow")).ReportFile, "Grow 000000.xml")
        << "the task keeps the file's name";
    const QString once = ReadText(first);
    EXPECT_TRUE(once.startsWith(R"(<diskreport name="Grow" type="1000" incremental="1">)"));

    // The second run inserts before the closing line; the task is not saved again.
    QFile::remove(store.Folder() + "/Grow.tsk");
    Run(report, {"FS1"});
    EXPECT_EQ(Finish(report), first);
    const QString twice = ReadText(first);
    // All of the first file except its closing line, 15 characters with CR LF, must still stand at
    // the front; the new block takes the place of that line and the line follows again.
    EXPECT_TRUE(twice.startsWith(once.left(once.size() - QString("</diskreport>\r\n").size())));
    EXPECT_TRUE(twice.contains(R"(<server system="NETWARE" version="650" name="FS1">)"));
    EXPECT_TRUE(twice.endsWith("</date>\r\n</diskreport>\r\n"));
    EXPECT_EQ(twice.count("<date "), 2);
    EXPECT_FALSE(QFile::exists(store.Folder() + "/Grow.tsk"));

    // Deleted: written anew under the same name, and the task saved.
    ASSERT_TRUE(QFile::remove(first));
    // A fresh object that knows only the file name, as a later run would after loading the task.
    TReportOveralSpace again;
    again.SetName("Grow");
    again.Incremental = true;
    again.ReportFile = report.ReportFile;
    EXPECT_EQ(Finish(again), first);
    EXPECT_EQ(ReadText(first).count("<date "), 1);
    EXPECT_TRUE(QFile::exists(store.Folder() + "/Grow.tsk"));

    // A damaged last line is left alone: a new numbered file, named in the task.
    QFile damaged(first);
    ASSERT_TRUE(damaged.open(QIODevice::Append));
    // Appended after the closing line, so the file no longer ends in the text before which a block
    // could be inserted.
    damaged.write("<cut");
    damaged.close();
    const QString kept = ReadText(first);
    const QString fresh = Finish(again);
    // The damaged file still holds number 000000, so the next free one is 000001.
    EXPECT_EQ(fresh, Folder("Grow") + "/Grow 000001.xml");
    EXPECT_EQ(again.ReportFile, "Grow 000001.xml");
    EXPECT_EQ(ReadText(first), kept);
    EXPECT_TRUE(ReadText(fresh).startsWith(R"(<diskreport name="Grow" type="1000" incremental="1">)"));
}

TEST_F(ReportKinds, TheViewerGetsItsSwitchesAndTheFile)
{
    QTemporaryDir dir;
    const QString recorder = dir.filePath("Vistrel");
    QFile script(recorder);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script stands in for the viewer and writes each argument on its own line, which shows
    // that the path with its space arrives as a single argument.
    script.write(QString("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1/argv'\n").arg(dir.path()).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(StartReportViewer("/r/Daily 000000.xml", recorder), QString());
    // The viewer runs on its own, so the test has to wait. It waits for the end of the last
    // argument and not just for the file, because the shell creates that empty before the first
    // line is written.
    ASSERT_TRUE(testsupport::waitUntil([&] { return ReadText(dir.filePath("argv")).endsWith("xml\n"); }));
    EXPECT_EQ(ReadText(dir.filePath("argv")), "-nt\n-f\n/r/Daily 000000.xml\n");
    EXPECT_FALSE(StartReportViewer("x.xml", dir.filePath("none")).isEmpty()) << "a viewer that is missing says why";
}

} // namespace
