// The NLM, Software, text-file and server-sets pages under the offscreen
// platform: validity, the browse buttons, the rule placement, the SET list
// and its ".slt" files on disk, and each page's way into and out of a task.
#include "netware/setparams/SetHelp.h"
#include "shell/files/views/NWPathComboBox.h"
#include "platform/CodePages.h"
#include "tasks/SetListFile.h"
#include "tasks/TaskFileKinds.h"
#include "tasks/TaskNLM.h"
#include "tasks/TaskUpdateSets.h"
#include "tasks/TaskUpdateText.h"
#include "tasks/forms/CopyFilesFrame.h"
#include "tasks/forms/DelModDlg.h"
#include "tasks/forms/NLMFrame.h"
#include "tasks/forms/ServerDirChooser.h"
#include "tasks/forms/TaskEditMenu.h"
#include "tasks/forms/TextFileFrame.h"
#include "tasks/forms/UpdateSetsFrame.h"
#include "testsupport/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Records what the pages ask of the server directory chooser and answers.
struct ChooserProbe {
    // The chooser is one shared hook and the destructor sets it to null, so two probes must not
    // overlap: the end of the inner one would also unhook the outer one.
    explicit ChooserProbe(QString answer)
    {
        // The lambda keeps a pointer to this probe and writes into its lists, so the probe has to
        // stay where it was built. Returning true stands for a confirmed choice, with the fixed
        // answer handed back through path.
        SetServerDirChooser([this, answer](const QString& initial, bool pickFile, QString& path, QWidget*) {
            asked << initial;
            files << pickFile;
            path = answer;
            return true;
        });
    }
    // Unhooks the lambda before the two lists it writes to are destroyed.
    ~ChooserProbe() { SetServerDirChooser(nullptr); }
    QStringList asked;
    QList<bool> files;
};

// Fills the rule dialog the call opens and closes it with OK.
template <typename Dialog>
std::function<void(QWidget*)> FillAndAccept(std::function<void(Dialog&)> fill)
{
    // The cast gives null for a dialog of another class. That is recorded as a failure and the
    // dialog rejected, because a modal left open would keep the test waiting in its event loop.
    return [fill](QWidget* modal) {
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "another dialog: " << modal->metaObject()->className();
            static_cast<QDialog*>(modal)->reject();
            return;
        }
        fill(*dialog);
        // Closes only after fill has run, so the page reads the fields as the test left them.
        dialog->accept();
    };
}

TEST(TaskKindPages, NLMPageNeedsBothPathsAndKeepsItsFlagsInOrder)
{
    TfrmNLM page;
    // Starts as the opposite of the first expected result, so the false below can only come from
    // the callback.
    bool valid = true;
    page.OnValidChange = [&](TTaskOptionsForm*, bool v) { valid = v; };
    EXPECT_EQ(page.DestinationEdit()->text(), "SYS:SYSTEM");
    EXPECT_EQ(page.SourceBox()->toolTip(), "Location of source module.\nYou may use wildcards.");
    // Asks for a report without an edit, since the callback was attached after the page had been
    // built. The destination already holds its default, so the missing source alone makes the page
    // incomplete.
    page.CheckValid();
    EXPECT_FALSE(valid) << "no module yet";

    // Taking a file reports the new state by itself; no CheckValid call is needed from here on.
    page.TakeSourceFile("/opt/nlm/ZELM.NLM");
    EXPECT_TRUE(valid);
    EXPECT_EQ(page.SourceBox()->itemText(0), "/opt/nlm/ZELM.NLM");
    page.TakeSourceFile("/opt/nlm/TAVOR.NLM");
    EXPECT_EQ(page.SourceBox()->itemText(0), "/opt/nlm/TAVOR.NLM") << "the newest choice heads the list";
    // The source is still set, so this shows that an empty destination is enough to make the page
    // incomplete.
    page.DestinationEdit()->clear();
    EXPECT_FALSE(valid);
    {
        ChooserProbe chooser("FS1/SYS:SYSTEM\\NLMS");
        page.DestinationButton()->click();
        EXPECT_EQ(chooser.files, QList<bool>{false}) << "a folder, not a file";
    }
    EXPECT_EQ(page.DestinationEdit()->text(), "FS1/SYS:SYSTEM\\NLMS");
    EXPECT_TRUE(valid);

    // Every combination of the three flags comes back, each in its place.
    for (int bits = 0; bits < 8; ++bits) {
        // One page serves all eight rounds, so a box that LoadFrom failed to reset would carry
        // over from the round before. With bits 5, for example, the reload and autoexec boxes are
        // checked and the load box is not.
        SCOPED_TRACE(bits);
        TTaskNLM task;
        task.SourcePath = "$RunPath/ZELM.NLM";
        task.DestinationFolder = "SYS:SYSTEM";
        task.ReloadWhenLoaded = bits & 1;
        task.LoadWhenNotLoaded = bits & 2;
        task.AddToAutoexec = bits & 4;
        page.LoadFrom(task);
        EXPECT_EQ(page.ReloadBox()->isChecked(), bool(bits & 1));
        EXPECT_EQ(page.LoadBox()->isChecked(), bool(bits & 2));
        EXPECT_EQ(page.AutoexecBox()->isChecked(), bool(bits & 4));
        // A fresh task, so a flag or path that differs from the defaults can only have come from
        // the page.
        TTaskNLM back;
        page.SaveTo(back);
        EXPECT_EQ(back.SourcePath, task.SourcePath);
        EXPECT_EQ(back.DestinationFolder, task.DestinationFolder);
        EXPECT_EQ(back.ReloadWhenLoaded, task.ReloadWhenLoaded);
        EXPECT_EQ(back.LoadWhenNotLoaded, task.LoadWhenNotLoaded);
        EXPECT_EQ(back.AddToAutoexec, task.AddToAutoexec);
    }
}

