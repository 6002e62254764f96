// The folder purge on the simulator, through the agent's purge process and
// through the client library: the date limit, masks, owners, subfolders,
// and the two faults the purge must not hide (a failed entry purge counted
// as done, an agent purge stopped by an error ending as if done).
#include "netware/filescore/ErasedPurge.h"
#include "netware/filescore/ErasedFiles.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "netware/ConnHandleScope.h"
#include "netware/NDSObjects.h"
#include "netware/NWErrors.h"
#include "netware/client/ErasedEntries.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/VolumeEntries.h"
#include "platform/nwwire/DosDateTime.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace disktest;

namespace {

// Keeps the texts a purge reports, in order, so that a test can look at the last one.
// ProcessMessages and Wait do nothing, which lets a purge run without an event loop and without
// pauses.
struct Recorder : TPurgeProgress {
    bool Aborted() override { return aborted; }
    void SetProgressText(const QString& text) override { progress << text; }
    void SetInfoText(const QString& text) override { info << text; }
    void HideBar() override { barHidden = true; }
    void ProcessMessages() override {}
    void Wait(int) override {}
    QStringList progress, info;
    bool barHidden = false;
    bool aborted = false;
};

// Puts the DOS date in the upper and the DOS time in the lower 16 bits, so that a plain number
// compare is also a compare in time. 14 March 2024, 23:59:58 gives date 0x586E and time 0xBF7D,
// together 0x586EBF7D. DOS times count in steps of two seconds, which is why the expected limits
// end in 58.
std::uint32_t Packed(const QDateTime& t)
{
    const auto s = nwwire::dosdate::fromDateTime(t);
    return (std::uint32_t(s.date) << 16) | s.time;
}

// Files written and deleted below DATA:<folder>; the names left erased.
void MakeErased(const QString& folder, const QStringList& files)
{
    // SUB is made even when no file goes into it. Names may be given as "SUB/a2.txt"; the slash is
    // turned into a backslash for the server path.
    makeFolder("FS1", "DATA", folder + "/SUB");
    for (const QString& f : files) {
        const QString unc = QStringLiteral("\\\\FS1\\DATA\\%1\\%2").arg(folder, QString(f).replace(u'/', u'\\'));
        ASSERT_EQ(nwclient::WriteServerFile(unc, "data", refOf("FS1")), 0) << unc.toStdString();
        ASSERT_EQ(nwclient::DeleteServerFile(unc, refOf("FS1")), 0);
    }
}

// Scans the folder directly through the client library, so the check does not lean on the purge
// code under test.
QStringList ErasedNames(const QString& path)
{
    ConnHandleScope conn(refOf("FS1"));
    std::uint8_t dh = 0;
    QStringList names;
    // A folder that cannot be opened gives a marker and not an empty list, which would look like a
    // complete purge.
    if (erased::AllocFolderHandle(conn.handle(), path, dh) != 0)
        return {QStringLiteral("<no folder>")};
    // The scan starts with an iteration of 0xFFFFFFFF and moves on through the values each call
    // leaves in these variables. The first nonzero result ends the loop, so an error in mid-scan
    // reads like the end of the list.
    std::uint32_t iteration = 0xFFFFFFFF, volume = 0, base = 0;
    nwclient::DeletedInfoRecord r;
    std::memset(&r, 0, sizeof r);
    while (nwclient::ScanSalvageableFile(conn.handle(), dh, iteration, volume, base, r) == 0)
        names << nwclient::DeletedRecordName(r);
    nwclient::DeallocDirHandle(conn.handle(), dh);
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace

// The time of day does not matter: 10:00 and one second past midnight on 15 March both give the
// end of 14 March. Three days back from 1 March 2024 is 27 February, as that year has a 29th. Zero
// days gives 0, which stands for no limit.
TEST(PurgeDirectory, TheAgeLimitIsTheLastEvenSecondOfTheDayNDaysBack)
{
    struct Case {
        int days;
        QDateTime now;
        QDateTime limit; // invalid: no limit
    } cases[] = {
        {1, QDateTime(QDate(2024, 3, 15), QTime(10, 0)), QDateTime(QDate(2024, 3, 14), QTime(23, 59, 58))},
        {1, QDateTime(QDate(2024, 3, 15), QTime(0, 0, 1)), QDateTime(QDate(2024, 3, 14), QTime(23, 59, 58))},
        {3, QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59)), QDateTime(QDate(2024, 2, 27), QTime(23, 59, 58))},
        {0, QDateTime(QDate(2024, 3, 15), QTime(10, 0)), QDateTime()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PurgeDeletedBefore(c.days, c.now), c.limit.isValid() ? Packed(c.limit) : 0u)
            << c.days << " days on " << c.now.toString(Qt::ISODate).toStdString();
}

// Runs each case once through the agent and once through the client library and expects the same
// entries left both times. Each run has its own numbered folder, so nothing left by one can turn
// up in the next.
TEST(PurgeDirectory, AgentAndClientLeaveTheSameEntries)
{
    struct Case {
        const char* what;
        QString mask;
        int olderThan;
        QString owner;
        bool subDirs;
        // Erased names expected to remain in the folder itself and in SUB.
        QStringList left, leftBelow;
    };
    const QStringList all{"a1.txt", "b1.txt", "c1.txt"};
    const QList<Case> cases = {
        {"two masks", "a*;b*", 0, {}, false, {"c1.txt"}, {"a2.txt"}},
        {"an empty mask is everything", "", 0, {}, false, {}, {"a2.txt"}},
        {"everything below too", "*", 0, {}, true, {}, {}},
        {"deleted before today only", "*", 1, {}, false, {"b1.txt", "c1.txt"}, {"a2.txt"}},
        {"another owner's files stay", "*", 0, "jsmith.sales.corp", true, all, {"a2.txt"}},
        {"the owner's files go", "*", 0, "admin.corp", false, {}, {"a2.txt"}},
    };
    ConnHandleScope conn(refOf("FS1"));
    const std::uint32_t admin = GetObjectID(conn.handle(), QStringLiteral("admin.corp"));
    int n = 0;
    for (const Case& c : cases)
        for (const bool agent : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (agent ? " (agent)" : " (client)"));
            const QString folder = QStringLiteral("T52PD%1").arg(++n);
            MakeErased(folder, all + QStringList{"SUB/a2.txt"});
            std::uint32_t count = 0;
            // Only a1.txt is dated ten days back; the others were deleted just now. With a limit
            // of one day a1.txt goes while b1.txt and c1.txt stay.
            ASSERT_EQ(nwclient::SimSetDeletedFacts("FS1", "DATA", folder + "/a1.txt",
                                                   Packed(QDateTime::currentDateTime().addDays(-10)), admin, count),
                      0);
            // Chooses the road for this run; byAgent in the outcome confirms that it was really
            // taken.
            SwitchScope road(nwswitches::RP_PurgeFiles, agent);
            TPurgeCtrl ctrl;
            ctrl.Mask = c.mask;
            ctrl.OlderThanDays = c.olderThan;
            ctrl.OwnedBy = c.owner;
            ctrl.IncludeSubdirectories = c.subDirs;
            Recorder progress;
            const TPurgeOutcome outcome = PurgeDirectory(refOf("FS1"), "DATA:" + folder, ctrl, progress);
            EXPECT_EQ(outcome.byAgent, agent);
            EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
            EXPECT_EQ(ErasedNames("DATA:" + folder), c.left);
            EXPECT_EQ(ErasedNames("DATA:" + folder + "\\SUB"), c.leftBelow);
            // Three files in the folder plus one in SUB, less those left. For the two masks that
            // is 3 - 1 + 1 - 1 = 2, for the purge with subfolders 3 - 0 + 1 - 0 = 4.
            const int expected = int(all.size() - c.left.size() + 1 - c.leftBelow.size());
            EXPECT_EQ(outcome.purged, expected);
            if (!agent) {
                EXPECT_TRUE(progress.barHidden);
                EXPECT_TRUE(progress.progress.contains("DATA:" + folder));
                // With subfolders the last text counts the top folder alone: it says 3 where the
                // outcome says 4, as a2.txt belongs to SUB.
                EXPECT_EQ(progress.info.last(),
                          QStringLiteral("Purged files: %1").arg(c.subDirs ? 3 - int(c.left.size()) : expected));
            } else {
                EXPECT_FALSE(progress.progress.isEmpty()) << "the agent's status text is shown";
            }
        }
}

