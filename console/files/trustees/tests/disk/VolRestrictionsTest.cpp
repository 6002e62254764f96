// Users' space limits on FS1 SYS (the demo limits desk001 to desk020):
// the KB and block arithmetic, the list, Add, Modify and Remove, and the
// limit typed in place, all written to the server.
#include "netware/filescore/VolumeRestrictions.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "console/files/trustees/VolRestrictionsForm.h"
#include "shell/directory/NDSObjectwin.h"
#include "shell/directory/NWDSView.h"
#include "shell/directory/NWObjectsTree.h"
#include "netware/Connections.h"
#include "netware/NDSObjects.h"
#include "netware/client/VolumeEntries.h"
#include "testsupport/ModalAnswer.h"
#include "testsupport/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QAction>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

using namespace disktest;
using namespace volrestr;

namespace {

// Reads the limit back over a connection of its own, so a check does not depend on what the form
// shows. The server counts in blocks of 4 KB, and the count is widened to 64 bits before it is
// multiplied, since a large limit times 4 would not fit in 32.
std::int64_t ServerLimitKb(std::uint32_t id)
{
    ConnHandleScope conn(refOf("FS1"));
    std::uint32_t volume = 0, limit = 0, inUse = 0;
    EXPECT_EQ(nwclient::GetVolumeNumber(conn.handle(), "SYS", volume), 0);
    EXPECT_EQ(nwclient::GetObjectVolumeRestriction(conn.handle(), volume, id, limit, inUse), 0);
    return std::int64_t(limit) * 4;
}

} // namespace

TEST(VolRestrictions, KilobytesAndBlocks)
{
    // A typed size loses its remainder, 7 KB giving one block, but anything from 1 to 3 KB still
    // gets one block, because 0 blocks would mean no space at all.
    struct Case {
        std::int64_t kb;
        std::uint32_t blocks;
    } typed[] = {{0, 0}, {1, 1}, {3, 1}, {4, 1}, {7, 1}, {8, 2}, {25600, 6400}};
    for (const Case& c : typed)
        EXPECT_EQ(KbToBlocks(c.kb), c.blocks) << c.kb;
    // The text gives the size of the whole blocks and not the size typed: 3 KB becomes one block
    // and reads "4K".
    EXPECT_EQ(BlocksText(KbToBlocks(3)), "4K");
    EXPECT_EQ(RoundKbToBlocks(6), 2); // 1.5 blocks: to even
    EXPECT_EQ(RoundKbToBlocks(10), 2); // 2.5 blocks: to even
    EXPECT_EQ(KbOfText("1000K"), 1000);

    // The expected values by hand: 100 MB are 102400 KB, and over 4 users that is 25600 each; 1000
    // less 5000 stops at 0; 1000 plus half of it is 1500; 1.5 MB are 1536 KB. The last row has 2
    // users selected to show that Set gives each the full value, while Pool divides it.
    struct Change {
        ChangeOp op;
        ChangeUnit unit;
        double value;
        std::int64_t current;
        int selected;
        std::int64_t result;
    } changes[] = {
        {ChangeOp::Pool, ChangeUnit::MB, 100, 0, 4, 25600},
        {ChangeOp::Decrease, ChangeUnit::KB, 5000, 1000, 1, 0},
        {ChangeOp::Increase, ChangeUnit::Percent, 50, 1000, 1, 1500},
        {ChangeOp::Set, ChangeUnit::MB, 1.5, 1000, 2, 1536},
    };
    for (const Change& c : changes)
        EXPECT_EQ(ChangedLimitKb(c.op, c.unit, c.value, c.current, c.selected), c.result) << c.value;

    // MB take two decimals with a point or a comma, or none.
    TChangeRestrDlg dlg;
    dlg.SetUnit(ChangeUnit::MB);
    for (const char* ok : {"100", "1.5", "1,25", "-3"})
        EXPECT_TRUE(dlg.Acceptable(ok)) << ok;
    for (const char* bad : {"1.234", "1x5", ""})
        EXPECT_FALSE(dlg.Acceptable(bad)) << bad;
    // "%" is no unit for "Set".
    dlg.SetOp(ChangeOp::Set);
    // The unit was MB until here, so finding KB afterwards shows a real fallback and not just the
    // old unit kept.
    dlg.SetUnit(ChangeUnit::Percent);
    EXPECT_EQ(dlg.Unit(), ChangeUnit::KB);
}

