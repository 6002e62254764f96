// The disk manager's viewer and editor windows: module headers, archives
// (also a broken one), docking into a host, and the editor's saves with
// their ".BAK" copies, Save As for a new text and the wrap options.
#include "console/widgets/DiskManForm.h"
#include "console/pages/files/EditFileForm.h"
#include "console/pages/files/NlmHeader.h"
#include "console/pages/files/TextFileView.h"
#include "console/pages/files/ViewFileForm.h"
#include "FilesTestSupport.h"
#include "foundation/ZipArchive.h"
#include "shell/ConsoleOptions.h"
#include "shell/OptionGlobals.h"
#include "testsupport/PreviewPdf.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Builds module headers byte by byte and drives the viewer, the text editor and the find dialogs
// through their actions, much as a user would. Files come from temporary directories or the
// simulated server, and lambdas in the forms' callbacks answer the dialogs and record messages.
// THost plays the disk manager: it offers a place to dock and notes some of the calls it gets.
// Several tests close one window or dialog and create another, to show that a font, a mode or a
// history outlives the object that set it.
void PutLengthText(QByteArray& bytes, const QByteArray& text, bool terminated)
{
    bytes += char(text.size());
    bytes += text;
    if (terminated)
        bytes += '\0';
}

// Writes the lowest byte first, whatever the machine's own byte order: 2006 becomes D6 07 00 00.
void PutU32(QByteArray& bytes, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        bytes += char((v >> (8 * i)) & 0xFF);
}

// The defaults describe a complete header. The cases fill the fields by position, so reordering
// them would change the cases without a compile error.
struct ModuleSpec {
    QByteArray name = "TOOL.NLM";
    bool version = true;
    // Shown as a letter after the version number: 1 gives "A" and 0 gives a blank.
    quint32 revision = 1;
};

QByteArray ModuleHeader(const ModuleSpec& spec)
{
    QByteArray bytes = "NetWare Loadable Module";
    // The signature has 23 characters, so five filler bytes bring the name to offset 28.
    bytes.resize(28, '\x1A');
    PutLengthText(bytes, spec.name, false);
    // Zeros fill the room after the name up to 130, where the description's length byte must
    // stand.
    bytes.resize(130, '\0');
    PutLengthText(bytes, "Tool for tests", true);
    bytes += QByteArray(10, '\0') + "LONG";
    PutLengthText(bytes, "long name", true);
    PutLengthText(bytes, "more", true);
    if (spec.version) {
        bytes += "xxVERSION#";
        // Major and minor version, revision, year, month and day, each as four bytes: 5, 7 and
        // revision 1 read as "5.07A". The date must agree with Date2006.
        for (quint32 v : {quint32(5), quint32(7), spec.revision, quint32(2006), quint32(3), quint32(9)})
            PutU32(bytes, v);
    }
    bytes += "COPYRIGHT=";
    PutLengthText(bytes, "(C) Tovik", true);
    return bytes;
}

// Formats the date with the current locale, as the expected summary lines need, so that the test
// does not depend on one regional setting.
QString Date2006()
{
    return QLocale().toString(QDate(2006, 3, 9), QLocale::ShortFormat);
}

// The host for docking tests. GetInfoPages hands out the widget a docked window moves into, and
// only SetQuickView and ShowLastInfoPage are recorded; the other calls do nothing or give a fixed
// answer.
class THost : public IDiskManForm {
public:
    THost()
    {
        // The widget takes ownership of the layout, so nothing here has to delete it.
        site.setLayout(new QVBoxLayout);
    }
    void UpdateCommands() override {}
    bool GetQuickView() const override { return false; }
    // The flag is written as a number, so switching off is recorded as "SetQuickView 0".
    void SetQuickView(bool on) override { calls << QStringLiteral("SetQuickView %1").arg(on); }
    QWidget* GetInfoPages() override { return &site; }
    void ShowLastInfoPage() override { calls << QStringLiteral("ShowLastInfoPage"); }
    void ManageVolRestrictions() override {}
    void RefreshSelection() override {}
    void GoToFile(const QString&, const QString&) override {}
    void ViewFile(const QString&) override {}
    void EditFile(const QString&) override {}
    bool CheckCurrentDir(bool) override { return true; }
    bool CheckDirectoryExists(const QString&, bool) override { return true; }
    bool CheckFileExists(const QString&, bool) override { return true; }
    void GetTreePath(QString&) override {}
    TConsoleOptions& Options() override { return options; }
    TOptionGlobals& OptionGlobals() override { return optionGlobals; }
    TConsoleOptions options;
    TOptionGlobals optionGlobals;
    QWidget site;
    QStringList calls;
};

} // namespace