TEST(TaskKindPages, SoftwarePageSwapsFoldersWithTheDirectionAndBrowsesEachSide)
{
    TfrmCopyFiles page;
    bool valid = true;
    page.OnValidChange = [&](TTaskOptionsForm*, bool v) { valid = v; };
    EXPECT_TRUE(page.ToServerButton()->isChecked());
    EXPECT_FALSE(page.InfoLabel()->isEnabled());
    EXPECT_EQ(page.MasksBox()->currentText(), "*.*");
    EXPECT_TRUE(page.ConvertNamesBox()->isChecked());
    EXPECT_TRUE(page.CreateDestinationBox()->isChecked());
    // isHidden tells whether the box itself was hidden. isVisible would be no use here, as it is
    // false for all children of a page that has not been shown yet.
    EXPECT_TRUE(page.CreateDestinationBox()->isHidden());

    page.SourceEdit()->setText("/srv/setup");
    EXPECT_FALSE(valid) << "no destination yet";
    page.DestinationEdit()->setText("SYS:APPS\\SETUP");
    EXPECT_TRUE(valid);

    // The change of direction exchanges the two texts, so a server path stays on the server side:
    // the destination SYS:APPS\SETUP becomes the source and /srv/setup the destination.
    page.FromServerButton()->setChecked(true);
    EXPECT_TRUE(page.InfoLabel()->isEnabled());
    EXPECT_EQ(page.SourceEdit()->text(), "SYS:APPS\\SETUP");
    EXPECT_EQ(page.DestinationEdit()->text(), "/srv/setup");
    page.ToServerButton()->setChecked(true);
    EXPECT_EQ(page.SourceEdit()->text(), "/srv/setup") << "twice gives back what was typed";
    EXPECT_EQ(page.DestinationEdit()->text(), "SYS:APPS\\SETUP");

    // The local side gets the folder browser, the server side the chooser,
    // whichever field that is in the chosen direction.
    QStringList local;
    // Takes the place of the folder browser, noting the start folder and answering at once, so no
    // native dialog opens.
    page.ChooseLocalFolder = [&](const QString& start, QWidget*) {
        local << start;
        return QStringLiteral("/home/admin/from");
    };
    // The server chooser is due exactly when fromServer and sourceButton are equal: the source is
    // on the server when copying from it, the destination when copying to it. The table covers all
    // four combinations.
    struct Case {
        bool fromServer;
        bool sourceButton;
        bool serverAsked;
    };
    for (const Case c : {Case{false, true, false}, Case{false, false, true}, Case{true, true, true},
                         Case{true, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.fromServer << c.sourceButton);
        (c.fromServer ? page.FromServerButton() : page.ToServerButton())->setChecked(true);
        // This list outlives the round, while the probe below is new in each one; without the
        // reset the counts would add up.
        local.clear();
        ChooserProbe chooser("SYS:CHOSEN");
        c.sourceButton ? page.BrowseSource() : page.BrowseDestination();
        // Together the two counts make one, so a click that opened both choosers, or neither,
        // would fail.
        EXPECT_EQ(chooser.asked.size(), c.serverAsked ? 1 : 0);
        EXPECT_EQ(local.size(), c.serverAsked ? 0 : 1);
        QLineEdit* field = c.sourceButton ? page.SourceEdit() : page.DestinationEdit();
        EXPECT_EQ(field->text(), c.serverAsked ? "SYS:CHOSEN" : "/home/admin/from");
    }

    // Round trip in both directions; the flags in their own boxes.
    for (const std::uint8_t direction : {std::uint8_t(0), std::uint8_t(1)}) {
        // The cast makes the trace print 0 or 1; a std::uint8_t would be written as a control
        // character.
        SCOPED_TRACE(int(direction));
        TTaskSoftware task;
        task.Direction = direction;
        task.SourceFolder = direction ? "SYS:APPS" : "/srv/apps";
        task.DestinationFolder = direction ? "/srv/back" : "SYS:APPS";
        task.CommandsBefore = {"UNLOAD APP"};
        task.CommandsAfter = {"LOAD APP", "ECHO $Server"};
        task.FileMasks = "*.exe;*.dll";
        task.IncludeSubdirectories = false;
        // The page starts with this box checked, so the cleared value shows that loading really
        // sets it, although the box is hidden.
        task.CreateDestination = false;
        task.ConvertNames = true;
        task.ShellOverSsh = true;
        page.LoadFrom(task);
        EXPECT_EQ(page.FromServerButton()->isChecked(), direction == 1);
        // The last case above left the page on "from server", so direction 0 flips the buttons and
        // direction 1 flips them back. A swap running after the fields were filled would show up
        // here in both rounds.
        EXPECT_EQ(page.SourceEdit()->text(), task.SourceFolder) << "loading does not swap";
        TTaskSoftware back;
        page.SaveTo(back);
        EXPECT_EQ(back.Direction, direction);
        EXPECT_EQ(back.SourceFolder, task.SourceFolder);
        EXPECT_EQ(back.DestinationFolder, task.DestinationFolder);
        EXPECT_EQ(back.CommandsBefore, task.CommandsBefore);
        EXPECT_EQ(back.CommandsAfter, task.CommandsAfter);
        EXPECT_EQ(back.FileMasks, task.FileMasks);
        EXPECT_FALSE(back.IncludeSubdirectories);
        EXPECT_FALSE(back.CreateDestination);
        EXPECT_TRUE(back.ConvertNames);
        EXPECT_TRUE(back.ShellOverSsh);
    }

    // The variables go into the focused field, none when another has it.
    page.show();
    // Qt gives keyboard focus only inside the active window, so without this the setFocus calls
    // below would not take effect and the menu would find no target field.
    QApplication::setActiveWindow(&page);
    page.DestinationEdit()->clear();
    page.DestinationEdit()->setFocus();
    page.EditMenu()->InsertVariable(0);
    EXPECT_EQ(page.DestinationEdit()->text(), "$Server");
    // The masks box takes no variables. It keeps the text from the last task loaded, and the
    // destination, which had the focus before, is not written to either.
    page.MasksBox()->setFocus();
    page.EditMenu()->InsertVariable(1);
    EXPECT_EQ(page.MasksBox()->currentText(), "*.exe;*.dll");
    EXPECT_EQ(page.DestinationEdit()->text(), "$Server");
    page.CommandsBeforeEdit()->setFocus();
    // The memo still holds UNLOAD APP from the last task; with all of it selected the variable
    // replaces it instead of joining it.
    page.CommandsBeforeEdit()->selectAll();
    page.EditMenu()->InsertVariable(2);
    EXPECT_EQ(page.CommandsBeforeEdit()->toPlainText(), "$RunPath") << "over the selection";
}

TEST(TaskKindPages, TextFilePagePlacesRulesByTypeAndLoadsWhatTheTaskHolds)
{
    TfrmTextFile page;
    bool valid = true;
    page.OnValidChange = [&](TTaskOptionsForm*, bool v) { valid = v; };
    EXPECT_EQ(page.PathBox()->currentText(), "SYS:SYSTEM\\AUTOEXEC.NCF");
    page.CheckValid();
    EXPECT_FALSE(valid) << "no rule yet";
    EXPECT_FALSE(page.RemoveAction()->isEnabled());

    // Prepend once only; removing it offers it again.
    ASSERT_TRUE(page.AddRule(0, {}, {}, {"# first"}));
    // The path box has its default, so a single rule completes the page.
    EXPECT_TRUE(valid);
    EXPECT_FALSE(page.NewRuleAction(0)->isEnabled());
    EXPECT_TRUE(page.NewRuleAction(1)->isEnabled());
    // A delete rule beside a lone prepend rule goes to the end.
    page.AddRule(3, "LOAD OLD", "0,1,1", {});
    // The list reads from top to bottom: the prepend rule stays first and the delete rule follows
    // it.
    EXPECT_EQ(page.RuleTypes(), (QList<int>{0, 3}));
    page.RuleList()->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(page.RemoveAction()->isEnabled());
    page.RemoveAction()->trigger();
    EXPECT_EQ(page.RuleTypes(), QList<int>{3});
    EXPECT_TRUE(page.NewRuleAction(0)->isEnabled());

    // The places of each type as rules are added one after the other.
    struct Step {
        // The steps build on one another, starting from the single delete rule left above, and
        // after holds the whole list once the rule has been added.
        int type;
        QList<int> after;
    };
    const Step steps[] = {
        {2, {3, 2}},             // no append rule: at the end
        {1, {3, 2, 1}},          // append at the end
        {4, {3, 2, 4, 1}},       // before the append rule
        {0, {0, 3, 2, 4, 1}},    // prepend at the top
        {3, {0, 3, 3, 2, 4, 1}}, // right after the prepend rule
        {5, {0, 3, 3, 2, 4, 5, 1}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.type);
        // Text, flags and lines are the same in all steps, so the place can depend only on the
        // type and on the rules already there.
        page.AddRule(step.type, "X", "0,1,0", {"Y"});
        EXPECT_EQ(page.RuleTypes(), step.after);
    }
    // Append, like prepend, may occur once, and the step of type 1 has used it up.
    EXPECT_FALSE(page.NewRuleAction(1)->isEnabled());
    EXPECT_FALSE(page.AddRule(6, "X", "0,0,0", {})) << "no seventh type";

    // From a task: a type outside 0 to 5 is dropped, one that is not a
    // number counts as prepend; the keys come back as they were.
    const QChar sep(1);
    TTaskUpdateText task;
    task.FilePath = "SYS:SYSTEM\\STARTUP.NCF";
    // A key is made of the type, the match text and the three flags, joined by the character with
    // code 1. The match text and flags may be empty, but both separators remain.
    task.Rules = {{QString("2") + sep + "SET A" + sep + "1,0,1", {"SET A=2"}},
                  {QString("9") + sep + "SET B" + sep + "0,0,0", {"dropped"}},
                  {QString("x") + sep + sep, {"# head"}},
                  {QString("1") + sep + sep, {"# tail", "# end"}}};
    page.LoadFrom(task);
    // Loading places rules by type instead of keeping the task's order. The replace rule goes in
    // first, 9 is dropped, x counts as 0 and moves to the top, and the append rule goes to the
    // end, which gives 0, 2, 1.
    EXPECT_EQ(page.RuleTypes(), (QList<int>{0, 2, 1}));
    EXPECT_EQ(page.RuleList()->topLevelItem(1)->text(0), "Replace");
    EXPECT_EQ(page.RuleList()->topLevelItem(1)->text(1), "SET A");
    EXPECT_EQ(page.RuleList()->topLevelItem(1)->text(2), "SET A=2");
    EXPECT_EQ(page.RuleList()->topLevelItem(1)->text(3), "1,0,1");
    TTaskUpdateText back;
    page.SaveTo(back);
    EXPECT_EQ(back.FilePath, task.FilePath);
    ASSERT_EQ(back.Rules.size(), 3);
    // Saving follows the list on the page, so the third rule of the task now comes first, and its
    // unreadable type x is written back as 0.
    EXPECT_EQ(back.Rules[0].Key, QString("0") + sep + sep);
    EXPECT_EQ(back.Rules[0].Lines, QStringList{"# head"});
    EXPECT_EQ(back.Rules[1].Key, task.Rules[0].Key);
    EXPECT_EQ(back.Rules[2].Lines, (QStringList{"# tail", "# end"}));
    page.PathBox()->setEditText(QString());
    EXPECT_FALSE(valid) << "no file";
    // Puts the path back, because the chooser below is expected to start from whatever the box
    // holds.
    page.PathBox()->setEditText("SYS:SYSTEM\\STARTUP.NCF");

    // The file through the chooser, asked for a file.
    {
        ChooserProbe chooser("FS1/SYS:ETC\\HOSTS");
        page.BrowseFile();
        EXPECT_EQ(chooser.files, QList<bool>{true});
        EXPECT_EQ(chooser.asked, QStringList{"SYS:SYSTEM\\STARTUP.NCF"});
    }
    EXPECT_EQ(page.PathBox()->currentText(), "FS1/SYS:ETC\\HOSTS");
    EXPECT_TRUE(page.isEnabled());
}

TEST(TaskKindPages, TextFileRuleDialogsCarryTheTypeAndItsFields)
{
    TfrmTextFile page;
    // An insert rule through its dialog: the label names the type.
    {
        // The answer has to be in place before NewRule is called, since that call shows the dialog
        // and returns only once it has been closed.
        ModalAnswer answer(FillAndAccept<TDelModDlg>([](TDelModDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Insert after");
        EXPECT_EQ(dialog.LinesLabel()->text(), "Insert after:");
        EXPECT_FALSE(dialog.DeleteMode());
        dialog.MatchModeBox()->setCurrentIndex(1);
        dialog.MatchEdit()->setText("LOAD CLIB");
        dialog.IgnoreCaseBox()->setChecked(false);
        dialog.LinesEdit()->setPlainText("LOAD ZELM\nLOAD TAVOR");
        }));
        page.NewRule(5);
    }
    ASSERT_EQ(page.RuleTypes(), QList<int>{5});
    QTreeWidgetItem* insert = page.RuleList()->topLevelItem(0);
    // The flags are the match mode, ignore case and apply to all. The test set 1 and 0; the last 1
    // is what the dialog offers for an insert rule when the box is left alone.
    EXPECT_EQ(insert->text(3), "1,0,1");
    EXPECT_EQ(TfrmTextFile::ItemLines(insert), (QStringList{"LOAD ZELM", "LOAD TAVOR"}));

    // Editing shows the item's fields; a delete rule's dialog has no lines.
    // Without a prepend rule a delete rule goes to the top.
    page.AddRule(3, "REMOVE ME", "2,1,0", {"stray"});
    ASSERT_EQ(page.RuleTypes(), (QList<int>{3, 5}));
    {
        ModalAnswer answer(FillAndAccept<TDelModDlg>([](TDelModDlg& dialog) {
        EXPECT_TRUE(dialog.DeleteMode());
        EXPECT_EQ(dialog.windowTitle(), "Delete");
        EXPECT_EQ(dialog.MatchText(), "REMOVE ME");
        EXPECT_EQ(dialog.MatchMode(), 2);
        EXPECT_FALSE(dialog.ApplyToAll());
        dialog.ApplyToAllBox()->setChecked(true);
        }));
        // Changes the item in place: only the apply-to-all flag differs afterwards, taking 2,1,0
        // to 2,1,1.
        page.EditRule(page.RuleList()->topLevelItem(0));
    }
    EXPECT_EQ(page.RuleList()->topLevelItem(0)->text(3), "2,1,1");
    // The line "stray" given to AddRule is gone, as a delete rule carries a match text and no
    // lines.
    EXPECT_TRUE(TfrmTextFile::ItemLines(page.RuleList()->topLevelItem(0)).isEmpty());
}

TEST(TaskKindPages, ServerSetsPageMergesSavesAndLoadsSetLists)
{
    TfrmUpdateSets page;
    bool valid = true;
    page.OnValidChange = [&](TTaskOptionsForm*, bool v) { valid = v; };
    page.CheckValid();
    EXPECT_FALSE(valid);
    EXPECT_FALSE(page.SaveButton()->isEnabled());
    EXPECT_FALSE(page.DeleteButton()->isEnabled());
    EXPECT_TRUE(page.VersionBox()->isHidden());

    // The empty first row does not make the list incomplete; it stays until the merge below drops
    // it.
    page.SetLines({"", "Time Zone=CET", "Maximum Packet Receive Buffers=500"});
    EXPECT_TRUE(valid);
    EXPECT_TRUE(page.SaveButton()->isEnabled());
    // Names are compared without regard to case. The row keeps its own spelling and place and
    // takes only the new value, while an unknown name is added at the end.
    page.MergeLines({"time zone=EST5EDT", "Immediate Purge Of Deleted Files=ON"});
    EXPECT_EQ(page.Lines(), (QStringList{"Time Zone=EST5EDT", "Maximum Packet Receive Buffers=500",
                                         "Immediate Purge Of Deleted Files=ON"}))
        << "a known name takes the value in its place; leading empty rows go";

    // The parameter's help beside the list.
    page.SetsGrid()->setCurrentCell(0, 1);
    EXPECT_EQ(page.HelpMemo()->toPlainText(), GetSetDescription("Time Zone").join('\n'));
    // Needed beside the comparison above, which would also hold if the description and the memo
    // were both empty.
    EXPECT_FALSE(page.HelpMemo()->toPlainText().isEmpty());

    // Deleting the selected rows, the last first.
    page.SetsGrid()->clearSelection();
    page.SetsGrid()->selectRow(0);
    // In this mode selecting row 2 adds to the selection; in the usual mode it could replace row
    // 0.
    page.SetsGrid()->setSelectionMode(QAbstractItemView::MultiSelection);
    page.SetsGrid()->selectRow(2);
    // Rows 0 and 2 go. If row 0 were removed first, the old row 2 would move up to 1 and index 2
    // would point past the end.
    page.DeleteSelected();
    EXPECT_EQ(page.Lines(), QStringList{"Maximum Packet Receive Buffers=500"});

    // A list file on disk in Windows-1252, and back.
    QTemporaryDir dir;
    const QString file = dir.filePath("sets.slt");
    // The second line has no equals sign, yet it must survive the file unchanged.
    page.SetLines({"Login Message=Grüße", "No Value"});
    page.SaveListFile(file);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // In Windows-1252 ü is the byte FC and ß the byte DF, and lines end in CR LF, the last one
    // included. The literal is split after DF because the e that follows would otherwise be read
    // as another hex digit.
    EXPECT_EQ(raw.readAll(), QByteArray("Login Message=Gr\xFC\xDF" "e\r\nNo Value\r\n"));
    raw.close();
    TfrmUpdateSets other;
    other.LoadListFile(file);
    EXPECT_EQ(other.Lines(), (QStringList{"Login Message=Grüße", "No Value"}));

    // Bad files: a clear reason, the list as it was.
    QFile big(dir.filePath("big.slt"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 2 << 20 is 2,097,152 bytes, two mebibytes in a single line, which the loader refuses.
    big.write(QByteArray(2 << 20, 'A'));
    big.close();
    QFile injected(dir.filePath("two.slt"));
    ASSERT_TRUE(injected.open(QIODevice::WriteOnly));
    // The carriage return stands alone in the middle of the first line. The whole file is refused
    // for it, so the well-formed second line is not taken over either.
    injected.write("Time Zone=CET\rDOWN\nOther=1\n");
    injected.close();
    const std::pair<QString, QString> bad[] = {
        {dir.filePath("big.slt"), "Invalid set list file: "},
        {dir.filePath("two.slt"), "Invalid set list file: "},
        {dir.filePath("missing.slt"), "Can't read set list file: "}};
    for (const auto& [path, reason] : bad) {
        SCOPED_TRACE(path.toStdString());
        // Caught by hand and not with EXPECT_THROW, because the message is checked too: the reason
        // followed by the full path.
        try {
            other.LoadListFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), reason + path);
        }
        // Loading must fail before it touches the grid, so the list from the good file is still
        // there after all three attempts.
        EXPECT_EQ(other.Lines(), (QStringList{"Login Message=Grüße", "No Value"}));
    }
    // A file that cannot be written leaves nothing behind.
    const QString unwritable = dir.filePath("no/such/folder/sets.slt");
    // The parent folders do not exist and the writer does not create them, so it must throw
    // instead of returning quietly.
    EXPECT_THROW(WriteSetListFile(unwritable, {"A=1"}), Exception);
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST(TaskKindPages, ServerSetsPageKeepsTheTaskVersion)
{
    // Index 0 is saved as 0, which is why -5 does not come back. Index 4 stands for both 650 and
    // 312, so the index alone cannot give the version: the page has to remember the number it was
    // loaded with.
    struct Case {
        int version;
        int index;
        int back;
    };
    const Case cases[] = {{0, 0, 0}, {-5, 0, 0}, {300, 1, 300}, {400, 2, 400}, {500, 3, 500}, {650, 4, 650},
                          {312, 4, 312}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TfrmUpdateSets page;
        TTaskUpdateSets task;
        task.Commands = {"Time Zone=CET"};
        task.ServerVersion = c.version;
        page.LoadFrom(task);
        EXPECT_EQ(page.VersionBox()->currentIndex(), c.index);
        TTaskUpdateSets back;
        page.SaveTo(back);
        EXPECT_EQ(back.ServerVersion, c.back);
        EXPECT_EQ(back.Commands, task.Commands);
    }
}

} // namespace
