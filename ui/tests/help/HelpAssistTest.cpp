// The help assistant: control paths, the context a control gets, F1 and
// "What's this?", the hot keys and the context table with its editor. A
// recording viewer in the help system stands in for the help viewer.
#include "ui/HelpAssist.h"
#include "ui/HelpContextEditor.h"
#include "ui/HelpContextTable.h"
#include "ui/HelpSystem.h"
#include "ui/ProgramHelp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWhatsThis>

#include <memory>

namespace {

// Records what the help system asks of it; shows nothing.
class RecordingViewer : public ICustomHelpViewer {
public:
    QStringList calls;
    bool contextsShow = true;

    QString GetViewerName() override { return QStringLiteral("Recorder"); }
    void NotifyID(int) override {}
    void SoftShutDown() override {}
    void ShutDown() override {}
    int UnderstandsKeyword(const QString&) override { return 1; }
    QStringList GetHelpStrings(const QString& keyword) override { return {keyword}; }
    bool ShowHelp(const QString& keyword) override { return record(QStringLiteral("keyword ") + keyword); }
    bool CanShowTableOfContents() override { return true; }
    bool ShowTableOfContents() override { return record(QStringLiteral("contents")); }
    bool UnderstandsTopic(const QString&) override { return true; }
    bool DisplayTopic(const QString& topic) override { return record(QStringLiteral("topic ") + topic); }
    bool UnderstandsContext(int, const QString&) override { return true; }
    bool DisplayHelpByContext(int context, const QString&) override
    {
        record(QStringLiteral("context %1").arg(context));
        return contextsShow;
    }

private:
    bool record(const QString& call)
    {
        calls.append(call);
        return true;
    }
};

// MainForm > Panel1 > OkBtn, Edit1; a tab page without a name in between
// for Inner; a menu bar File > Open and a popup menu.
struct Form {
    QMainWindow window;
    QWidget* panel;
    QPushButton* okButton;
    QLineEdit* edit;
    QPushButton* inner;
    QAction* open;
    QAction* recent;
    QMenu* popup;
    QAction* popupItem;

    Form()
    {
        window.setObjectName(QStringLiteral("MainForm"));
        auto* central = new QWidget;   // no name: not part of paths
        window.setCentralWidget(central);
        panel = new QWidget(central);
        panel->setObjectName(QStringLiteral("Panel1"));
        okButton = new QPushButton(QStringLiteral("OK"), panel);
        okButton->setObjectName(QStringLiteral("OkBtn"));
        edit = new QLineEdit(panel);
        edit->setObjectName(QStringLiteral("Edit1"));
        auto* tabs = new QTabWidget(panel);
        tabs->setObjectName(QStringLiteral("Tabs"));
        auto* page = new QWidget;
        tabs->addTab(page, QStringLiteral("Page"));
        inner = new QPushButton(page);
        inner->setObjectName(QStringLiteral("Inner"));

        QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
        file->setObjectName(QStringLiteral("mnuFile"));
        open = file->addAction(QStringLiteral("Open"));
        open->setObjectName(QStringLiteral("mnuOpen"));
        QMenu* recentMenu = file->addMenu(QStringLiteral("Recent"));
        recentMenu->setObjectName(QStringLiteral("mnuRecent"));
        recent = recentMenu->addAction(QStringLiteral("One"));
        recent->setObjectName(QStringLiteral("mnuOne"));
        popup = new QMenu(&window);
        popup->setObjectName(QStringLiteral("pmList"));
        popupItem = popup->addAction(QStringLiteral("Copy"));
        popupItem->setObjectName(QStringLiteral("pmCopy"));
    }
};

class HelpAssistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_viewer = std::make_shared<RecordingViewer>();
        m_viewerId = m_help.RegisterViewer(m_viewer);
        m_tableFile = m_dir.filePath(QStringLiteral("kltools.hct"));
    }

    std::unique_ptr<THelpAssist> makeAssist(const QStringList& arguments = {})
    {
        return std::make_unique<THelpAssist>(m_help, arguments, m_tableFile);
    }

    QStringList takeCalls() { return std::exchange(m_viewer->calls, {}); }

    // The test's own help system, with the recording viewer in it.
    THelpManager m_help;
    QTemporaryDir m_dir;
    QString m_tableFile;
    std::shared_ptr<RecordingViewer> m_viewer;
    int m_viewerId = 0;
};

