// Snapshots captured from the demo's servers on the real simulator: the
// progress a store reports, what a user without console rights gets, the
// well-known files, and FS2 compared with FS1.
#include "tasks/CompareResult.h"
#include "tasks/CompareSet.h"
#include "tasks/CompareSets.h"
#include "tasks/tests/SimAttach.h"
#include "testsupport/SimEnvironment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Captures the configuration of simulated servers and compares one with another. Registering the
// environment during static initialization makes the test framework bring the simulator up before
// the first test, and the framework owns the object from then on. Each test attaches as a given
// user and captures into a set, either directly or through a store that also writes it to disk.
// Progress arrives as increments, which the callbacks add up, so the totals show whether any step
// was left out or counted twice.
[[maybe_unused]] auto* simulator = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

ConnRef Attach(const QString& server, const QString& user)
{
    return AttachWithAgent(server, user);
}

// Gives the entries in stored order, each as name=path.
QStringList Entries(const TCompareSet& set)
{
    QStringList entries;
    for (qsizetype i = 0; i < set.ConfigFileCount(); ++i)
        entries << set.GetConfigFile(i).NameAndPath();
    return entries;
}

TEST(SnapshotCapture, StoreReportsHundredThirtyAndKeepsFilesAndPaths)
{
    QTemporaryDir dir;
    TCompareSets store(dir.path());
    double total = 0;
    int reports = 0;
    store.OnProgress = [&](double increment) {
        total += increment;
        ++reports;
    };
    store.Store(Attach("FS1", "admin.corp"), "FS1 v6.50");
    // A capture that ends up with no files totals 100, as the next test shows; this one comes to
    // 130.
    EXPECT_NEAR(total, 130, 1e-6);
    EXPECT_GT(reports, 5);

    // Read back from the store, so the checks below cover what was saved and not just what was
    // captured.
    auto set = store.Load("FS1 v6.50");
    EXPECT_TRUE(set->IsContainer);
    // Version 6.50 is held as the whole number 650.
    EXPECT_EQ(set->Version, 650);
    EXPECT_TRUE(set->Comment.startsWith("Configuration saved at ")) << set->Comment.toStdString();
    EXPECT_TRUE(set->Comment.endsWith(" by admin.corp") || set->Comment.endsWith(" by admin"))
        << set->Comment.toStdString();
    EXPECT_GT(set->Modules.size(), 50);
    EXPECT_GT(set->Parameters.size(), 20);
    // Order ignores case, so any lookup or merge over this list has to compare the same way.
    EXPECT_TRUE(std::is_sorted(set->Parameters.begin(), set->Parameters.end(),
                               [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));

    // The listed AUTOEXEC.NCF stands for the well-known entry of the same
    // file, which is dropped; files on the DOS partition come through the agent.
    const QStringList entries = Entries(*set);
    // The filter looks for the name anywhere in an entry and in any case, so a second entry for
    // the same file would be counted however it is spelled.
    EXPECT_EQ(entries.filter("AUTOEXEC.NCF", Qt::CaseInsensitive).size(), 1) << entries.join(" | ").toStdString();
    EXPECT_TRUE(entries.contains("Startup.ncf=::STARTUP.NCF")) << entries.join(" | ").toStdString();
    EXPECT_TRUE(entries.contains("NWTAPE.NCF=SYS:SYSTEM\\NWTAPE.NCF"));
    qsizetype at = 0;
    // The lookup takes the whole entry, name and path together, and puts its index into the second
    // argument.
    ASSERT_TRUE(set->FindConfigFile("Startup.ncf=::STARTUP.NCF", at));
    EXPECT_TRUE(set->GetConfigFile(at).GetText().contains("SET Minimum Packet Receive Buffers = 500"));
    EXPECT_EQ(set->GetConfigFile(at).Extension(), ".NCF");
    ASSERT_TRUE(set->FindConfigFile("NWTAPE.NCF=SYS:SYSTEM\\NWTAPE.NCF", at));
    EXPECT_EQ(set->GetConfigFile(at).NWOrDOSPath(), "SYS:SYSTEM");
    // Line ends are kept as CR LF through capture, saving and loading.
    EXPECT_EQ(set->GetConfigFile(at).GetText(), "LOAD TSAFS.NLM /NoCluster\r\nLOAD SMDR.NLM\r\n");

    ASSERT_EQ(set->SearchPathCount(), 3);
    EXPECT_EQ(set->GetSearchPath(0).Path, "SYS:SYSTEM");
    // No counts from 1 while the index counts from 0, so index 2 holds number 3.
    EXPECT_EQ(set->GetSearchPath(2).No, 3);
    EXPECT_TRUE(set->GetSearchPath(2).IsDOSPath);
    EXPECT_EQ(store.List(650), QStringList{"FS1 v6.50"});
}

TEST(SnapshotCapture, WithoutFilesOrRightsReportsHundred)
{
    const struct {
        const char* user;
        bool rights;
    } cases[] = {{"admin.corp", true}, {"BACKUP", false}};
    for (const auto& c : cases) {
        TCompareSet set;
        double total = 0;
        set.OnCaptureProgress = [&](double increment) { total += increment; };
        // The administrator asks for no files, while BACKUP asks for them but lacks the rights.
        // Both end with no files, for different reasons, and progress still has to reach 100.
        set.Capture(Attach("FS1", c.user), c.rights ? false : true);
        EXPECT_NEAR(total, 100, 1e-6) << c.user;
        EXPECT_EQ(set.Version, 650) << c.user;
        EXPECT_FALSE(set.Comment.isEmpty()) << c.user;
        // Without rights the version and comment are still filled in; only modules and parameters
        // stay empty.
        EXPECT_EQ(set.Modules.isEmpty(), !c.rights) << c.user;
        EXPECT_EQ(set.Parameters.isEmpty(), !c.rights) << c.user;
        EXPECT_EQ(set.ConfigFileCount(), 0) << c.user;
        EXPECT_EQ(set.SearchPathCount(), 0) << c.user;
    }
    // A connection that does not open captures and reports nothing.
    TCompareSet none;
    double total = 0;
    none.OnCaptureProgress = [&](double increment) { total += increment; };
    // Connection 0 stands for the one that does not open.
    none.Capture(0, true);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(none.Version, 0);
    EXPECT_EQ(none.Comment, "");
}

TEST(SnapshotCapture, Fs2ComparedWithFs1)
{
    TCompareSet fs1, fs2;
    fs1.Capture(Attach("FS1", "admin.corp"), true);
    fs2.Capture(Attach("FS2", "admin.corp"), true);
    // The order of the sets matters: the results describe FS2 as seen against FS1.
    const TCompareResult r("FS2", fs2, fs1);
    // Reduces each entry to its name, so the lists below do not depend on the rest of the entry.
    auto names = [](const QStringList& entries) {
        QStringList out;
        for (const QString& e : entries)
            out << EntryNameOf(e);
        return out;
    };
    EXPECT_EQ(names(r.NewerModules), QStringList({"MONITOR.NLM", "ZELM.NLM"}));
    EXPECT_EQ(names(r.OlderModules), QStringList{"TIMESYNC.NLM"});
    EXPECT_EQ(names(r.MissingModules), QStringList{"CRON.NLM"});
    EXPECT_EQ(names(r.ChangedParameters), QStringList({"Maximum Packet Receive Buffers", "Maximum Service Processes"}));

    QStringList files;
    for (const TCfgFileCompareResult& f : r.FileResults)
        files << f.Status + ":" + f.Name;
    // NWTAPE.NCF differs only in spacing and case; HOSTS names the server.
    EXPECT_TRUE(files.contains("Different:AUTOEXEC.NCF")) << files.join(" ").toStdString();
    EXPECT_TRUE(files.contains("Different:HOSTS")) << files.join(" ").toStdString();
    // Searches the joined text, so NWTAPE.NCF may not turn up under any status.
    EXPECT_FALSE(files.join(" ").contains("NWTAPE")) << files.join(" ").toStdString();
    ASSERT_EQ(r.SearchPathResults.size(), 1);
    EXPECT_EQ(r.SearchPathResults[0].Status, "Additional");
    EXPECT_EQ(r.SearchPathResults[0].Path, "SYS:PUBLIC");
    // FS1 has three search paths, so the fourth is the one FS2 has in addition. The number is text
    // here, unlike in a set.
    EXPECT_EQ(r.SearchPathResults[0].No, "4");
}

} // namespace
