// The disk manager's viewer and editor windows: module headers, archives
// (also a broken one), docking into a host, and the editor's saves with
// their ".BAK" copies, Save As for a new text and the wrap options.
#include "console/pages/files/DiskManForm.h"
#include "console/pages/files/EditFileForm.h"
#include "console/pages/files/NlmHeader.h"
#include "console/pages/files/TextFileView.h"
#include "console/pages/files/ViewFileForm.h"
#include "FilesTestSupport.h"
#include "ui/ZipArchive.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

void PutLengthText(QByteArray& bytes, const QByteArray& text, bool terminated)
{
    bytes += char(text.size());
    bytes += text;
    if (terminated)
        bytes += '\0';
}

void PutU32(QByteArray& bytes, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        bytes += char((v >> (8 * i)) & 0xFF);
}

struct ModuleSpec {
    QByteArray name = "TOOL.NLM";
    bool version = true;
    quint32 revision = 1;
};

QByteArray ModuleHeader(const ModuleSpec& spec)
{
    QByteArray bytes = "NetWare Loadable Module";
    bytes.resize(28, '\x1A');
    PutLengthText(bytes, spec.name, false);
    bytes.resize(130, '\0');
    PutLengthText(bytes, "Tool for tests", true);
    bytes += QByteArray(10, '\0') + "LONG";
    PutLengthText(bytes, "long name", true);
    PutLengthText(bytes, "more", true);
    if (spec.version) {
        bytes += "xxVERSION#";
        for (quint32 v : {quint32(5), quint32(7), spec.revision, quint32(2006), quint32(3), quint32(9)})
            PutU32(bytes, v);
    }
    bytes += "COPYRIGHT=";
    PutLengthText(bytes, "(C) Tovik", true);
    return bytes;
}

QString Date2006()
{
    return QLocale().toString(QDate(2006, 3, 9), QLocale::ShortFormat);
}

class THost : public IDiskManForm {
public:
    THost()
    {
        site.setLayout(new QVBoxLayout);
    }
    void SetQuickView(bool on) override { calls << QStringLiteral("SetQuickView %1").arg(on); }
    QWidget* GetDockSite() override { return &site; }
    void ShowViewerPane() override { calls << QStringLiteral("ShowViewerPane"); }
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
    const TNlmSummary cut = ReadNlmSummary(whole.left(140), QStringLiteral("TOOL.NLM"));
    EXPECT_EQ(cut.lines, (QStringList{"TOOL.NLM", ""}));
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
    viewer.OpenFile(write(QStringLiteral("broken.zip"), QByteArray("PK\x03\x04") + QByteArray(300, 'x')));
    EXPECT_EQ(viewer.ActiveSheet(), TViewFileForm::ZipSheet);
    EXPECT_EQ(viewer.ZipList()->topLevelItemCount(), 0);
    EXPECT_FALSE(viewer.ZipError().isEmpty());

    // Text and hex; "Text" from the menu releases "Hex".
    const QString text = write(QStringLiteral("notes.txt"), "0123456789abcdefXYZ\n");
    viewer.OpenFile(text);
    viewer.Action("AViewAsHex")->trigger();
    EXPECT_TRUE(viewer.FileViewer()->HexMode());
    EXPECT_TRUE(viewer.FileViewer()->ScreenLines(1).value(0).startsWith(QStringLiteral("00000000  30 31 32")));
    viewer.Action("AViewAsText")->trigger();
    EXPECT_FALSE(viewer.Action("AViewAsHex")->isChecked());
    EXPECT_FALSE(viewer.FileViewer()->HexMode());

    // Docking into the host and back; a shown viewer finds text.
    viewer.show();
    QStringList infos;
    viewer.ShowInfo = [&](const QString& text) { infos << text; };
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
    viewer.Action("ADock")->trigger();
    EXPECT_TRUE(viewer.Docked());
    EXPECT_EQ(viewer.parentWidget(), &host.site);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("ShowViewerPane")});
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Viewer"));
    EXPECT_EQ(viewer.PathText(), text);
    EXPECT_FALSE(viewer.Action("ADock")->isEnabled());
    // Close while docked: still docked, empty.
    viewer.Action("AClose")->trigger();
    EXPECT_TRUE(viewer.Docked());
    EXPECT_FALSE(viewer.FileViewer()->IsOpen());
    viewer.Action("AUnDock")->trigger();
    EXPECT_FALSE(viewer.Docked());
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
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(titles, QStringList{QStringLiteral("Save Untitled As")});
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "one\r\ntwo\r\n");
    file.close();
    EXPECT_EQ(editor.FileName(), chosen);
    // The second save keeps the first text as ".BAK".
    editor.Editor()->setPlainText(QStringLiteral("three"));
    ASSERT_TRUE(editor.Save());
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
    ASSERT_EQ(nwclient::WriteServerFile(bakPath, "older\r\n"), 0);
    TEditFileForm editor(nullptr);
    QStringList errors;
    editor.ShowError = [&](const QString& text) { errors << text; };
    editor.OpenFile(unc);
    editor.Editor()->insertPlainText(QString(200000, QLatin1Char('n')));
    ASSERT_EQ(nwclient::SimSetFault(nwclient::Role::WriteFile, 0x89FF, 0, false, 1, QStringLiteral("FS1"), 1), 0);
    EXPECT_FALSE(editor.Save());
    nwclient::SimClearFaults();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Unable to save file:\r") + unc});
    QByteArray data;
    ASSERT_EQ(nwclient::ReadServerFile(unc, data), 0);
    EXPECT_EQ(data, "original\r\n");
    ASSERT_EQ(nwclient::ReadServerFile(bakPath, data), 0);
    EXPECT_EQ(data, "older\r\n");
    EXPECT_TRUE(editor.Editor()->document()->isModified());
    ASSERT_TRUE(editor.Save());
    ASSERT_EQ(nwclient::ReadServerFile(bakPath, data), 0);
    EXPECT_EQ(data, "original\r\n");
}