TEST(ModuleHeader, SummaryLines)
{
    struct Case {
        ModuleSpec spec;
        QString fileName;
        QStringList lines;
    };
    const QString version = QStringLiteral("Version 5.07A (%1)").arg(Date2006());
    // The first case shows that only the last part of the path is compared with the stored name.
    // The others change one thing each: a different stored name, no version block, and revision 0,
    // which leaves a blank where the letter would be.
    const Case cases[] = {
        {{}, "\\\\FS1\\SYS\\SYSTEM\\TOOL.NLM", {"TOOL.NLM", "", "Tool for tests", version, "(C) Tovik"}},
        {{"INNER.NLM"}, "tool.nlm", {"INNER.NLM", "INNER.NLM", "", "Tool for tests", version, "(C) Tovik"}},
        {{"TOOL.NLM", false}, "TOOL.NLM", {"TOOL.NLM", "", "Tool for tests", "(C) Tovik"}},
        {{"TOOL.NLM", true, 0}, "TOOL.NLM",
         {"TOOL.NLM", "", "Tool for tests", QStringLiteral("Version 5.07  (%1)").arg(Date2006()), "(C) Tovik"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        const TNlmSummary summary = ReadNlmSummary(ModuleHeader(c.spec), c.fileName);
        EXPECT_TRUE(summary.isModule);
        EXPECT_EQ(summary.lines, c.lines);
    }
    // Cut anywhere, the summary holds what came before the cut.
    const QByteArray whole = ModuleHeader({});
    // The description's length byte is at 130 and its text starts at 131, so 140 bytes hold only 9
    // of its 14 characters. A half-read description is dropped, and the name and the blank line
    // remain.
    const TNlmSummary cut = ReadNlmSummary(whole.left(140), QStringLiteral("TOOL.NLM"));
    EXPECT_EQ(cut.lines, (QStringList{"TOOL.NLM", ""}));
    // The results are ignored on purpose: the loop only has to get through each shorter length,
    // including 0, without reading past the end.
    for (qsizetype n = 0; n < whole.size(); ++n)
        ReadNlmSummary(whole.left(n), QStringLiteral("TOOL.NLM"));
    EXPECT_FALSE(ReadNlmSummary("MZ not a module", QStringLiteral("X.NLM")).isModule);
}

TEST(Viewer, SheetsArchivesAndDocking)
{
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name);
    };
    // The host is declared before the viewer and so outlives it. Docking makes the viewer a child
    // of host.site, and a Qt widget deletes its children, which must not happen to an object on
    // the stack.
    THost host;
    TViewFileForm viewer(&host);
    viewer.OpenFile(write(QStringLiteral("TOOL.NLM"), ModuleHeader({})));
    EXPECT_EQ(viewer.ActiveSheet(), TViewFileForm::NlmSheet);
    EXPECT_EQ(viewer.NlmLines().value(2), QStringLiteral("Tool for tests"));
    // Without the signature the module is shown as text.
    viewer.OpenFile(write(QStringLiteral("FAKE.NLM"), "just text\n"));
    EXPECT_EQ(viewer.ActiveSheet(), TViewFileForm::TextSheet);
    EXPECT_EQ(viewer.FileViewer()->ScreenLines(1), QStringList{QStringLiteral("just text")});

    // An archive lists its entries; a broken one says why.
    const QString member = write(QStringLiteral("member.txt"), QByteArray(5000, 'z'));
    const QString archive = dir.filePath(QStringLiteral("pack.zip"));
    ZipFiles(archive, {member});
    viewer.OpenFile(archive);
    EXPECT_EQ(viewer.ActiveSheet(), TViewFileForm::ZipSheet);
    ASSERT_EQ(viewer.ZipList()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = viewer.ZipList()->topLevelItem(0);
    EXPECT_EQ(row->text(0), "member.txt");
    EXPECT_EQ(row->text(3), "5000");
    EXPECT_LT(row->text(2).toInt(), 5000);
    EXPECT_TRUE(row->text(1).contains(QStringLiteral("  ")));
    // The first four bytes are those of a zip entry, but filler follows. The archive sheet still
    // comes up, without the previous archive's row and with a reason in ZipError.
    viewer.OpenFile(write(QStringLiteral("broken.zip"), QByteArray("PK\x03\x04") + QByteArray(300, 'x')));
    EXPECT_EQ(viewer.ActiveSheet(), TViewFileForm::ZipSheet);
    EXPECT_EQ(viewer.ZipList()->topLevelItemCount(), 0);
    EXPECT_FALSE(viewer.ZipError().isEmpty());

    // Text and hex; "Text" from the menu releases "Hex".
    const QString text = write(QStringLiteral("notes.txt"), "0123456789abcdefXYZ\n");
    viewer.OpenFile(text);
    viewer.Action("AViewAsHex")->trigger();
    EXPECT_TRUE(viewer.FileViewer()->HexMode());
    // 30 31 32 are the character codes of "0", "1" and "2", after an eight-digit offset.
    EXPECT_TRUE(viewer.FileViewer()->ScreenLines(1).value(0).startsWith(QStringLiteral("00000000  30 31 32")));
    viewer.Action("AViewAsText")->trigger();
    EXPECT_FALSE(viewer.Action("AViewAsHex")->isChecked());
    EXPECT_FALSE(viewer.FileViewer()->HexMode());

    // Docking into the host and back; a shown viewer finds text.
    viewer.show();
    QStringList infos;
    viewer.ShowInfo = [&](const QString& text) { infos << text; };
    // Case sensitivity is left as it was, and "ABC" matches the small letters at offset 10, right
    // after the ten digits.
    viewer.AskFind = [](TFindOptions& o) {
        o.text = QStringLiteral("ABC");
        o.global = true;
        return true;
    };
    viewer.Action("AFind")->trigger();
    EXPECT_EQ(viewer.FileViewer()->SelectionStart(), 10);
    viewer.Action("AFindNext")->trigger();
    EXPECT_EQ(infos, QStringList{QStringLiteral("Search string 'ABC' not found")});
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Viewer:") + text);
    // Docking moves the viewer into the host's page and brings that page forward. The path then
    // leaves the window title and is read from PathText instead.
    viewer.Action("ADock")->trigger();
    EXPECT_TRUE(viewer.Docked());
    EXPECT_EQ(viewer.parentWidget(), &host.site);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("ShowLastInfoPage")});
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Viewer"));
    EXPECT_EQ(viewer.PathText(), text);
    EXPECT_FALSE(viewer.Action("ADock")->isEnabled());
    // Close while docked: still docked, empty.
    viewer.Action("AClose")->trigger();
    EXPECT_TRUE(viewer.Docked());
    EXPECT_FALSE(viewer.FileViewer()->IsOpen());
    viewer.Action("AUnDock")->trigger();
    EXPECT_FALSE(viewer.Docked());
    // Closing the floating window also tells the host to switch its quick view off.
    viewer.close();
    EXPECT_EQ(host.calls.last(), QStringLiteral("SetQuickView 0"));
}