// Runs the check on the editor once it is open, then closes it.
void onEditor(THelpAssist& assist, std::function<void(THelpAssistEditor&)> check)
{
    QTimer::singleShot(0, [&assist, check] {
        THelpAssistEditor* editor = assist.Editor();
        ASSERT_NE(editor, nullptr);
        check(*editor);
        if (editor->isVisible())
            editor->reject();
    });
}

} // namespace

TEST_F(HelpAssistTest, ComponentPathsAndTopComponents)
{
    Form form;
    const struct {
        QObject* component;
        const char* path;
    } cases[] = {
        {&form.window, "MainForm"},
        {form.okButton, "MainForm.Panel1.OkBtn"},
        {form.inner, "MainForm.Panel1.Tabs.Inner"},
        {form.open, "MainForm.mnuFile.mnuOpen"},
        {form.recent, "MainForm.mnuFile.mnuRecent.mnuOne"},
        {form.popup, "MainForm.pmList"},
        {form.popupItem, "MainForm.pmList.pmCopy"},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetComponentPath(c.component), QString::fromUtf8(c.path)) << c.path;
        if (c.component) {
            EXPECT_EQ(TopComponent(c.component), &form.window) << c.path;
        }
    }
    QObject loose;
    loose.setObjectName(QStringLiteral("DataModule"));
    EXPECT_EQ(GetComponentPath(&loose), QStringLiteral("DataModule"));
    EXPECT_EQ(TopComponent(&loose), &loose);
}

// Two runs side by side (two programs' help, or a test's beside a
// window's): each assistant shows help through its own help system only.
TEST_F(HelpAssistTest, EachAssistantShowsHelpThroughItsOwnHelpSystem)
{
    Form form;
    THelpManager other;
    const auto otherViewer = std::make_shared<RecordingViewer>();
    other.RegisterViewer(otherViewer);
    THelpAssist otherAssist(other, {}, m_dir.filePath(QStringLiteral("other.hct")));
    auto assist = makeAssist();
    form.okButton->setProperty("helpContext", 61);

    EXPECT_TRUE(assist->HelpRequest(form.okButton, Qt::NoModifier));
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("context 61")});
    EXPECT_TRUE(otherViewer->calls.isEmpty());
    EXPECT_TRUE(otherAssist.HelpRequest(nullptr, Qt::NoModifier));
    EXPECT_EQ(otherViewer->calls, QStringList{QStringLiteral("contents")});
    EXPECT_TRUE(takeCalls().isEmpty());
    EXPECT_EQ(&assist->HelpManager(), &m_help);
    EXPECT_EQ(&otherAssist.HelpManager(), &other);
}

// A program's help as its main makes it: the assistant asks the program's
// help system, which names the program's help file.
TEST(ProgramHelp, TheAssistantAsksTheProgramsHelpSystem)
{
    TProgramHelp help(QStringLiteral("kl7"), 100);
    EXPECT_EQ(help.Manager().HelpFile(), QStringLiteral("kl7"));
    EXPECT_EQ(&help.Assist().HelpManager(), &help.Manager());
    EXPECT_EQ(help.Assist().DefaultContext(), 100);
    EXPECT_TRUE(help.Assist().GetWhatsThis().Active());

    const auto viewer = std::make_shared<RecordingViewer>();
    help.Manager().RegisterViewer(viewer);
    QWidget plain;
    EXPECT_TRUE(help.Assist().HelpRequest(&plain, Qt::NoModifier));
    EXPECT_EQ(viewer->calls, QStringList{QStringLiteral("context 100")});
}