TEST(VolRestrictions, ListAddModifyAndRemoveOnTheServer)
{
    TVolRestrictionsForm form(nullptr);
    QStringList questions, errors;
    // Every question is answered with yes and its text kept, so that the removal below can check
    // what was asked.
    form.OnConfirm = [&](const QString& t) {
        questions << t;
        return true;
    };
    form.OnErrorOrAbort = [&](const QString& t) {
        errors << t;
        return true;
    };
    form.OnError = [&](const QString& t) { errors << t; };
    form.Execute(refOf("FS1"), "SYS:", true);
    // An assertion that ends the test, because the next lines use row 0 and would otherwise work
    // on a null item.
    ASSERT_EQ(form.RestrList->topLevelItemCount(), 20);
    QTreeWidgetItem* first = form.RestrList->topLevelItem(0);
    EXPECT_EQ(first->text(1), "4096K") << first->text(0).toStdString();

    // Rows are looked up by object id each time, since adding and removing shift the row numbers.
    // An id that is not listed gives -1, which the check after the removal relies on.
    auto rowOf = [&](std::uint32_t id) {
        for (int r = 0; r < form.RestrList->topLevelItemCount(); ++r)
            if (form.RowId(r) == id)
                return r;
        return -1;
    };
    // The old selection is dropped first, because ModifySelected and RemoveSelected work on
    // whatever is selected, and a pool is divided by that number.
    auto selectRows = [&](const QList<int>& rows) {
        form.RestrList->clearSelection();
        for (int r : rows)
            form.RestrList->topLevelItem(r)->setSelected(true);
    };

    // 3 KB typed is one block.
    const std::uint32_t desk21 = GetObjectIDByRef(refOf("FS1"), ".desk021.accounts.hq.corp");
    // Without a valid id the limit would be written for no real user, and each later check would
    // fail for the wrong reason.
    ASSERT_NE(desk21, NoObjectID);
    form.AddRestrictions({{"desk021", desk21}}, 3);
    ASSERT_EQ(form.RestrList->topLevelItemCount(), 21);
    EXPECT_EQ(form.RestrList->topLevelItem(rowOf(desk21))->text(1), "4K");

    // 100 MB pooled over four users: 25600 KB each.
    selectRows({0, 1, 2, 3});
    form.ModifySelected(ChangeOp::Pool, ChangeUnit::MB, 100);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(form.RestrList->topLevelItem(r)->text(1), "25600K") << r;

    // A decrease past the limit leaves no space; 50 % more of 1000K is 1500K.
    selectRows({rowOf(desk21)});
    // The row is selected once for all three changes, so the selection has to survive each
    // ModifySelected. The values build on each other: 4K less 5000 is 0K, then 1000K is set, then
    // half is added.
    form.ModifySelected(ChangeOp::Decrease, ChangeUnit::KB, 5000);
    EXPECT_EQ(form.RestrList->topLevelItem(rowOf(desk21))->text(1), "0K");
    form.ModifySelected(ChangeOp::Set, ChangeUnit::KB, 1000);
    form.ModifySelected(ChangeOp::Increase, ChangeUnit::Percent, 50);
    EXPECT_EQ(form.RestrList->topLevelItem(rowOf(desk21))->text(1), "1500K");

    // Three rows removed, after one question; the server has no limit for them.
    const QList<std::uint32_t> gone{form.RowId(0), form.RowId(1), form.RowId(2)};
    // The ids were taken before the removal, as the row numbers 0 to 2 belong to other users
    // afterwards.
    selectRows({0, 1, 2});
    form.RemoveSelected();
    EXPECT_EQ(questions.last(), "Do you want to remove restrictions for selected objects?");
    EXPECT_EQ(form.RestrList->topLevelItemCount(), 18);
    for (std::uint32_t id : gone)
        EXPECT_EQ(rowOf(id), -1);
    // The list is read again from the server: 21 rows less 3 are 18, and a removal made on the
    // screen alone would bring the three back here.
    form.FillList("SYS", true);
    EXPECT_EQ(form.RestrList->topLevelItemCount(), 18);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();

    // Put the demo back for the other tests.
    for (std::uint32_t id : gone)
        form.SetRestriction(id, 1024, false);
    // SetRestriction counts in blocks, so the 1024 above is the 4096K of the demo. A value of -1
    // takes the limit away, whereas 0 would leave a limit that allows no space.
    form.SetRestriction(desk21, -1, false);
}