TEST(TextEditor, SavesKeepABackupAndNewTextsAskForAName)
{
    QTemporaryDir dir;
    THost host;
    TEditFileForm editor(&host);
    QStringList titles;
    const QString chosen = dir.filePath(QStringLiteral("new.txt"));
    editor.AskSaveName = [&](const QString& title, const QString&) {
        titles << title;
        return chosen;
    };
    editor.New();
    editor.Editor()->setPlainText(QStringLiteral("one\ntwo\n"));
    // A new text has no file name, so Save has to ask for one. The chosen name is kept, and the
    // second save below goes to it directly.
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(titles, QStringList{QStringLiteral("Save Untitled As")});
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The editor holds bare line feeds; the file gets CR LF.
    EXPECT_EQ(file.readAll(), "one\r\ntwo\r\n");
    // Closed before the next save, because some systems refuse to replace or rename a file that is
    // still open.
    file.close();
    EXPECT_EQ(editor.FileName(), chosen);
    // The second save keeps the first text as ".BAK".
    editor.Editor()->setPlainText(QStringLiteral("three"));
    ASSERT_TRUE(editor.Save());
    // The backup's extension replaces the file's own: new.txt gives new.BAK, not new.txt.BAK.
    QFile bak(dir.filePath(QStringLiteral("new.BAK")));
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    EXPECT_EQ(bak.readAll(), "one\r\ntwo\r\n");
    EXPECT_EQ(editor.StatusText(3), QStringLiteral("Total: 1"));
}

TEST(TextEditor, WrapOptions)
{
    TEditFileForm editor(nullptr);
    struct Step {
        const char* action;
        bool wordWrap;
        bool toWindow;
        bool columnEnabled;
    };
    // The steps build on each other, so their order matters. Choosing the window while wrapping is
    // off turns wrapping on, and so does choosing a column. A column chosen while the window sets
    // the width changes nothing. In each row the column choice is enabled exactly when wrapping to
    // the window is off.
    const Step steps[] = {
        {"start", true, false, true},
        {"window", true, true, false},
        {"wordwrap", false, false, true},
        {"window", true, true, false},
        {"column", true, true, false},
        {"window", true, false, true},
        {"wordwrap", false, false, true},
        {"column", true, false, true},
    };
    // "start" matches no branch, so the first pass checks the state of a fresh editor.
    for (const Step& s : steps) {
        const QByteArray action = s.action;
        if (action == "window")
            editor.ToggleWrapToWindow();
        else if (action == "wordwrap")
            editor.ToggleWordWrap();
        else if (action == "column")
            editor.WrapAtColumn(60);
        SCOPED_TRACE(s.action);
        EXPECT_EQ(editor.WordWrap(), s.wordWrap);
        EXPECT_EQ(editor.WrapToWindow(), s.toWindow);
        EXPECT_EQ(editor.WrapAtColumnEnabled(), s.columnEnabled);
    }
}

TEST(TextEditor, AFailedSaveKeepsTheFileAndItsBackup)
{
    ASSERT_NE(filestest::Connection(QStringLiteral("FS1")), 0u);
    const QString unc = QStringLiteral("\\\\FS1\\SYS\\PUBLIC\\EDIT.TXT");
    const QString bakPath = QStringLiteral("\\\\FS1\\SYS\\PUBLIC\\EDIT.BAK");
    ASSERT_EQ(nwclient::WriteServerFile(unc, "original\r\n"), 0);
    // The older backup has its own text, so the test can tell whether a failed save has already
    // overwritten it.
    ASSERT_EQ(nwclient::WriteServerFile(bakPath, "older\r\n"), 0);
    TEditFileForm editor(nullptr);
    QStringList errors;
    editor.ShowError = [&](const QString& text) { errors << text; };
    editor.OpenFile(unc);
    // The insertion also marks the document as modified, and that mark has to survive the failure
    // so that the user can try again.
    editor.Editor()->insertPlainText(QString(200000, QLatin1Char('n')));
    ASSERT_EQ(nwclient::SimSetFault(nwclient::Role::WriteFile, 0x89FF, 0, false, 1, QStringLiteral("FS1"), 1), 0);
    EXPECT_FALSE(editor.Save());
    // The fault is removed before the files are read back, so that it can touch the save alone.
    nwclient::SimClearFaults();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Unable to save file:\r") + unc});
    QByteArray data;
    // After the failure both files hold their former text: the old file was not cut short, and the
    // backup was not replaced ahead of a successful write.
    ASSERT_EQ(nwclient::ReadServerFile(unc, data), 0);
    EXPECT_EQ(data, "original\r\n");
    ASSERT_EQ(nwclient::ReadServerFile(bakPath, data), 0);
    EXPECT_EQ(data, "older\r\n");
    EXPECT_TRUE(editor.Editor()->document()->isModified());
    // The same editor then saves normally, and only now does the old text move into the backup.
    ASSERT_TRUE(editor.Save());
    ASSERT_EQ(nwclient::ReadServerFile(bakPath, data), 0);
    EXPECT_EQ(data, "original\r\n");
}

namespace {

// A workstation file of that content in dir.
QString WriteLocal(const QTemporaryDir& dir, const char* name, const QByteArray& content)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name;
    file.write(content);
    return path;
}