TEST_F(HelpAssistTest, F1FallsBackFromControlToFormToTheDefaultContext)
{
    Form form;
    auto assist = makeAssist();
    const struct {
        const char* what;
        const char* tableLine;   // for the button
        int buttonProperty;
        int formProperty;
        const char* shown;
    } cases[] = {
        {"table entry", "MainForm.Panel1.OkBtn=1234", 77, 500, "context 1234"},
        {"control's property", nullptr, 77, 500, "context 77"},
        {"form's topic", nullptr, 0, 500, "context 500"},
        {"default context", nullptr, 0, 0, "context 99999"},
    };
    for (const auto& c : cases) {
        assist->ContextTable().Clear();
        if (c.tableLine) {
            const QString line = QString::fromUtf8(c.tableLine);
            assist->ContextTable().SetContext(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
        }
        form.okButton->setProperty("helpContext", c.buttonProperty);
        form.window.setProperty("helpContext", c.formProperty);
        EXPECT_TRUE(assist->HelpRequest(form.okButton, Qt::NoModifier)) << c.what;
        EXPECT_EQ(takeCalls(), QStringList{QString::fromUtf8(c.shown)}) << c.what;
    }

    // The key itself, through the application.
    form.okButton->setProperty("helpContext", 42);
    QTest::keyClick(form.okButton, Qt::Key_F1);
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("context 42")});
    // Alt+F1 and Ctrl+F1 on a control are not help requests; without a
    // control F1 shows the contents.
    QTest::keyClick(form.okButton, Qt::Key_F1, Qt::AltModifier);
    QTest::keyClick(form.okButton, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(takeCalls().isEmpty());
    EXPECT_TRUE(assist->HelpRequest(nullptr, Qt::NoModifier));
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("contents")});

    // A control without one inside a tab page with a context takes the
    // page's, before the form's.
    form.window.setProperty("helpContext", 500);
    QWidget* page = form.inner->parentWidget();
    page->setProperty("helpContext", 13321);
    EXPECT_TRUE(assist->HelpRequest(form.inner, Qt::NoModifier));
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("context 13321")});
    page->setProperty("helpContext", 0);
    EXPECT_TRUE(assist->HelpRequest(form.inner, Qt::NoModifier));
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("context 500")});

    // A default context of the program's own.
    form.okButton->setProperty("helpContext", 0);
    form.window.setProperty("helpContext", 0);
    assist->SetDefaultContext(100);
    assist->HelpRequest(form.okButton, Qt::NoModifier);
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("context 100")});
}

TEST_F(HelpAssistTest, ControlsOfAnEmbeddedFormTakeItsPathAndTopic)
{
    // Panel1 holds a page of the window, as the console's pages are held.
    Form form;
    auto assist = makeAssist();
    form.panel->setProperty(kHelpFormProperty, true);
    EXPECT_EQ(GetComponentPath(form.okButton), QStringLiteral("Panel1.OkBtn"));
    EXPECT_EQ(GetComponentPath(form.inner), QStringLiteral("Panel1.Tabs.Inner"));
    EXPECT_EQ(TopComponent(form.okButton), form.panel);
    EXPECT_EQ(TopComponent(form.panel), form.panel);

    const struct {
        const char* what;
        int buttonProperty;
        int pageProperty;
        int windowProperty;
        const char* shown;
    } cases[] = {
        {"the control's own", 77, 500, 900, "context 77"},
        {"the page's topic, not the window's", 0, 500, 900, "context 500"},
        {"the default context, not the window's", 0, 0, 900, "context 99999"},
    };
    for (const auto& c : cases) {
        form.okButton->setProperty("helpContext", c.buttonProperty);
        form.panel->setProperty("helpContext", c.pageProperty);
        form.window.setProperty("helpContext", c.windowProperty);
        QTest::keyClick(form.okButton, Qt::Key_F1);
        EXPECT_EQ(takeCalls(), QStringList{QString::fromUtf8(c.shown)}) << c.what;
    }
}

TEST_F(HelpAssistTest, AMenuEntryWhoseHelpFailsFallsBackToItsFormsTopic)
{
    Form form;
    auto assist = makeAssist();
    form.open->setProperty("helpContext", 300);
    form.window.setProperty("helpContext", 500);
    m_viewer->contextsShow = false;
    EXPECT_TRUE(assist->HelpRequest(form.open, Qt::ControlModifier));   // Ctrl+F1 is help for menu entries
    EXPECT_EQ(takeCalls(), QStringList({QStringLiteral("context 300"), QStringLiteral("context 500")}));
}

TEST_F(HelpAssistTest, WhatsThisClicksShowTheControlsHelp)
{
    Form form;
    auto assist = makeAssist();
    form.edit->setProperty("helpContext", 808);
    QHelpEvent click(QEvent::WhatsThis, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(form.edit, &click);
    EXPECT_TRUE(click.isAccepted());
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("context 808")});

    // An excluded class does not offer it: the click goes to the control
    // that holds it. Nor does a view with a context menu of its own.
    assist->GetWhatsThis().ExcludedClasses().append(QStringLiteral("QLineEdit"));
    form.panel->setProperty("helpContext", 66);
    QHelpEvent excluded(QEvent::WhatsThis, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(form.edit, &excluded);
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("context 66")});
    QTreeView tree;
    tree.setContextMenuPolicy(Qt::CustomContextMenu);
    QHelpEvent treeClick(QEvent::WhatsThis, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(tree.viewport(), &treeClick);
    EXPECT_TRUE(takeCalls().isEmpty());
}

