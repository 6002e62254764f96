// The trustee scanner over the demo's trustee tree on FS1 SYS:DATA: what
// it reports, in which order, on which levels, and what it leaves out.
#include "netware/filescore/TrusteeScanner.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace disktest;

namespace {

// The events of one scanner as lines: "S" start, "N<kind> <name> <level>
// <rights>" a node, "FE <level>" and "FI <level>" the ends, "T" the end of
// the run.
struct Recorder {
    // The handlers set in the constructor keep a pointer to this recorder, so it has to stay at
    // one address while the scanner can still report.
    std::shared_ptr<TTrusteeScanner> scanner = TTrusteeScanner::Make();
    QStringList events;
    // Counts the "T" events since the last reset, so a test can wait for the end of a given number
    // of runs.
    int runs = 0;

    // Rights are written in hex without padding and kinds as numbers: in the expected lines below
    // 0 is a folder, 1 a file and 2 a trustee, so "N2 staff.corp 2 41" is a trustee on level 2
    // with rights 0x41.
    Recorder()
    {
        scanner->SetFullNames(true);
        scanner->SetOnStart([this](TTrusteeScanner&) { events << "S"; });
        scanner->SetOnNode([this](TTrusteeScanner&, const TTrusteeNode& n) {
            events << QStringLiteral("N%1 %2 %3 %4").arg(int(n.Kind)).arg(n.Name).arg(n.Level).arg(n.Rights, 0, 16);
        });
        scanner->SetOnFolderEnd([this](TTrusteeScanner&, int level) { events << QStringLiteral("FE %1").arg(level); });
        scanner->SetOnFileEnd([this](TTrusteeScanner&, int level) { events << QStringLiteral("FI %1").arg(level); });
        scanner->SetOnTerminated([this](TTrusteeScanner&) {
            events << "T";
            ++runs;
        });
    }

    // Clears the record before the path is set, because setting the path is what starts a run, and
    // sets the options ahead of it so that the run uses them. On a timeout the check fails but the
    // events so far are still returned, so the comparison shows how far the run came.
    QStringList scan(const QString& path, int options, int runsWanted = 1)
    {
        events.clear();
        runs = 0;
        scanner->SetOptions(options);
        scanner->SetPath(path);
        // Both conditions matter: the "T" handler is called by the scanner itself, so the count
        // alone does not say that the scanner has become idle.
        EXPECT_TRUE(testsupport::waitUntil([&] { return runs >= runsWanted && !scanner->Active(); }, 20000));
        return events;
    }
};

} // namespace

// The options are bits: 1 asks for the ancestors, 2 for what lies below the start and 4 for files.
// A trustee carries the level of the folder or file it belongs to, and each "FE" or "FI" closes
// the node of its level. In the PROJECTS case OLD opens on level 3 and its trustee follows on 3,
// then "FE 3" and "FE 2" close OLD and ARCHIVE before PLANS opens on level 2.
TEST(TrusteeScanner, ReportsWhatCarriesTrusteesInTreeOrder)
{
    struct Case {
        const char* what;
        QString path;
        int options;
        QStringList events;
    } cases[] = {
        {"a bare start folder: one node, one end", "FS1/SYS:DATA\\BARE", 0,
         {"S", "N0 SYS:DATA\\BARE 1 1fb", "FE 1", "T"}},
        {"ancestors: the volume root and every folder down to the start", "FS1/SYS:DATA\\BARE", 1,
         {"S", "N0 SYS: 1 1fb", "N0 DATA 2 1fb", "N2 staff.corp 2 41", "N0 BARE 3 1fb", "FE 3", "FE 2", "FE 1",
          "T"}},
        {"a trustee two levels below a bare folder brings its folders just before it", "FS1/SYS:DATA\\PROJECTS",
         2,
         {"S", "N0 SYS:DATA\\PROJECTS 1 41", "N0 ARCHIVE 2 1fb", "N0 OLD 3 1fb", "N2 backup.it.corp 3 41", "FE 3",
          "FE 2", "N0 PLANS 2 1fb", "N2 jsmith.sales.corp 2 db", "FE 2", "FE 1", "T"}},
        {"files: a file trustee inside its folder", "FS1/SYS:DATA\\PROJECTS\\PLANS", 4,
         {"S", "N0 SYS:DATA\\PROJECTS\\PLANS 1 1fb", "N2 jsmith.sales.corp 1 db", "N1 Budget \u00e9t\u00e9.txt 2 1fb",
          "N2 mkeller.it.corp 2 3", "FI 2", "FE 1", "T"}},
        {"a start file is reported without trustees", "FS1/SYS:DATA\\BARE\\bare.txt", 0,
         {"S", "N1 SYS:DATA\\BARE\\bare.txt 1 1fb", "FI 1", "T"}},
        {"a path that cannot be parsed: start and end only", "NOSUCH/SYS:DATA", 0, {"S", "T"}},
    };
    Recorder r;
    // One recorder serves all cases, so a run must also carry nothing over from the path and
    // options before it.
    for (const Case& c : cases)
        EXPECT_EQ(r.scan(c.path, c.options), c.events) << c.what;
}

TEST(TrusteeScanner, ANewPathDuringARunEndsItFirst)
{
    Recorder r;
    r.events.clear();
    r.scanner->SetOptions(TTrusteeScanner::tsoSubdirs | TTrusteeScanner::tsoFiles);
    r.scanner->SetPath("FS1/DATA:");
    // Two events mean the "S" and at least one more, so the first run is under way when the second
    // path is set.
    ASSERT_TRUE(testsupport::waitUntil([&] { return r.events.size() >= 2; }, 20000));
    r.scanner->SetOptions(0);
    r.scanner->SetPath("FS1/SYS:DATA\\BARE");
    // Waits for two ends, one for each path; the first "T" alone would let the checks run before
    // the second scan has reported.
    ASSERT_TRUE(testsupport::waitUntil([&] { return r.runs >= 2 && !r.scanner->Active(); }, 20000));
    // The last "S" opens the second run. It must not be the first event, since the line before it
    // is read next; a result of -1, for no "S" at all, fails here too.
    const qsizetype second = r.events.lastIndexOf("S");
    ASSERT_GT(second, 0);
    EXPECT_EQ(r.events[second - 1], "T") << r.events.join(" | ").toStdString();
    EXPECT_EQ(r.events.count("T"), 2);
    EXPECT_EQ(r.events.mid(second), (QStringList{"S", "N0 SYS:DATA\\BARE 1 1fb", "FE 1", "T"}));
}