// An editor holding text with the caret at position, answering every
// question from the test.
struct EditorFixture {
    // The text goes in first, because setting it puts the caret back to the start. Tests that need
    // another position pass it in.
    explicit EditorFixture(const QString& text, int position = 0)
    {
        editor.Editor()->setPlainText(text);
        // textCursor returns a copy, so the moved cursor has to be handed back to the editor to
        // take effect.
        QTextCursor c = editor.Editor()->textCursor();
        c.setPosition(position);
        editor.Editor()->setTextCursor(c);
        editor.ShowInfo = [this](const QString& t) { infos << t; };
        editor.ShowError = [this](const QString& t) { errors << t; };
        editor.AskReplaceOne = [this](const QString& t) {
            prompts << t;
            // Answers are taken from the front of the list, and an empty list means Yes. Each
            // prompt is recorded, so a case can count the questions.
            return answers.isEmpty() ? QMessageBox::Yes : answers.takeFirst();
        };
    }
    QString Text() const { return editor.Editor()->toPlainText(); }
    // Gives the selection as start and end offsets; both are equal when nothing is selected.
    QPair<int, int> Selection() const
    {
        const QTextCursor c = editor.Editor()->textCursor();
        return {c.selectionStart(), c.selectionEnd()};
    }
    TEditFileForm editor{nullptr};
    QStringList infos, errors, prompts;
    QList<QMessageBox::StandardButton> answers;
};

} // namespace