TEST_F(HelpAssistTest, TheContextTableRoundTrips)
{
    THelpContextTable table(m_tableFile);
    EXPECT_FALSE(table.LoadContextTable());   // none yet: an empty table
    table.SetContext(QStringLiteral("MainForm.Panel1.OkBtn"), 1234);
    table.SetContext(QStringLiteral("Übersicht.Liste"), 7);
    table.SetContext(QStringLiteral("mainform.panel1.okbtn"), 4321);   // the same path
    table.SaveContextTable();

    QFile file(m_tableFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A path given again in other case replaces the line, in the new case.
    EXPECT_EQ(file.readAll(), QByteArray("mainform.panel1.okbtn=4321\r\n\xdc" "bersicht.Liste=7\r\n"));
    file.close();

    THelpContextTable again(m_tableFile);
    ASSERT_TRUE(again.LoadContextTable());
    int number = 0;
    EXPECT_TRUE(again.LookupContext(QStringLiteral("MAINFORM.PANEL1.OKBTN"), number));
    EXPECT_EQ(number, 4321);
    EXPECT_TRUE(again.LookupContext(QStringLiteral("Übersicht.Liste"), number));
    EXPECT_EQ(number, 7);
    EXPECT_FALSE(again.LookupContext(QStringLiteral("MainForm"), number));

    // A value that is no number reads as 0.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Form.Field=abc\nForm.Other=12\n");
    file.close();
    ASSERT_TRUE(again.LoadContextTable());
    EXPECT_TRUE(again.LookupContext(QStringLiteral("Form.Field"), number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(again.LookupContext(QStringLiteral("Form.Other"), number));
    EXPECT_EQ(number, 12);

    THelpContextTable unwritable(m_dir.filePath(QStringLiteral("no/such/folder/x.hct")));
    unwritable.SetContext(QStringLiteral("A"), 1);
    EXPECT_THROW(unwritable.SaveContextTable(), std::runtime_error);
}

TEST_F(HelpAssistTest, TheEditorWritesTheTableUnderTheEditingSwitchOnly)
{
    Form form;
    form.window.show();
    form.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form.window));
    form.edit->setFocus();
    form.edit->setProperty("helpContext", 55);
    {
        // Without the switch the hot keys do nothing.
        auto assist = makeAssist();
        QTest::keyClick(form.edit, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_FALSE(assist->IsPickMode());
        EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
        QTest::keyClick(form.edit, Qt::Key_F2, Qt::ShiftModifier);
        EXPECT_EQ(assist->Editor(), nullptr);
    }

    auto assist = makeAssist({QStringLiteral("/H")});
    ASSERT_TRUE(assist->EditingAllowed());
    // Shift+F2 edits the focused control: its path and context, a new
    // context written on OK.
    onEditor(*assist, [](THelpAssistEditor& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Help Assistant 3.0 - Help Context Editor"));
        EXPECT_EQ(editor.edObjectPath->text(), QStringLiteral("MainForm.Panel1.Edit1"));
        EXPECT_EQ(editor.edContextId->currentText(), QStringLiteral("55"));
        editor.edContextId->setEditText(QStringLiteral("4711"));
        editor.btnOk->click();
    });
    QTest::keyClick(form.edit, Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(assist->Editor(), nullptr);
    THelpContextTable written(m_tableFile);
    ASSERT_TRUE(written.LoadContextTable());
    EXPECT_EQ(written.Lines(), QStringList{QStringLiteral("MainForm.Panel1.Edit1=4711")});

    // Ctrl+Shift+F12 picks the next control clicked; the form's context is
    // assigned through the check box; Test Help shows it as a topic.
    form.window.setProperty("helpContext", 500);
    QTest::keyClick(form.edit, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(assist->IsPickMode());
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    onEditor(*assist, [&](THelpAssistEditor& editor) {
        EXPECT_EQ(editor.edObjectPath->text(), QStringLiteral("MainForm.Panel1.OkBtn"));
        editor.cbTopContext->click();
        EXPECT_EQ(editor.edObjectPath->text(), QStringLiteral("MainForm"));
        EXPECT_EQ(editor.edContextId->currentText(), QStringLiteral("500"));
        editor.btnTestHelp->click();
        EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("context 500")});
        editor.btnCancel->click();
    });
    QHelpEvent click(QEvent::WhatsThis, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(form.okButton, &click);
    EXPECT_FALSE(assist->IsPickMode());
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    ASSERT_TRUE(written.LoadContextTable());
    EXPECT_EQ(written.Lines(), QStringList{QStringLiteral("MainForm.Panel1.Edit1=4711")});   // Cancel writes nothing
    EXPECT_TRUE(takeCalls().isEmpty());   // the pick opened the editor, no help
}