TEST(PurgeDirectory, TheClientRoadCountsOnlyWhatTheServerPurged)
{
    MakeErased(QStringLiteral("T52CNT"), {"a.txt", "b.txt", "c.txt"});
    SwitchScope road(nwswitches::RP_PurgeFiles, false);
    // The fault makes one purge call fail. a.txt is the entry that stays, so both the outcome and
    // the last text must say 2, not 3.
    ASSERT_EQ(nwclient::SimSetFault(nwwire::erased::PurgeErasedEntry, 0x898A, 0, false, 1), 0);
    TPurgeCtrl ctrl;
    ctrl.Mask = "*";
    Recorder progress;
    const TPurgeOutcome outcome = PurgeDirectory(refOf("FS1"), "DATA:T52CNT", ctrl, progress);
    // Cleared before the folder is scanned for the check, so that the faults end with the purge.
    nwclient::SimClearFaults();
    EXPECT_EQ(outcome.purged, 2);
    EXPECT_EQ(progress.info.last(), "Purged files: 2");
    EXPECT_EQ(ErasedNames("DATA:T52CNT"), QStringList{"a.txt"});
}

TEST(PurgeDirectory, AnAgentPurgeStoppedByAnErrorSaysSo)
{
    MakeErased(QStringLiteral("T52ERR"), {"a.txt"});
    SwitchScope road(nwswitches::RP_PurgeFiles, true);
    // The process opens; its first progress call fails.
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::NcpExtensionRequest, 0x8996, 0, false, 0, {}, 1), 0);
    TPurgeCtrl ctrl;
    ctrl.Mask = "*";
    Recorder progress;
    const TPurgeOutcome outcome = PurgeDirectory(refOf("FS1"), "DATA:T52ERR", ctrl, progress);
    nwclient::SimClearFaults();
    // The agent still counts as the road taken: its error is reported with the folder and the
    // error text, and nothing is purged through the client instead.
    EXPECT_TRUE(outcome.byAgent);
    EXPECT_EQ(outcome.error, QStringLiteral("Error purging directory DATA:T52ERR\n") + NWErrorText(0x8996));
    EXPECT_EQ(outcome.purged, 0);
}