TEST(TextEditor, FindFindNextAndTheReplaceRuns)
{
    const QString text = QStringLiteral("alpha beta Alpha beta alpha");
    // Find goes on from the caret, Find Next never wraps and never restarts
    // from the top, Global+Backward starts at the end.
    {
        // The words lie at 0 to 5, 6 to 10, 11 to 16, 17 to 21 and 22 to 27, and the expected
        // pairs below are these offsets.
        EditorFixture f(text);
        f.editor.AskFind = [](TFindOptions& o) {
            o.text = QStringLiteral("alpha");
            return true;
        };
        f.editor.Action("AFind")->trigger();
        EXPECT_EQ(f.Selection(), qMakePair(0, 5));
        f.editor.Action("AFindNext")->trigger();
        EXPECT_EQ(f.Selection(), qMakePair(11, 16)); // case-insensitive
        f.editor.Action("AFindNext")->trigger();
        EXPECT_EQ(f.Selection(), qMakePair(22, 27));
        f.editor.Action("AFindNext")->trigger();
        EXPECT_EQ(f.infos, QStringList{"Search string 'alpha' not found"});
        f.editor.AskFind = [](TFindOptions& o) {
            o.text = QStringLiteral("beta");
            // Starting from the end, the first "beta" met going backward is the one at 17, and the
            // next is the one at 6.
            o.global = o.backward = true;
            return true;
        };
        f.editor.Action("AFind")->trigger();
        EXPECT_EQ(f.Selection(), qMakePair(17, 21));
        f.editor.Action("AFindNext")->trigger(); // backward, from the caret
        EXPECT_EQ(f.Selection(), qMakePair(6, 10));
    }
    struct Case {
        const char* what;
        // The value the replace dialog returns: 0 for a cancelled dialog, 1 for one round and 8
        // for Replace All.
        int dialogResult;
        TReplaceOptions options;
        QList<QMessageBox::StandardButton> answers;
        const char* expected;
        int prompts;
        // A null pointer means that no message may appear.
        const char* info;
    };
    auto opts = [](const char* find, const char* with, bool caseSensitive, bool global, bool prompt, bool whole = false) {
        TReplaceOptions o;
        o.text = QString::fromLatin1(find);
        o.replaceWith = QString::fromLatin1(with);
        o.caseSensitive = caseSensitive;
        o.global = global;
        o.prompt = prompt;
        o.wholeWords = whole;
        return o;
    };
    // Replace All never prompts, even when the prompt option is set, as its first case shows. That
    // case leaves "Alpha" alone because the case must match. "alp" is part of three words but is
    // no whole word, so it counts as not found.
    const Case cases[] = {
        {"one round replaces the next one only", 1, opts("beta", "GAMMA", false, false, false), {},
         "alpha GAMMA Alpha beta alpha", 0, nullptr},
        {"Yes at the prompt replaces", 1, opts("beta", "GAMMA", false, false, true), {QMessageBox::Yes},
         "alpha GAMMA Alpha beta alpha", 1, nullptr},
        {"No skips", 1, opts("beta", "GAMMA", false, false, true), {QMessageBox::No}, "alpha beta Alpha beta alpha", 1,
         nullptr},
        {"Cancel stops", 1, opts("beta", "GAMMA", false, false, true), {QMessageBox::Cancel},
         "alpha beta Alpha beta alpha", 1, nullptr},
        {"Replace All, case-sensitive, from the top", 8, opts("alpha", "x", true, true, true), {}, "x beta Alpha beta x", 0,
         nullptr},
        {"Replace All ignoring case", 8, opts("ALPHA", "x", false, true, false), {}, "x beta x beta x", 0, nullptr},
        {"whole words only", 8, opts("alp", "x", false, true, false, true), {}, "alpha beta Alpha beta alpha", 0,
         "Search string 'alp' not found"},
        {"nothing found", 1, opts("zzz", "x", false, true, false), {}, "alpha beta Alpha beta alpha", 0,
         "Search string 'zzz' not found"},
        {"cancelled dialog", 0, opts("beta", "x", false, true, false), {}, "alpha beta Alpha beta alpha", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new editor for each case puts the caret at the start and keeps one case's changes out
        // of the next.
        EditorFixture f(text);
        f.answers = c.answers;
        f.editor.AskReplace = [&c](TReplaceOptions& o) {
            o = c.options;
            return c.dialogResult;
        };
        f.editor.Action("AReplace")->trigger();
        EXPECT_EQ(f.Text(), QString::fromLatin1(c.expected));
        EXPECT_EQ(f.prompts.size(), c.prompts);
        EXPECT_EQ(f.infos, c.info ? QStringList{QString::fromLatin1(c.info)} : QStringList());
        // No run may leave a selection behind, whether it replaced, skipped or found nothing.
        EXPECT_FALSE(f.editor.Editor()->textCursor().hasSelection());
    }
    // The editor's replace operation itself: -1 when nothing is found.
    EditorFixture f(text);
    // The result is the number of replacements. Both "beta" are replaced here, so the single
    // replacement that follows finds none and returns -1.
    EXPECT_EQ(f.editor.ReplaceText(QStringLiteral("beta"), QStringLiteral("b"),
                                   TEditFileForm::ReplaceAll | TEditFileForm::Global),
              2);
    EXPECT_EQ(f.editor.ReplaceText(QStringLiteral("beta"), QStringLiteral("b"), TEditFileForm::ReplaceOne), -1);
}

TEST(TextEditor, TabsIndentationTheFontAndTheInsertModeAreKept)
{
    QFont chosen(QStringLiteral("Monospace"), 13);
    {
        // The line has 22 characters and a line feed, so position 23 is the start of the empty
        // second line.
        EditorFixture f(QStringLiteral("LOAD   DRIVER PORT=300\n"), 23);
        QPlainTextEdit* e = f.editor.Editor();
        e->setFocus();
        // Real tabs (the default) type a tab character.
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_EQ(e->document()->lastBlock().text(), QStringLiteral("\t"));
        // The tab is taken out again so that the smart tabs start from column 0.
        QTextCursor c = e->textCursor();
        c.deletePreviousChar();
        e->setTextCursor(c);
        // Smart tabs go to the next word of the line above.
        f.editor.Action("ASmartTabs")->trigger();
        EXPECT_EQ(f.editor.GetTabType(), TEditFileForm::SmartTabs);
        EXPECT_FALSE(f.editor.Action("ARealTabs")->isChecked());
        QTest::keyClick(e, Qt::Key_Tab);
        // "DRIVER" starts at column 7 in the line above and "PORT" at column 14, hence 7 and then
        // 14 blanks.
        EXPECT_EQ(e->document()->lastBlock().text(), QString(7, u' '));
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_EQ(e->document()->lastBlock().text(), QString(14, u' '));
        // Fixed tabs of the size typed in; a size that is no number is ignored.
        QStringList values = {QStringLiteral("abc"), QStringLiteral("4")};
        f.editor.AskValue = [&](const QString& title, const QString& prompt, QString& value) {
            EXPECT_EQ(title, QStringLiteral("Tab Size"));
            EXPECT_EQ(prompt, QStringLiteral("Enter Tab Size"));
            value = values.takeFirst();
            return true;
        };
        // The first answer, "abc", leaves the size at 8; the second sets it to 4.
        f.editor.Action("ATabSize")->trigger();
        EXPECT_EQ(f.editor.TabSize(), 8);
        f.editor.Action("ATabSize")->trigger();
        EXPECT_EQ(f.editor.TabSize(), 4);
        f.editor.Action("AFixedTabs")->trigger();
        QTest::keyClicks(e, QStringLiteral("X"));
        QTest::keyClick(e, Qt::Key_Tab);
        // After 14 blanks and the X the caret is at column 15. The next multiple of 4 is 16, so
        // the tab adds a single blank.
        EXPECT_EQ(e->document()->lastBlock().text(), QString(14, u' ') + QStringLiteral("X "));
        // Auto-indentation repeats the line's leading blanks.
        f.editor.Action("AAutoIndent")->trigger();
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(e->document()->lastBlock().text(), QString(14, u' '));
        // Insert toggles the overwrite mode; the status shows it.
        QTest::keyClick(e, Qt::Key_Insert);
        EXPECT_EQ(f.editor.StatusText(5), QStringLiteral("Overwrite"));
        f.editor.AskFont = [&](QFont& font) {
            font = chosen;
            return true;
        };
        f.editor.Action("AFont")->trigger();
        EXPECT_EQ(e->font().pointSize(), 13);
    }
    // The first editor is destroyed by now, so the font and the overwrite mode seen here were kept
    // outside of it.
    TEditFileForm again(nullptr);
    EXPECT_EQ(again.FixedFont().pointSize(), 13);
    EXPECT_FALSE(again.InsertMode());
    EXPECT_EQ(again.StatusText(5), QStringLiteral("Overwrite"));
    // Overwriting shows a block caret a character wide, inserting a thin one.
    QPlainTextEdit* e = again.Editor();
    // The width is measured from the editor's own font, since the caret has to cover one character
    // of it.
    EXPECT_EQ(e->cursorWidth(), e->fontMetrics().horizontalAdvance(u'0'));
    again.SetInsertMode(true);
    EXPECT_EQ(e->cursorWidth(), 1);
    again.SetInsertMode(false);
}

// The text starts 15 pixels from the editor's left edge and wraps 5 pixels
// before its right edge.
TEST(TextEditor, TextMarginsAreFifteenAndFive)
{
    EditorFixture f(QStringLiteral("margin"));
    QPlainTextEdit* e = f.editor.Editor();
    // The viewport's position is relative to the editor and includes the frame, while the document
    // adds a margin of its own inside. The visible distance is therefore the position less the
    // frame plus that margin.
    const QRect viewport = e->viewport()->geometry();
    const int inner = int(e->document()->documentMargin());
    const int frame = e->frameWidth();
    EXPECT_EQ(viewport.left() - frame + inner, 15);
    // QRect::right is the last pixel inside the rectangle, one less than left plus width, which
    // explains the extra 1. The scroll bar's width counts only while the bar is visible.
    EXPECT_EQ(e->width() - frame - (e->verticalScrollBar()->isVisible() ? e->verticalScrollBar()->width() : 0)
                  - viewport.right() - 1 + inner,
              5);
}

TEST(TextEditor, GoToLineEditActionsAndTheMenus)
{
    EditorFixture f(QStringLiteral("one\ntwo\nthree"));
    QStringList prompts;
    f.editor.AskValue = [&](const QString& title, const QString& prompt, QString& value) {
        // The third part is the value offered in the dialog, the caret's current line.
        prompts << title + QLatin1Char('|') + prompt + QLatin1Char('|') + value;
        value = QStringLiteral("3");
        return true;
    };
    f.editor.Action("AGoToLine")->trigger();
    EXPECT_EQ(prompts, QStringList{"Go to Line Number|Enter Line Number (1 to 3 )|1"});
    EXPECT_EQ(f.editor.Editor()->textCursor().blockNumber(), 2);
    EXPECT_EQ(f.editor.StatusText(0), QStringLiteral("3"));
    EXPECT_EQ(f.editor.StatusText(1), QStringLiteral("1"));

    // What may run follows the text, the selection and the history.
    EXPECT_FALSE(f.editor.Action("ASave")->isEnabled());
    EXPECT_FALSE(f.editor.Action("ACopy")->isEnabled());
    EXPECT_FALSE(f.editor.Action("AFindNext")->isEnabled());
    // Selecting everything enables Copy and also lets the typed "new" replace the whole text.
    f.editor.Editor()->selectAll();
    EXPECT_TRUE(f.editor.Action("ACopy")->isEnabled());
    QTest::keyClicks(f.editor.Editor(), QStringLiteral("new"));
    EXPECT_TRUE(f.editor.Action("ASave")->isEnabled());
    EXPECT_EQ(f.editor.StatusText(2), QStringLiteral("Modified"));
    f.editor.Action("AUndo")->trigger();
    EXPECT_TRUE(f.editor.Action("ARedo")->isEnabled());
    f.editor.Action("ARedo")->trigger();
    EXPECT_EQ(f.Text(), QStringLiteral("new"));
    // With no text left there is nothing to search, print, select or go to, so these actions must
    // be disabled.
    f.editor.Editor()->clear();
    for (const char* name : {"AFind", "AReplace", "APrint", "AGoToLine", "ASelectAll"})
        EXPECT_FALSE(f.editor.Action(name)->isEnabled()) << name;

    QStringList menus;
    for (QAction* a : f.editor.MenuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "Search", "Options"}));
    QStringList tabs;
    // Index 3 is the Options menu. Only submenus are read, and the separator among the tab entries
    // gives the empty text in the expected list.
    for (QAction* a : f.editor.MenuBar()->actions().at(3)->menu()->actions())
        if (a->menu())
            for (QAction* t : a->menu()->actions())
                tabs << t->text();
    EXPECT_EQ(tabs, (QStringList{"Fixed tabs", "Real tabs", "Smart tabs", "", "Tab Size..."}));
}

