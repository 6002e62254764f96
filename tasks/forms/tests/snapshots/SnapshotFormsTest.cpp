// The snapshot windows on the real simulator: storing under a name with
// its questions, the viewer of a stored snapshot, the text-difference
// viewer on FS1's and FS2's AUTOEXEC.NCF, and the multiple-server analysis.
#include "tasks/CompareSets.h"
#include "tasks/tests/SimAttach.h"
#include "tasks/KnownFileText.h"
#include "tasks/TaskUpdateSets.h"
#include "tasks/forms/ConfiglyzerForm.h"
#include "tasks/forms/StoredConfigDlg.h"
#include "tasks/forms/StoredConfigView.h"
#include "tasks/forms/TextFilesDiffViewer.h"
#include "testsupport/SimEnvironment.h"
#include "ui/CodeEdit.h"
#include "ui/GridView.h"
#include "ui/ProgressDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "shell/textfiles/QsciHeaders.h"

#include <gtest/gtest.h>

namespace {

// The initializer runs before main, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object and must be the one to delete it. The variable exists
// only to make the call happen at namespace scope, and nothing reads it.
[[maybe_unused]] auto* simulator = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

ConnRef Attach(const QString& server, const QString& user)
{
    return AttachWithAgent(server, user);
}

// Saving a pixmap does not create folders, so the target folder is made first. A failed save is
// recorded as a failure, but the calling test carries on.
void Picture(QWidget& widget, const QString& name)
{
    QDir().mkpath(KAL_SCREENSHOT_DIR);
    EXPECT_TRUE(widget.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/") + name));
}

// Takes column 0 of the top-level rows and sorts it, so callers can compare with a fixed list
// whatever order the tree shows.
QStringList Names(const QTreeWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    names.sort();
    return names;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty snapshot folder,
// and nothing stored by one test is seen by the next.
class SnapshotForms : public ::testing::Test {
protected:
    // Must stay declared above the store. The store is constructed from this folder's path, and
    // members are destroyed in reverse order, so the folder goes away last.
    QTemporaryDir dir;
    TCompareSets store{dir.path()};
};

TEST_F(SnapshotForms, StoreAsksForPlainNamesAndTheOverwrite)
{
    TStoredConfigDlg dlg(store);
    dlg.ConnRefValue = Attach("FS1", "admin.corp");
    QStringList asked;
    QStringList answers;
    // Stands in for the name prompt. The parameter arrives holding the proposed text, which is
    // logged before the next scripted answer replaces it. Running out of answers returns false,
    // the same as cancelling, so a dialog that keeps asking still comes to an end.
    dlg.AskName = [&](QString& name) {
        asked << name;
        if (answers.isEmpty())
            return false;
        name = answers.takeFirst();
        return true;
    };
    QList<int> overwrite;
    // Takes one scripted button for each overwrite question. Taking from an empty list is not
    // allowed, so a step must supply as many buttons as it expects questions; the first click
    // below expects none.
    dlg.AskOverwrite = [&](const QString&) { return overwrite.takeFirst(); };
    QStringList errors;
    dlg.ShowError = [&](const QString& text) { errors << text; };

    // Blanks and a path are asked again; the server's default comes first.
    answers = {"   ", "../x", "FS1 v6.50"};
    dlg.AddConfigClick();
    // Each refused answer becomes the next proposal: the default is answered with blanks, the
    // blanks with "../x", and that with the good name, which gives three prompts.
    EXPECT_EQ(asked, QStringList({"FS1 v6.50", "   ", "../x"}));
    // Two names were refused, yet only one of the refusals shows a message.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(Names(dlg.List()), QStringList{"FS1 v6.50"});
    // The full size is kept as a yardstick: the later steps tell a rewritten snapshot from an
    // untouched one by its size alone.
    const qint64 stored = QFileInfo(store.GetFileName("FS1 v6.50")).size();
    EXPECT_GT(stored, 1000);

    // An existing name: No asks again with the text kept, Cancel stores nothing.
    QFile::resize(store.GetFileName("FS1 v6.50"), 10);
    // The file was just cut to 10 bytes, which acts as a marker: if it still has 10 bytes after
    // the click, nothing was written over it.
    asked.clear();
    answers = {"FS1 v6.50", "FS1 v6.50"};
    // Both prompts get the same existing name, so each leads to an overwrite question. No returns
    // to the name prompt, and Cancel ends the whole action, so both lists are used up exactly.
    overwrite = {QMessageBox::No, QMessageBox::Cancel};
    dlg.AddConfigClick();
    EXPECT_EQ(asked, QStringList({"FS1 v6.50", "FS1 v6.50"}));
    EXPECT_EQ(QFileInfo(store.GetFileName("FS1 v6.50")).size(), 10);
    // Yes replaces it.
    answers = {"FS1 v6.50"};
    overwrite = {QMessageBox::Yes};
    dlg.AddConfigClick();
    EXPECT_EQ(QFileInfo(store.GetFileName("FS1 v6.50")).size(), stored);

    // Abort during the store leaves the store as it was.
    dlg.OnStoreStarted = [](TProgressDlg& progress) { progress.AbortButton()->click(); };
    // The hook presses Abort as soon as the store has started, so StoreConfig has to report
    // failure by returning false.
    EXPECT_FALSE(dlg.StoreConfig("aborted"));
    EXPECT_EQ(store.List(), QStringList{"FS1 v6.50"});
    // Hidden files are listed too, so that a partly written or temporary file left behind by the
    // abort would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"FS1 v6.50.cts"});

    // A read-only snapshot's name cannot be edited; a writable one renames.
    dlg.OnStoreStarted = nullptr;
    // The hook had to be cleared first, otherwise this store would be aborted as well. The later
    // steps need two snapshots, hence the ASSERT.
    ASSERT_TRUE(dlg.StoreConfig("second"));
    QFile::setPermissions(store.GetFileName("second"), QFile::ReadOwner);
    // The permission was changed directly on disk, so the list has to be filled again before its
    // item flags can reflect it.
    dlg.FillList();
    for (int i = 0; i < dlg.List()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = dlg.List()->topLevelItem(i);
        // The flag must be set exactly when the name is not "second". This is checked before the
        // rename below, while the item still has its old text.
        EXPECT_EQ(bool(item->flags() & Qt::ItemIsEditable), item->text(0) != "second") << item->text(0).toStdString();
        // Changing the text is all that is done here. The store's list after the loop shows that
        // the change of text alone renamed the snapshot.
        if (item->text(0) == "FS1 v6.50")
            item->setText(0, "renamed");
    }
    EXPECT_EQ(store.List(), QStringList({"renamed", "second"}));
    EXPECT_FALSE(dlg.DeleteButton()->isEnabled());
    dlg.List()->setCurrentItem(dlg.List()->topLevelItem(0));
    EXPECT_TRUE(dlg.DeleteButton()->isEnabled());
}

TEST_F(SnapshotForms, ViewerShowsTheStoredTablesAndPreview)
{
    store.Store(Attach("FS1", "admin.corp"), "FS1");
    TStoredConfigView view(store);
    view.resize(900, 600);
    view.LoadSnapshot("FS1");
    // Only the start of the header is compared, because the time that follows differs from run to
    // run.
    EXPECT_TRUE(view.Header()->text().startsWith("FS1 (Configuration saved at "));
    EXPECT_GT(view.Grid(TStoredConfigView::ModulesTab)->SourceModel()->rowCount(), 50);
    QAbstractItemModel* files = view.Grid(TStoredConfigView::FilesTab)->SourceModel();
    // Stays at -1 if the file is not found. The ASSERT after the loop then stops the test before
    // that value is used as a row number.
    int autoexec = -1;
    for (int r = 0; r < files->rowCount(); ++r)
        if (files->index(r, 2).data().toString() == "AUTOEXEC.NCF")
            autoexec = r;
    ASSERT_GE(autoexec, 0);
    view.Tabs()->setCurrentIndex(TStoredConfigView::FilesTab);
    view.show();
    TGridView* grid = view.Grid(TStoredConfigView::FilesTab);
    // The row was found in the source model, but the grid shows its own model with group rows. A
    // current index must belong to the view's model, so the source index is mapped first.
    grid->setCurrentIndex(grid->ViewIndexOf(files->index(autoexec, 1)));
    EXPECT_TRUE(view.Preview()->text().contains("LOAD KLAGENT.NLM"));
    Picture(view, "stored-config-viewer-files.png");
    // A group row empties the preview.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    EXPECT_EQ(view.Preview()->text(), "");

    // An older plain snapshot explains the missing tables.
    QFile old(store.GetFileName("old"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // A hand-written snapshot with only a header, one module and an empty SETS section. It has
    // nothing for the files and search path tabs, so these have to show their explanations.
    old.write("[Header]\r\nVersion=6.50\r\nComment=old\r\n\r\n[NLM]\r\nCLIB.NLM=5.9003,01/02/2006,C Library\r\n[SETS]\r\n");
    old.close();
    view.LoadSnapshot("old");
    for (auto tab : {TStoredConfigView::FilesTab, TStoredConfigView::SearchPathsTab}) {
        QLabel* note = view.Explanation(tab);
        // The note shares a stacked widget with other content, and being the current page means
        // that it is the one on show. The cast relies on the note's direct parent being that
        // stack, so a change of layout must be matched here.
        EXPECT_EQ(static_cast<QStackedWidget*>(note->parentWidget())->currentWidget(), note) << tab;
    }
    // The stored version 5.9003 is displayed as 5.90C: the last two digits, 03, turn into the
    // third letter.
    EXPECT_EQ(view.Grid(TStoredConfigView::ModulesTab)->SourceModel()->index(0, 3).data().toString(), "5.90C");
}

TEST(SnapshotFormsDiff, AutoexecOfFs1AndFs2)
{
    QString fs1, fs2;
    // The argument joins a caption and a path with an equals sign; the path is the part that also
    // appears in the window title below. Without both texts there is nothing to compare, so a
    // failed read ends the test.
    ASSERT_TRUE(ReadKnownServerFile(Attach("FS1", "admin.corp"), "Autoexec.ncf=SYS:SYSTEM\\AUTOEXEC.NCF", fs1));
    ASSERT_TRUE(ReadKnownServerFile(Attach("FS2", "admin.corp"), "Autoexec.ncf=SYS:SYSTEM\\AUTOEXEC.NCF", fs2));
    TTextFilesDiffViewer viewer;
    viewer.setWindowTitle("Comparison of Configuration Files \"SYS:SYSTEM\\AUTOEXEC.NCF\"");
    viewer.SetLeftDescr("FS1");
    viewer.SetRightDescr("FS2");
    viewer.resize(1000, 500);
    viewer.FillDiff(fs1, fs2);
    viewer.show();
    // The server name, its id and the CONLOG line differ.
    EXPECT_EQ(viewer.StatusText(1), "Changed: 4");
    EXPECT_EQ(viewer.StatusText(0), "Deleted: 0");
    // Both sides must have equally many lines, so that one line number, or one scroll position,
    // refers to the same place in both.
    EXPECT_EQ(viewer.LeftView()->Lines().Count(), viewer.RightView()->Lines().Count());
    // Filling places the caret on the first difference. That is why Previous starts disabled while
    // Next is enabled.
    EXPECT_EQ(viewer.LeftView()->CaretPos().y(), viewer.DiffStarts().value(0));
    EXPECT_FALSE(viewer.PreviousButton()->isEnabled());
    EXPECT_TRUE(viewer.NextButton()->isEnabled());
    viewer.GoToNext();
    EXPECT_EQ(viewer.LeftView()->CaretPos().y(), viewer.DiffStarts().value(1));
    EXPECT_TRUE(viewer.PreviousButton()->isEnabled());
    // The views scroll together.
    viewer.LeftView()->SetTopLine(3);
    EXPECT_EQ(viewer.RightView()->TopLine(), viewer.LeftView()->TopLine());
    Picture(viewer, "text-files-differences.png");

    // Find: Global from the start whatever the caret, Find Next after the hit.
    QStringList notFound;
    viewer.ShowNotFound = [&](const QString& text) { notFound << text; };
    viewer.AskFind = [](TFindOptions& options) {
        options = TFindOptions{"load", false, true, false};
        return true;
    };
    // The checks below read the hit from the left view, so that view is given the focus before
    // searching.
    viewer.LeftView()->setFocus();
    viewer.Find();
    const QPoint first = viewer.LeftView()->CaretPos();
    EXPECT_EQ(viewer.LeftView()->GetSelText().toLower(), "load");
    viewer.FindNext();
    // The second hit must be on a later line, not merely further along the same one, so the
    // simulated file needs "load" on at least two lines.
    EXPECT_GT(viewer.LeftView()->CaretPos().y(), first.y());
    EXPECT_FALSE(viewer.FindText("no such text", true, false, true));
    EXPECT_EQ(notFound, QStringList{"no such text"});

    // Equal texts: nothing coloured, both buttons off.
    viewer.FillDiff("a\nb", " A\n\tb ");
    // The two texts differ only in letter case and in blanks at the ends of lines: "a" against "
    // A", and "b" against a tab, "b" and a blank. Finding no difference shows that the comparison
    // ignores both.
    EXPECT_TRUE(viewer.DiffStarts().isEmpty());
    EXPECT_FALSE(viewer.PreviousButton()->isEnabled());
    EXPECT_FALSE(viewer.NextButton()->isEnabled());
    EXPECT_EQ(viewer.LeftView()->Lines().GetLineObj(0).Color, QColor(255, 255, 255));
}

TEST_F(SnapshotForms, AnalyzerComparesFs2WithFs1)
{
    // The returned references are dropped. The form is given no connections and has to find the
    // attached servers by itself, so both attachments come before FillChoices.
    Attach("FS1", "admin.corp");
    Attach("FS2", "admin.corp");
    TFConfiglyzerForm form(store, nullptr);
    form.resize(1000, 600);
    form.FillChoices();
    const int fs1 = form.BaseBox()->findText("FS1");
    ASSERT_GE(fs1, 0);
    form.BaseBox()->setCurrentIndex(fs1);
    EXPECT_EQ(form.CommentLabel()->text(), "NetWare 6.50");
    QStringList listed;
    for (int i = 0; i < form.ServersList()->count(); ++i)
        listed << form.ServersList()->item(i)->text();
    EXPECT_TRUE(listed.contains("FS2")) << listed.join(",").toStdString();
    // The base server is left out of the servers to compare, since it would only be compared with
    // itself.
    EXPECT_FALSE(listed.contains("FS1"));
    EXPECT_FALSE(listed.contains("LEGACY"));
    // Every item is set explicitly, not just FS2, so the result does not depend on which servers
    // start out ticked. Another ticked server would add rows and upset the exact counts below.
    for (int i = 0; i < form.ServersList()->count(); ++i)
        form.ServersList()->item(i)->setCheckState(form.ServersList()->item(i)->text() == "FS2" ? Qt::Checked
                                                                                              : Qt::Unchecked);
    EXPECT_TRUE(form.AnalyseButton()->isEnabled());
    EXPECT_EQ(form.AnalyseButton()->text(), "Analyze >");
    form.show();
    ASSERT_TRUE(form.RunAnalysis());
    EXPECT_EQ(form.AnalyseButton()->text(), "< Back");
    // isVisible is true only when the window itself is shown, so the form must be shown before the
    // analysis is checked.
    EXPECT_TRUE(form.UpdateSetsButton()->isVisible());

    QStringList modules;
    // Each row is flattened to status, module and base version. An additional module has no base
    // version, so its entry ends in a colon and can be matched whole. filter() matches substrings,
    // so the CRON entry is found whatever version follows it.
    for (const TModuleRow& row : form.Rows().Modules)
        modules << row.Status + ":" + row.Module + ":" + row.BaseVersion;
    EXPECT_TRUE(modules.contains("Additional:ZELM.NLM:")) << modules.join(" ").toStdString();
    EXPECT_TRUE(modules.filter("Missing:CRON.NLM:").size() == 1) << modules.join(" ").toStdString();
    EXPECT_TRUE(modules.filter("Newer:MONITOR.NLM:12.02B").size() == 1) << modules.join(" ").toStdString();
    // These are the same two parameters that turn up as SET commands near the end of this test.
    EXPECT_EQ(form.Rows().Parameters.size(), 2);

    // Show Differences only on a Different row.
    form.ResultTabs()->setCurrentIndex(TFConfiglyzerForm::FilesTab);
    TGridView* grid = form.Grid(TFConfiglyzerForm::FilesTab);
    QAbstractItemModel* files = grid->SourceModel();
    grid->setCurrentIndex(grid->model()->index(0, 0)); // the server's group row
    // Called directly, so the check does not depend on when the form itself refreshes the action
    // after a change of selection.
    form.UpdateShowDifferences();
    EXPECT_FALSE(form.ShowDifferencesAction()->isEnabled());
    bool sawDifferent = false;
    for (int r = 0; r < files->rowCount(); ++r) {
        grid->setCurrentIndex(grid->ViewIndexOf(files->index(r, 1)));
        form.UpdateShowDifferences();
        // Column 2 holds the status and column 4 the file name. The action has to follow the
        // status on every row, not just on the one that is opened.
        const bool different = files->index(r, 2).data().toString() == "Different";
        EXPECT_EQ(form.ShowDifferencesAction()->isEnabled(), different) << r;
        if (different && files->index(r, 4).data().toString() == "AUTOEXEC.NCF") {
            sawDifferent = true;
            QString caption, left, right;
            // Takes the place of the viewer window: it keeps the caption and both side titles, and
            // checks the texts on arrival. FS1, the base, must be on the left.
            form.ShowDiffViewer = [&](const QString& c, const QString& l, const QString& rr, const QString& lt,
                                      const QString& rt) {
                caption = c;
                left = l;
                right = rr;
                EXPECT_TRUE(lt.contains("FILE SERVER NAME FS1"));
                EXPECT_TRUE(rt.contains("FILE SERVER NAME FS2"));
            };
            EXPECT_TRUE(form.ShowDifferences());
            EXPECT_EQ(caption, "Comparison of Configuration Files \"SYS:SYSTEM\\AUTOEXEC.NCF\"");
            EXPECT_EQ(left, "FS1");
            EXPECT_EQ(right, "FS2");
        }
    }
    // Without this, the test would pass even if no row matched and the viewer was never asked for.
    EXPECT_TRUE(sawDifferent);
    form.ResultTabs()->setCurrentIndex(TFConfiglyzerForm::ModulesTab);
    Picture(form, "config-analyzer-results.png");

    // The SET task from FS2's values targets the base server, not FS2.
    form.AskSetSource = [](const QStringList& servers, bool& useBase, QString& chosen) {
        // Only the compared server is offered as a source. Answering with useBase off and FS2
        // chosen asks for a task that carries FS2's values.
        EXPECT_EQ(servers, QStringList{"FS2"});
        useBase = false;
        chosen = "FS2";
        return true;
    };
    QStringList servers, lines;
    // Copies what the later checks need and returns false, so the task is inspected without being
    // accepted.
    form.EditTask = [&](TTaskUpdateSets& task, bool&, bool&, bool&) {
        servers = task.Servers;
        lines = task.Commands;
        EXPECT_TRUE(task.Name().startsWith("New task"));
        EXPECT_TRUE(task.CloseWindowAfterRun);
        EXPECT_FALSE(task.ConfirmRun);
        return false;
    };
    form.UpdateSetParameters();
    EXPECT_EQ(servers, QStringList{"FS1"});
    // Each line is a parameter name, an equals sign and FS2's value, for the two parameters that
    // differ between the servers.
    EXPECT_EQ(lines, QStringList({"Maximum Packet Receive Buffers=6000", "Maximum Service Processes=500"}));

    // Back keeps the ticks.
    form.ShowConfigPage();
    EXPECT_EQ(form.Pages()->currentIndex(), 0);
    EXPECT_TRUE(form.AnalyseButton()->isEnabled());

    // A closed form keeps no results.
    form.hide();
    // Hiding has to empty both the collected rows and the models behind the four grids, so both
    // are checked.
    EXPECT_TRUE(form.Rows().Modules.isEmpty());
    EXPECT_TRUE(form.Rows().Parameters.isEmpty());
    for (auto tab : {TFConfiglyzerForm::ModulesTab, TFConfiglyzerForm::ParametersTab, TFConfiglyzerForm::FilesTab,
                     TFConfiglyzerForm::SearchPathsTab})
        EXPECT_EQ(form.Grid(tab)->SourceModel()->rowCount(), 0) << tab;
}

TEST_F(SnapshotForms, AnalyzerWithAPlainBaseExplainsTheMissingTables)
{
    Attach("FS2", "admin.corp");
    QFile old(store.GetFileName("old 6.50"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // This base knows one module and one SET value and has no file section, which makes it easy to
    // predict what the analysis can compare.
    old.write("[Header]\r\nVersion=6.50\r\nComment=before files\r\n\r\n[NLM]\r\nCRON.NLM=5.0001,01/01/2004,Cron\r\n"
              "[SETS]\r\nMaximum Service Processes=750\r\n");
    old.close();
    TFConfiglyzerForm form(store, nullptr);
    form.FillChoices();
    // The stored snapshot is the first choice, and its item data is "1," followed by the snapshot
    // name. The test never picks a base itself, so it needs this entry to be the current one from
    // the start.
    ASSERT_EQ(form.BaseBox()->itemData(0).toString(), "1,old 6.50");
    EXPECT_EQ(form.CommentLabel()->text(), "before files");
    for (int i = 0; i < form.ServersList()->count(); ++i)
        form.ServersList()->item(i)->setCheckState(form.ServersList()->item(i)->text() == "FS2" ? Qt::Checked
                                                                                              : Qt::Unchecked);
    form.show();
    ASSERT_TRUE(form.RunAnalysis());
    form.ResultTabs()->setCurrentIndex(TFConfiglyzerForm::FilesTab);
    // A widget on a hidden tab is not visible, so the form must be shown and the files tab
    // selected before this check.
    EXPECT_TRUE(form.Explanation(TFConfiglyzerForm::FilesTab)->isVisible());
    EXPECT_TRUE(form.Rows().Files.isEmpty());
    // Every value the base lacks counts as changed, with an empty base value.
    QStringList withBase;
    // The base holds a single SET value, so just one row can have a base value: 500 on FS2 against
    // 750 in the snapshot. The other rows are covered only by the count below.
    for (const TParameterRow& row : form.Rows().Parameters)
        if (!row.BaseValue.isEmpty())
            withBase << row.Parameter + "=" + row.Value + "/" + row.BaseValue;
    EXPECT_EQ(withBase, QStringList{"Maximum Service Processes=500/750"});
    EXPECT_GT(form.Rows().Parameters.size(), 10);
}

} // namespace
