// The agent's roads of deletion and property change against the
// simulator: the same counters as the client library's road, the answers
// to its questions (17 to 20 for a deletion, Yes / Yes to All / Abort for a
// property change), and the road taken when the option is off.
#include "DiskTestSupport.h"
#include "netware/filescore/ChangeProcesses.h"
#include "netware/filescore/DeleteEngine.h"
#include "netware/filescore/SetFileAttrCtrl.h"
#include "foundation/EAbort.h"
#include "netware/DirEntries.h"
#include "netware/client/ServerFiles.h"

#include <gtest/gtest.h>

#include <QDirIterator>

using namespace disktest;

namespace {

using Answer = TDeleteInteraction::Answer;

// Each question gets the same preset answer and is recorded with its path, so the size of
// questions tells how often the engine stopped to ask. Set answer and forAll before DeleteTree
// runs.
class AnsweringDelete : public TDeleteInteraction {
public:
    void CheckAbort() override {}
    void ShowFolder(const QString&) override {}
    void SetProgress(int) override {}
    // applyToAll is written on each call, so forAll alone decides whether one answer stands for
    // the rest, whatever value came in.
    Answer Ask(const QString& message, const QString& path, bool, bool& applyToAll) override
    {
        questions.append(message + u' ' + path);
        applyToAll = forAll;
        return answer;
    }
    void BeginChanges(const QString&) override {}
    void EndChanges(const QString&) override {}
    void NotifyRemoved(const QString&, bool) override {}
    void ShowInfo(const QString& text) override { infos.append(text); }
    void Pause(int) override {}