TEST(TextEditor, PrintsTheSelectionAndWrapsLongLines)
{
    const QString longLine(1500, u'L');
    EditorFixture f(QStringLiteral("first line\nsecond line\nthird line\n") + longLine);
    // A selection from line 2, column 3, to line 3, column 5.
    QTextCursor c = f.editor.Editor()->textCursor();
    c.setPosition(11 + 3);
    c.setPosition(23 + 5, QTextCursor::KeepAnchor);
    f.editor.Editor()->setTextCursor(c);
    // Three blanks replace the unselected "sec", which keeps "ond line" at its column; the last
    // line ends where the selection ends.
    EXPECT_EQ(f.editor.PrintLines(true), (QStringList{"   ond line", "third"}));
    const QStringList all = f.editor.PrintLines(false);
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all.last(), longLine);

    // The selection alone, in the preview.
    QTemporaryDir dir;
    bool offered = false;
    f.editor.AskSelection = [&](bool& selectionOnly) {
        offered = true;
        selectionOnly = true;
        return true;
    };
    f.editor.Action("APrint")->trigger();
    EXPECT_TRUE(offered);
    const QString printed =
        testsupport::ExportPreviewText(testsupport::WaitForPreview(), dir.filePath(QStringLiteral("sel.pdf")), true);
    EXPECT_TRUE(printed.contains(QLatin1String("ond line"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QLatin1String("third"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QLatin1String("first"))) << printed.toStdString();
    // Only five characters of that line are selected, so its remainder must not reach the print.
    EXPECT_FALSE(printed.contains(QLatin1String("third line"))) << printed.toStdString();
}

TEST(TextEditor, PrintsAFileUnderItsNameWithA400CharacterLineWrapped)
{
    QTemporaryDir dir;
    QString line;
    // Each word takes 8 characters with its blank, so 50 words give exactly 400, ending in a
    // blank. The running numbers would reveal a lost or swapped piece.
    for (int i = 1; line.size() < 400; ++i)
        line += QStringLiteral("word%1 ").arg(i, 3, 10, QLatin1Char('0'));
    line = line.left(400);
    const QString path = WriteLocal(dir, "long.txt", ("HEAD\r\n" + line + "\r\nTAIL\r\n").toLatin1());
    THost host;
    TEditFileForm editor(&host);
    editor.OpenFile(path);
    int asked = 0;
    // Counts its calls, so the test can prove that the question was never put.
    editor.AskSelection = [&](bool&) { return ++asked > 0; };
    editor.Action("APrint")->trigger();
    EXPECT_EQ(asked, 0) << "nothing selected, nothing to ask";
    const QString text = testsupport::ExportPreviewText(testsupport::WaitForPreview(), dir.filePath(QStringLiteral("all.pdf")));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4) << text.toStdString();
    EXPECT_EQ(lines[0].trimmed(), path);
    EXPECT_EQ(lines[1].trimmed(), QStringLiteral("HEAD"));
    const qsizetype tail = lines.indexOf(QStringLiteral("TAIL"));
    ASSERT_GT(tail, 3) << "the line took more than one printed line: " << text.toStdString();
    QStringList pieces;
    for (qsizetype i = 2; i < tail; ++i)
        pieces << lines[i].trimmed();
    // Joining the pieces with one blank gives the line back only if it was broken between words
    // and no word was lost.
    EXPECT_EQ(pieces.join(QLatin1Char(' ')), line.trimmed());
}