TEST(VolRestrictions, InPlaceEditorWritesTheTypedLimitThrough)
{
    TVolRestrictionsForm form(nullptr);
    QStringList errors;
    form.OnError = [&](const QString& t) { errors << t; };
    form.OnErrorOrAbort = [&](const QString& t) {
        errors << t;
        return true;
    };
    form.resize(600, 400);
    // The form must really be shown, because a child widget such as the editor only reports itself
    // visible when its window is.
    form.show();
    form.Execute(refOf("FS1"), "SYS:", true);
    const std::uint32_t desk5 = GetObjectIDByRef(refOf("FS1"), ".desk005.accounts.hq.corp");
    int row = -1;
    for (int r = 0; r < form.RestrList->topLevelItemCount(); ++r)
        if (form.RowId(r) == desk5)
            row = r;
    // The row stays -1 when the user is not listed, and the test then ends before that number is
    // used as an index.
    ASSERT_GE(row, 0);
    QTreeWidgetItem* item = form.RestrList->topLevelItem(row);
    ASSERT_EQ(item->text(1), "20480K");

    auto serverLimitKb = [&] {
        ConnHandleScope conn(refOf("FS1"));
        std::uint32_t volume = 0, limit = 0, inUse = 0;
        EXPECT_EQ(nwclient::GetVolumeNumber(conn.handle(), "SYS", volume), 0);
        EXPECT_EQ(nwclient::GetObjectVolumeRestriction(conn.handle(), volume, desk5, limit, inUse), 0);
        return std::int64_t(limit) * 4;
    };
    // Runs one edit from start to end: make the row current, open the editor, type, and close it
    // with the given key. The keys are delivered at once, so the editor's state can be checked
    // right after each call.
    auto edit = [&](const QString& typed, Qt::Key end) {
        form.RestrList->setCurrentItem(item);
        form.AEdit->trigger();
        EXPECT_TRUE(form.InplaceEdit->isVisible());
        EXPECT_FALSE(form.AAdd->isEnabled()) << "no other command while editing";
        // The editor opens with the old limit in it; selecting it all makes the typed digits
        // replace that value instead of joining it.
        form.InplaceEdit->selectAll();
        QTest::keyClicks(form.InplaceEdit, typed);
        QTest::keyClick(form.InplaceEdit, end);
        EXPECT_FALSE(form.InplaceEdit->isVisible());
        EXPECT_TRUE(form.AAdd->isEnabled());
    };

    // The editor starts on the row's limit.
    form.RestrList->setCurrentItem(item);
    form.AEdit->trigger();
    EXPECT_EQ(form.InplaceEdit->value(), 20480);
    // Closes the editor again, so that the first case below starts with the commands enabled.
    QTest::keyClick(form.InplaceEdit, Qt::Key_Escape);

    // Enter writes the KB typed, in whole blocks (at least one); Escape writes nothing.
    struct Case {
        const char* typed;
        Qt::Key end;
        const char* shown;
        std::int64_t serverKb;
    };
    // The cases run in order on one row: 2000 KB are exactly 500 blocks, 9 KB are cut to 2 blocks,
    // and 3 KB are raised to 1. The Escape case expects the 4K left by the case before it, so the
    // order matters.
    for (const Case& c : {Case{"2000", Qt::Key_Return, "2000K", 2000}, Case{"9", Qt::Key_Enter, "8K", 8},
                          Case{"3", Qt::Key_Enter, "4K", 4}, Case{"5000", Qt::Key_Escape, "4K", 4}}) {
        edit(c.typed, c.end);
        EXPECT_EQ(item->text(1), c.shown) << c.typed;
        EXPECT_EQ(serverLimitKb(), c.serverKb) << c.typed;
        // The same item pointer serves all the cases, so a write has to change the row in place
        // and keep it selected.
        EXPECT_TRUE(item->isSelected()) << c.typed;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();

    // Put the demo back for the other tests.
    form.SetRestriction(desk5, 20480 / 4, false);
}

// "Add" through its dialog's object browser: users already limited are not
// offered, nor groups; a 0 limit is asked about first; a pool is shared
// among the users picked.
TEST(VolRestrictions, AddPicksUsersInTheBrowser)
{
    TVolRestrictionsForm form(nullptr);
    QStringList questions, errors;
    // Stays false for the whole test, so a question asked during the second addition would stop it
    // and show up as missing rows.
    bool answer = false;
    form.OnConfirm = [&](const QString& t) {
        questions << t;
        return answer;
    };
    form.OnErrorOrAbort = [&](const QString& t) {
        errors << t;
        return true;
    };
    form.OnError = [&](const QString& t) { errors << t; };
    form.Execute(refOf("FS1"), "SYS:", true);
    ASSERT_EQ(form.RestrList->topLevelItemCount(), 20);

    QStringList offered;
    int helpContext = 0;
    auto addThroughDialog = [&](int kb, bool pool) {
        // Set up before the trigger below, since the dialog is modal and has to be answered while
        // that call is still running.
        ModalAnswer answerer([&, kb, pool](QWidget* modal) {
            auto* dlg = qobject_cast<TAddRestrDlg*>(modal);
            if (!dlg) {
                ADD_FAILURE() << modal->metaObject()->className();
                // A window of another kind is closed, so that the test fails with its class name
                // instead of waiting on it.
                modal->close();
                return;
            }
            helpContext = dlg->property("helpContext").toInt();
            dlg->NObjects->ObjectsTree()->SetDSContext("accounts.hq.corp");
            // The names are read only after the scan has ended. In a half-filled list, a missing
            // name would prove nothing.
            testsupport::waitUntil([&] { return !dlg->NObjects->ObjectsView()->IsScanning(); }, 20000);
            offered = dlg->NObjects->ObjectsView()->ItemNames();
            dlg->NObjects->ObjectsView()->SelectByName("Desk021");
            dlg->NObjects->ObjectsView()->SelectByName("Desk022");
            dlg->OpBox->button(pool ? 1 : 0)->setChecked(true);
            dlg->SpaceRestrEdit->setValue(kb);
            dlg->accept();
        });
        form.AAdd->trigger();
    };

    // A 0 limit, refused at the question: nothing is added.
    addThroughDialog(0, false);
    EXPECT_EQ(helpContext, 100074);
    EXPECT_FALSE(offered.contains("Desk001")) << "limited already";
    EXPECT_FALSE(offered.contains("Desk020"));
    EXPECT_TRUE(offered.contains("Desk021")) << offered.join(" ").toStdString();
    EXPECT_FALSE(offered.contains("Ledger")) << "a group";
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith("Adding 0 restriction will inhibit users from writing on volume!"));
    EXPECT_EQ(form.RestrList->topLevelItemCount(), 20);

    // 1000 KB pooled over the two: 500 KB each, on the server too.
    addThroughDialog(1000, true);
    // Still the one question from before: a limit above 0 is added without asking.
    EXPECT_EQ(questions.size(), 1);
    ASSERT_EQ(form.RestrList->topLevelItemCount(), 22);
    const std::uint32_t desk21 = GetObjectIDByRef(refOf("FS1"), ".desk021.accounts.hq.corp");
    const std::uint32_t desk22 = GetObjectIDByRef(refOf("FS1"), ".desk022.accounts.hq.corp");
    // The new rows follow the 20 old ones, but their order is left open, so the ids are sorted.
    // The expected list counts on desk021 having the lower id.
    QList<std::uint32_t> added{form.RowId(20), form.RowId(21)};
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (QList<std::uint32_t>{desk21, desk22}));
    for (int r : {20, 21}) {
        // 1000 KB over two users are 500 KB, exactly 125 blocks, so rounding cannot blur the
        // result.
        EXPECT_EQ(form.RestrList->topLevelItem(r)->text(1), "500K");
        EXPECT_TRUE(form.RestrList->topLevelItem(r)->isSelected());
    }
    EXPECT_EQ(ServerLimitKb(desk21), 500);
    EXPECT_EQ(ServerLimitKb(desk22), 500);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();

    // Put the demo back for the other tests.
    form.SetRestriction(desk21, -1, false);
    form.SetRestriction(desk22, -1, false);
}