    Answer answer = Answer::Ignore;
    bool forAll = false;
    QStringList questions, infos;
};

// Two lists keep the roads apart: a text that comes through Error lands in errors, one that comes
// through AskAgent in asked. A test can then demand that a file in use was reported by the agent's
// question and not by the other box.
class AnsweringAttr : public TFileAttrInteraction {
public:
    void CheckCancel() override {}
    void ShowPath(const QString&) override {}
    void ShowCounts(int, int) override {}
    Answer Error(const QString& text) override
    {
        errors.append(text);
        return Answer::Ignore;
    }
    AgentAnswer AskAgent(const QString& text) override
    {
        asked.append(text);
        return answer;
    }
    void Pause(int) override {}
    AgentAnswer answer = AgentAnswer::Yes;
    QStringList asked, errors;
};

QString real(const QString& relative)
{
    return volumeFolder("FS1", "DATA") + u'/' + relative;
}

// Folders are listed as well as files, so a folder left standing shows in the result. The + 1 cuts
// the slash after the prefix: below T50A0C the file T50A0C/SUB/B.BAK gives "SUB/B.BAK".
QStringList namesBelow(const QString& relative)
{
    QStringList names;
    QDirIterator it(real(relative), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next().mid(real(relative).size() + 1);
    // QDirIterator promises no order; only a sorted list can be compared with a literal one.
    names.sort();
    return names;
}

// Takes the same forward-slash path as real() and turns it into the UNC form for the server call.
void setAttributes(const QString& relative, std::uint32_t attributes)
{
    nwclient::SetServerEntryAttributes("\\\\FS1\\DATA\\" + QString(relative).replace(u'/', u'\\'), attributes);
}

// A tree with backups, a read-only file, a held file and an empty folder.
void seedTree(const QString& root)
{
    writeFile("FS1", "DATA", root + "/A.BAK", "x");
    writeFile("FS1", "DATA", root + "/A.TXT", "x");
    writeFile("FS1", "DATA", root + "/SUB/B.BAK", "x");
    writeFile("FS1", "DATA", root + "/SUB/RO.TXT", "x");
    writeFile("FS1", "DATA", root + "/SUB/OPEN.TXT", "x");
    // EMPTY starts with a file in it and becomes empty only once GONE.TXT is deleted. It is the
    // one folder that the "*" case can remove.
    writeFile("FS1", "DATA", root + "/EMPTY/GONE.TXT", "x");
    setAttributes(root + "/SUB/RO.TXT", 0x01);
}

// Filled by position, both in the case table and in deleteBy's return, so the order of the members
// matters. The defaulted comparison includes the names left on the volume, not just the four
// counters.
struct RoadResult {
    std::uint32_t deletedFiles, deletedDirs, skippedFiles, skippedDirs;
    QStringList left;
    bool operator==(const RoadResult&) const = default;
};

// Lets gtest print a mismatch in readable form, such as "4/1/2/2 SUB,SUB/OPEN.TXT,SUB/RO.TXT".
std::ostream& operator<<(std::ostream& os, const RoadResult& r)
{
    return os << r.deletedFiles << '/' << r.deletedDirs << '/' << r.skippedFiles << '/' << r.skippedDirs << ' '
              << r.left.join(u',').toStdString();
}

// One complete run on the chosen road: seed, hold a file open, delete, report. The options come by
// value, so the counters that DeleteTree adds up stay in this copy and the second road starts from
// the caller's untouched ones.
RoadResult deleteBy(bool agent, const QString& root, TDeleteOptions options)
{
    SwitchScope road(nwswitches::RP_DeleteFiles, agent);
    seedTree(root);
    nwclient::ServerFile held;
    // The handle must stay open while DeleteTree runs, for that is what makes OPEN.TXT a file in
    // use. EXPECT is used because ASSERT needs a function returning void.
    EXPECT_EQ(held.open("\\\\FS1\\DATA\\" + root + "\\SUB\\OPEN.TXT", nwwire::openflags::Read), 0);
    AnsweringDelete ui;
    options.Progress = &ui;
    DeleteTree(refOf("FS1"), "DATA:" + root, options);
    held.close();
    return {options.DeletedFiles, options.DeletedDirs, options.SkippedFiles, options.SkippedDirs, namesBelow(root)};
}

} // namespace

TEST(AgentDeletion, BothRoadsLeaveAndCountTheSame)
{
    struct Case {
        const char* name;
        const char* mask;
        bool filesOnly, skipReadOnly, skipOpen;
        RoadResult expected;
    };
    // In the "*" case A.BAK, A.TXT, SUB/B.BAK and EMPTY/GONE.TXT go (4 files), then EMPTY (1
    // folder). RO.TXT and OPEN.TXT are skipped, and with them SUB and the root, which still hold
    // them (2 and 2). In the "*.BAK" case the files outside the mask are not counted as skipped.
    const Case cases[] = {
        {"backups only", "*.BAK", true, false, true, {2, 0, 0, 0, {"A.TXT", "EMPTY", "EMPTY/GONE.TXT", "SUB", "SUB/OPEN.TXT", "SUB/RO.TXT"}}},
        {"everything, skipping", "*", false, true, true, {4, 1, 2, 2, {"SUB", "SUB/OPEN.TXT", "SUB/RO.TXT"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDeleteOptions options;
        options.Mask = c.mask;
        options.FilesOnly = c.filesOnly;
        options.SkipReadOnly = c.skipReadOnly;
        options.SkipOpenFiles = c.skipOpen;
        // Each road gets a root of its own, T50A0C and T50A0A for the first case, so the second
        // run meets no leftovers of the first. Both are compared with the literal result, since
        // two equal but wrong results would otherwise pass.
        const RoadResult client = deleteBy(false, QString("T50A%1C").arg(n), options);
        const RoadResult agent = deleteBy(true, QString("T50A%1A").arg(n), options);
        EXPECT_EQ(client, c.expected);
        EXPECT_EQ(agent, c.expected);
        ++n;
    }
}

TEST(AgentDeletion, QuestionsWaitForTheAnswerAndApplyToAllHoldsForTheRest)
{
    struct Case {
        Answer answer;
        bool forAll;
        int questions;
        std::uint32_t deleted, skipped;
    };
    // Delete (19), Delete with "Apply to all" (20), Ignore (17), Ignore
    // with "Apply to all" (18), for three read-only files and a plain one.
    const Case cases[] = {
        {Answer::Delete, false, 3, 4, 0},
        {Answer::Delete, true, 1, 4, 0},
        {Answer::Ignore, false, 3, 1, 3},
        {Answer::Ignore, true, 1, 1, 3},
    };
    SwitchScope road(nwswitches::RP_DeleteFiles, true);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QString root = QString("T50Q%1").arg(n++);
        for (const char* name : {"R1.TXT", "R2.TXT", "R3.TXT"}) {
            writeFile("FS1", "DATA", root + "/" + name, "x");
            setAttributes(root + "/" + name, 0x01 | 0x40000);
        }
        writeFile("FS1", "DATA", root + "/PLAIN.TXT", "x");
        AnsweringDelete ui;
        ui.answer = c.answer;
        ui.forAll = c.forAll;
        TDeleteOptions options;
        options.Mask = "*";
        options.FilesOnly = true;
        options.Progress = &ui;
        DeleteTree(refOf("FS1"), "DATA:" + root, options);
        // ASSERT stops the test here if nothing was asked, because first() below needs a list that
        // is not empty.
        ASSERT_EQ(ui.questions.size(), c.questions) << ui.questions.join(u'|').toStdString();
        EXPECT_EQ(ui.questions.first(), "Unable to delete file DATA:" + root + "\\R1.TXT");
        EXPECT_EQ(options.DeletedFiles, c.deleted);
        EXPECT_EQ(options.SkippedFiles, c.skipped);
        EXPECT_TRUE(ui.infos.last().startsWith("Deleted Files: "));
    }

    // Abort ends the deletion there with the counters so far.
    writeFile("FS1", "DATA", "T50QX/A.TXT", "x");
    writeFile("FS1", "DATA", "T50QX/B.TXT", "x");
    setAttributes("T50QX/B.TXT", 0x01);
    AnsweringDelete abort;
    abort.answer = Answer::Abort;
    TDeleteOptions options;
    options.Mask = "*";
    options.Progress = &abort;
    // The counters are read after the exception, so DeleteTree has to keep them current in the
    // caller's options while it works. A.TXT is already gone and counted when the question about
    // B.TXT is aborted.
    EXPECT_THROW(DeleteTree(refOf("FS1"), "DATA:T50QX", options), EAbort);
    EXPECT_EQ(options.DeletedFiles, 1u);
    EXPECT_EQ(namesBelow("T50QX"), QStringList{"B.TXT"});
}

TEST(AgentProperties, BothRoadsChangeTheSameAndOwnersOfMinusOneStay)
{
    const ConnRef fs1 = refOf("FS1");
    for (bool agent : {false, true}) {
        SCOPED_TRACE(agent ? "agent" : "client");
        SwitchScope road(nwswitches::RP_SetProperties, agent);
        const QString root = agent ? "T50RA" : "T50RC";
        writeFile("FS1", "DATA", root + "/A.TXT", "a");
        writeFile("FS1", "DATA", root + "/B.DOC", "b");
        writeFile("FS1", "DATA", root + "/SUB/C.TXT", "c");
        TNWEntryInfo before{};
        ConnHandleScope conn(fs1);
        ASSERT_EQ(GetEntryInfo(conn.handle(), "DATA:" + root + "\\A.TXT", before, SearchFiles), 0);
        AnsweringAttr ui;
        TSetFileAttrCtrl ctrl;
        ctrl.Masks = "*.TXT";
        ctrl.IncludeSubdirs = true;
        ctrl.Attributes = 0x1;
        // Bits in KeepMask stay as the file has them, the others come from Attributes. Clearing
        // bit 0x1 turns 0x0A8718A7 into 0x0A8718A6: bit 0x1 is then set from Attributes, while
        // 0x20 is still in the mask and keeps its old value.
        ctrl.KeepMask = 0x0A8718A7 & ~0x1u;
        ctrl.SetEntryInfo = true;
        // Only the modifier gets an id. The creator and archiver ids stay at the control's
        // defaults, and the checks below require that these leave the file's own ids alone.
        ctrl.SetOwners = true;
        ctrl.ModifierID = 0x01000011;
        ctrl.ModifyDate = 0x5A210000;
        ctrl.Execute(fs1, "DATA:" + root, ui);
        EXPECT_EQ(ctrl.Changed, 2);
        for (const QString& path : {"DATA:" + root + "\\A.TXT", "DATA:" + root + "\\SUB\\C.TXT"}) {
            TNWEntryInfo after{};
            ASSERT_EQ(GetEntryInfo(conn.handle(), path, after, SearchFiles), 0);
            EXPECT_EQ(after.attributes & 0x21, 0x1u | (before.attributes & 0x20));
            EXPECT_EQ(after.modifierId, 0x01000011u);
            // The date sits in the high 16 bits of ModifyDate: 0x5A210000 arrives as 0x5A21.
            EXPECT_EQ(after.modifyDate, 0x5A21);
            EXPECT_EQ(after.creatorId, before.creatorId);
            EXPECT_EQ(after.archiverId, before.archiverId);
        }
        TNWEntryInfo doc{};
        ASSERT_EQ(GetEntryInfo(conn.handle(), "DATA:" + root + "\\B.DOC", doc, SearchFiles), 0);
        EXPECT_EQ(doc.attributes & 0x1, 0u);
    }
}

TEST(AgentProperties, AFileInUseIsAskedAboutUntilYesToAll)
{
    SwitchScope road(nwswitches::RP_SetProperties, true);
    using AgentAnswer = TFileAttrInteraction::AgentAnswer;
    // A1.TXT and A2.TXT are in use, B.TXT is free. Yes asks about both and then changes B.TXT (2,
    // 1); YesToAll asks about A1.TXT and passes over A2.TXT silently (1, 1); Stop ends at A1.TXT,
    // before B.TXT is reached (1, 0).
    const struct {
        AgentAnswer answer;
        int asked;
        int changed;
    } cases[] = {{AgentAnswer::Yes, 2, 1}, {AgentAnswer::YesToAll, 1, 1}, {AgentAnswer::Stop, 1, 0}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const QString root = QString("T50S%1").arg(n++);
        writeFile("FS1", "DATA", root + "/A1.TXT", "a");
        writeFile("FS1", "DATA", root + "/A2.TXT", "a");
        writeFile("FS1", "DATA", root + "/B.TXT", "b");
        // Both handles live to the end of the loop body, so the two files are in use for the whole
        // of Execute.
        nwclient::ServerFile first, second;
        ASSERT_EQ(first.open("\\\\FS1\\DATA\\" + root + "\\A1.TXT", nwwire::openflags::Read), 0);
        ASSERT_EQ(second.open("\\\\FS1\\DATA\\" + root + "\\A2.TXT", nwwire::openflags::Read), 0);
        AnsweringAttr ui;
        ui.answer = c.answer;
        TSetFileAttrCtrl ctrl;
        ctrl.Masks = "*.*";
        ctrl.Attributes = 0x2;
        ctrl.KeepMask = 0;
        ctrl.Execute(refOf("FS1"), "DATA:" + root, ui);
        ASSERT_EQ(ui.asked.size(), c.asked);
        EXPECT_EQ(ui.asked.first(), "DATA:" + root +
                                        "\\A1.TXT\rCan't change properties of file (8980)\rDo you want continue "
                                        "setting attributes on other files?");
        EXPECT_EQ(ctrl.Changed, c.changed);
        EXPECT_TRUE(ui.errors.isEmpty()) << "the client road's box is not the agent's";
    }
}