TEST(TextEditor, DocksIntoTheHostAndFloatsAgain)
{
    QTemporaryDir dir;
    const QString path = WriteLocal(dir, "notes.txt", "text\r\n");
    THost host;
    TEditFileForm editor(&host);
    editor.OpenFile(path);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Editor: ") + path);
    EXPECT_TRUE(editor.Action("AClose")->isEnabled());
    // A floating window shows the path in its title, so the header panel is hidden until it docks.
    EXPECT_TRUE(editor.findChild<QWidget*>(QStringLiteral("TopPanel"))->isHidden());

    // The pin button docks; the header then shows the path.
    auto* pin = editor.findChild<QToolButton*>(QStringLiteral("tbDock"));
    // The button is clicked rather than the action triggered, to test that the two are connected.
    pin->click();
    EXPECT_TRUE(editor.Docked());
    EXPECT_EQ(editor.parentWidget(), &host.site);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("ShowLastInfoPage")});
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Editor"));
    EXPECT_EQ(editor.PathText(), path);
    EXPECT_TRUE(pin->isChecked());
    EXPECT_FALSE(editor.findChild<QWidget*>(QStringLiteral("TopPanel"))->isHidden());
    // Close while docked keeps the window docked and empty.
    editor.Action("AClose")->trigger();
    // The window keeps its place in the host; only the file goes, and with it the Close action.
    EXPECT_TRUE(editor.Docked());
    EXPECT_TRUE(editor.FileName().isEmpty());
    EXPECT_FALSE(editor.Action("AClose")->isEnabled());
    // A file that cannot be opened while docked shows in the header.
    editor.OpenFile(dir.filePath(QStringLiteral("missing.txt")));
    // While docked, the header carries the failure text together with the path that was tried.
    EXPECT_EQ(editor.PathText(), QStringLiteral("Unable to open file:") + dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_FALSE(editor.Action("AFind")->isEnabled());

    // The pin must follow the action too, so undocking from the menu releases the button.
    editor.Action("AUnDock")->trigger();
    EXPECT_FALSE(editor.Docked());
    EXPECT_FALSE(pin->isChecked());
    // A file is opened again first, because the earlier Close had emptied the editor.
    editor.OpenFile(path);
    editor.close();
    EXPECT_EQ(host.calls.last(), QStringLiteral("SetQuickView 0"));
}

TEST(FindTextDialogs, HistoriesAreKeptOnlyAfterOk)
{
    // exec blocks until the dialog ends, so the click is queued beforehand and runs inside the
    // dialog's own event loop. A direct click would come before exec had started.
    auto run = [](TFindTextDlg& dialog, const QString& text, bool ok) {
        dialog.findChild<QComboBox*>(QStringLiteral("EdFindText"))->setCurrentText(text);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QMetaObject::invokeMethod(&dialog, [buttons, ok] {
            buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        }, Qt::QueuedConnection);
        return dialog.exec();
    };
    {
        // Each dialog lives in its own block, so the next one can know the history only from where
        // it is kept between dialogs.
        TFindTextDlg first;
        EXPECT_EQ(run(first, QStringLiteral("LOAD"), true), QDialog::Accepted);
    }
    {
        TFindTextDlg second;
        EXPECT_EQ(second.History(), QStringList{"LOAD"});
        EXPECT_EQ(run(second, QStringLiteral("SEARCH"), true), QDialog::Accepted);
    }
    {
        TFindTextDlg cancelled;
        // The latest text stands first. The cancelled dialog below must not add "forgotten" to
        // this list.
        EXPECT_EQ(cancelled.History(), (QStringList{"SEARCH", "LOAD"}));
        EXPECT_EQ(run(cancelled, QStringLiteral("forgotten"), false), QDialog::Rejected);
    }
    TFindTextDlg third;
    EXPECT_EQ(third.History(), (QStringList{"SEARCH", "LOAD"}));
    // At most ten texts, the newest first, each once.
    for (int i = 0; i < 12; ++i)
        run(third, QStringLiteral("T%1").arg(i % 11), true);
    // The twelve runs enter T0 to T10 and then T0 again. T0 moves to the front instead of
    // appearing twice, and of the eleven different texts the oldest, T1, drops out along with
    // SEARCH and LOAD.
    TFindTextDlg full;
    ASSERT_EQ(full.History().size(), 10);
    EXPECT_EQ(full.History().first(), QStringLiteral("T0"));
    EXPECT_EQ(full.History().count(QStringLiteral("T0")), 1);

    // The replace dialog keeps its replacements beside the find texts.
    {
        TTextReplaceDlg replace;
        replace.findChild<QComboBox*>(QStringLiteral("EdFindText"))->setCurrentText(QStringLiteral("OLD"));
        replace.findChild<QComboBox*>(QStringLiteral("EdReplaceText"))->setCurrentText(QStringLiteral("NEW"));
        // This button is found by its caption, and the ASSERT below stops the test if the caption
        // has changed, before a null pointer is used.
        const QList<QAbstractButton*> all = replace.findChild<QDialogButtonBox*>()->buttons();
        QPushButton* replaceAll = nullptr;
        for (QAbstractButton* b : all)
            if (b->text() == QStringLiteral("Replace All"))
                replaceAll = static_cast<QPushButton*>(b);
        ASSERT_NE(replaceAll, nullptr);
        QMetaObject::invokeMethod(&replace, [replaceAll] { replaceAll->click(); }, Qt::QueuedConnection);
        // Replace All closes the dialog with a result of its own, which lets the caller tell it
        // from a plain OK.
        EXPECT_EQ(replace.exec(), TTextReplaceDlg::ReplaceAllResult);
    }
    TTextReplaceDlg again;
    EXPECT_EQ(again.History().first(), QStringLiteral("OLD"));
    // The replacement is kept in a list of its own, apart from the text searched for.
    EXPECT_EQ(again.ReplaceHistory(), QStringList{"NEW"});
}

TEST(Viewer, TheDemoModuleAndArchiveOfFs1)
{
    ASSERT_NE(filestest::Connection(QStringLiteral("FS1")), 0u);
    QTemporaryDir dir;
    // Copies a server file into the temporary directory under the same name, since the extension
    // and the name matter to the viewer. The bytes are closed and on disk when the path is
    // returned.
    auto fetch = [&](const char* name) {
        QByteArray data;
        EXPECT_EQ(nwclient::ReadServerFile(QStringLiteral("\\\\FS1\\DATA\\VIEWER\\") + QLatin1String(name), data), 0) << name;
        const QString local = dir.filePath(QLatin1String(name));
        QFile file(local);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return local;
    };
    TViewFileForm viewer(nullptr);
    viewer.OpenFile(fetch("DEMOTOOL.NLM"));
    EXPECT_EQ(viewer.ActiveSheet(), TViewFileForm::NlmSheet);
    const QStringList lines = viewer.NlmLines();
    EXPECT_EQ(lines.value(0), QStringLiteral("DEMOTOOL.NLM"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Kalmora demo tool module"))) << lines.join('|').toStdString();
    // The date is built with the current locale, as the viewer shows it in the short format.
    EXPECT_TRUE(lines.contains(QStringLiteral("Version 2.05C (%1)")
                                   .arg(QLocale().toString(QDate(2011, 9, 14), QLocale::ShortFormat))))
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("(C) Copyright 2011 Tovik"))) << lines.join('|').toStdString();

    viewer.OpenFile(fetch("SAMPLES.ZIP"));
    EXPECT_EQ(viewer.ActiveSheet(), TViewFileForm::ZipSheet);
    // The ASSERT guards the two item lookups below, which would give null pointers if the list
    // were shorter.
    ASSERT_EQ(viewer.ZipList()->topLevelItemCount(), 3) << viewer.ZipError().toStdString();
    EXPECT_EQ(viewer.ZipList()->topLevelItem(1)->text(0), QStringLiteral("CONFIG/STARTUP.NCF"));
    EXPECT_EQ(viewer.ZipList()->topLevelItem(0)->text(3), QStringLiteral("440"));
}

TEST(Viewer, TheToolbarShowsOnlyDockedAndItsChoiceIsKept)
{
    QTemporaryDir dir;
    const QString text = WriteLocal(dir, "notes.txt", "some text\n");
    THost host;
    {
        // The block ends the first viewer's life, so the one created after it has to get the tool
        // bar choice from the kept options.
        TViewFileForm viewer(&host);
        viewer.OpenFile(text);
        viewer.show();
        // Floating: no tool bar and no "Show Toolbar".
        EXPECT_TRUE(viewer.ToolBar()->isHidden());
        EXPECT_FALSE(viewer.Action("pm_ShowToolbar")->isEnabled());
        viewer.Action("ADock")->trigger();
        EXPECT_FALSE(viewer.ToolBar()->isHidden());
        EXPECT_TRUE(viewer.Action("pm_ShowToolbar")->isEnabled());
        // The "Hex" button follows the mode both ways.
        auto* hex = viewer.findChild<QToolButton*>(QStringLiteral("tb_AsHex"));
        // The click must switch the view and check the menu action; the action triggered
        // afterwards must in turn release the button.
        hex->click();
        EXPECT_TRUE(viewer.FileViewer()->HexMode());
        EXPECT_TRUE(viewer.Action("AViewAsHex")->isChecked());
        viewer.Action("AViewAsText")->trigger();
        EXPECT_FALSE(hex->isChecked());
        // The menus of the text sheet hide on the other sheets.
        QStringList menus;
        // Hidden menus stay in the menu bar's list, so they are filtered out by their visibility.
        for (QAction* a : viewer.MenuBar()->actions())
            if (a->isVisible())
                menus << a->text();
        EXPECT_EQ(menus, (QStringList{"File", "Search", "View"}));
        // Unchecking hides the tool bar although the viewer is still docked.
        viewer.Action("pm_ShowToolbar")->setChecked(false);
        EXPECT_TRUE(viewer.ToolBar()->isHidden());
        // A font chosen replaces the viewer's.
        viewer.AskFont = [](QFont& font) {
            font.setPointSize(15);
            return true;
        };
        viewer.Action("AFont")->trigger();
        EXPECT_EQ(viewer.FileViewer()->font().pointSize(), 15);
    }
    TViewFileForm again(&host);
    // The new viewer starts with the box unchecked, the choice made in the one before it.
    EXPECT_FALSE(again.Action("pm_ShowToolbar")->isChecked());
}
