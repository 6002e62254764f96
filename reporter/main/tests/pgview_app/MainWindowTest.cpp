// pgview's main window with real template editors and report windows in
// its tabs, against a real store; the questions are answered by the test.
#include "../StoreFixture.h"

#include "foundation/KlMonClient.h"
#include "foundation/RemoteClient.h"
#include "reporter/ReportForm.h"
#include "reporter/editor/PgvReportTemplateForm.h"
#include "reporter/main/MainForm.h"
#include "reporter/main/NewTemplateDialog.h"
#include "reporter/main/PgvDataModule.h"
#include "reporter/main/ReportTemplateFrame.h"
#include "reporter/main/ReportWizard.h"
#include "reporter/main/ReportsFrame.h"
#include "reporter/view/PgvReportForm.h"
#include "reporter/view/ReportChartManager.h"
#include "testsupport/TestSupport.h"
#include "ui/FormViewer.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

using namespace storetest;
using platform::ticks::TestClock;

namespace {

// The main window is run here with real editors and reports in its tabs, while its dialogs and
// questions are answered by callbacks. SetUp() empties the store, builds the window and installs
// the callbacks, and onWindowCreated passes the error callback on to the windows made later, so
// that a failure inside a tab also lands in errors. Tests open windows through Editor(), the
// actions or a scripted wizard, then check the window list, the tabs and the files on disk. A test
// sets answer before the step that may ask, and replaces runWizard or runNewTemplate before the
// step that runs that dialog.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearStore();
        form = std::make_unique<TMainForm>(dataModule);
        form->ask = [this](const QString& text, QMessageBox::StandardButtons) {
            questions << text;
            return answer;
        };
        form->showError = [this](const QString& text) { errors << text; };
        form->serverLister = [](QList<TServerName>& list) { list = {{QStringLiteral("FS1"), 1}}; };
        // Both kinds of window arrive as IReportForm, so the casts find out which one it is. The
        // callback must be in place before the first window is made, since it is what gives a
        // window its showError.
        form->onWindowCreated = [this](IReportForm* window) {
            if (auto* editor = dynamic_cast<TPgvReportTemplateForm*>(window)) {
                editor->showError = [this](const QString& text) { errors << text; };
                // false means that no name was given, so no dialog waits for input.
                editor->askName = [](QString&) { return false; };
            }
            if (auto* report = dynamic_cast<TPgvReportForm*>(window))
                report->showError = [this](const QString& text) { errors << text; };
        };
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order of declaration, so without this the window would
        // outlive questions and errors, which its callbacks write to. It also goes before the
        // store is emptied.
        form.reset();
        ClearStore();
    }

    // A template editor holding a template of the name (id 0: not saved yet).
    IReportForm* Editor(const QString& name, qint32 id = 0)
    {
        IReportForm* window = form->NewTemplateWindow();
        // The template is handed to the window and not deleted here; from then on the tests reach
        // it through GetReport().
        auto* made = new TPgvReportTemplate;
        made->SetName(name);
        made->SetId(id);
        window->SetReport(made);
        // An editor made here starts unmodified and so closes without a question; tests that want
        // the question set the flag themselves.
        window->GetReport()->SetModified(false);
        // The name was set on the template directly, so the tab's text has to be brought up to
        // date.
        form->UpdateWindowCaption(window);
        return window;
    }

    // The tab page is the parent of the window's form, not the form itself. Indexes shift when a
    // tab closes, so call this again at each use; a window without a tab gives -1.
    int TabOf(IReportForm* window) const { return form->Pages()->indexOf(window->GetForm()->parentWidget()); }

    TPgvDataModule dataModule;
    std::unique_ptr<TMainForm> form;
    QStringList questions;
    QStringList errors;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
};

} // namespace

TEST_F(MainWindow, StartupWizardFollowsTheMenuItem)
{
    int runs = 0;
    // Set before show(), because showing the window is what leads to the start-up wizard.
    form->runWizard = [&](TPgvReportWizard& wizard, TMainForm::TWizardMode mode) {
        ++runs;
        EXPECT_EQ(mode, TMainForm::wmStartup);
        EXPECT_TRUE(wizard.GetShowAtStartup()) << "the check box starts as the menu item";
        wizard.PrepareStartup();
        // The box is cleared and the wizard then cancelled, to show that the setting is taken over
        // even when no task is chosen.
        wizard.ShowAtStartupBox()->setChecked(false);
        wizard.reject();
        return false;
    };
    form->show();
    // The wizard need not have run when show() returns, so the event loop is given time.
    ASSERT_TRUE(testsupport::waitUntil([&] { return runs == 1; }));
    EXPECT_FALSE(form->ShowWizardItem()->isChecked()) << "Cancel still takes the check box";

    // The setting is read when a window is built, so a second one shows what the first has stored.
    TMainForm second(dataModule);
    EXPECT_FALSE(second.ShowWizardItem()->isChecked()) << "kept in the registry";
    bool ran = false;
    // The assignment both records the run and supplies the return value.
    second.runWizard = [&](TPgvReportWizard&, TMainForm::TWizardMode) { return ran = true; };
    second.show();
    // Two passes give a queued start-up run the chance to happen; without them the check below
    // would prove nothing.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    // The setting outlives this window, so it is switched back on for whatever reads it next.
    form->ShowWizardItem()->setChecked(true);
    form->close();
}

// Two main windows, each with a monitor client of its own: every report and
// template window each makes carries its main window's client, and a client
// handed later reaches the windows already made. The clients are only made
// here, never connected.
TEST_F(MainWindow, EachMainWindowHandsItsOwnMonitorClientToItsWindows)
{
    // The return type is spelled out because the branches return different types, a shared pointer
    // and nullptr. A window of neither kind gives null, which equals none of the clients and so
    // fails the comparison.
    const auto clientOf = [](IReportForm* window) -> std::shared_ptr<IRemoteClient> {
        if (auto* editor = dynamic_cast<TPgvReportTemplateForm*>(window))
            return editor->ChartManager()->MonitorClient();
        if (auto* report = dynamic_cast<TPgvReportForm*>(window))
            return report->ChartManager()->MonitorClient();
        return nullptr;
    };
    const std::shared_ptr<IRemoteClientEx> first = CreateMonitorClient(QStringLiteral("127.0.0.1"), QStringLiteral("4001"));
    const std::shared_ptr<IRemoteClientEx> second = CreateMonitorClient(QStringLiteral("127.0.0.1"), QStringLiteral("4002"));
    TMainForm other(dataModule);
    // The copied callbacks still write to this fixture's lists. The second window is local and is
    // gone before TearDown() runs.
    other.ask = form->ask;
    other.showError = form->showError;
    other.onWindowCreated = form->onWindowCreated;
    // The clients are set before any window exists, so the first checks cover handing over at
    // creation; the client set later covers windows that are already open. Shared pointers compare
    // by object, so equal means the very same client.
    form->SetMonitorClient(first);
    other.SetMonitorClient(second);
    EXPECT_EQ(form->MonitorClient(), first);
    EXPECT_EQ(other.MonitorClient(), second);

    IReportForm* editor = Editor(QStringLiteral("A"));
    IReportForm* report = form->NewReportWindow();
    IReportForm* otherReport = other.NewReportWindow();
    IReportForm* otherEditor = other.NewTemplateWindow();
    ASSERT_TRUE(editor && report && otherReport && otherEditor);
    EXPECT_EQ(clientOf(editor), first);
    EXPECT_EQ(clientOf(report), first);
    EXPECT_EQ(clientOf(otherReport), second);
    EXPECT_EQ(clientOf(otherEditor), second);

    const std::shared_ptr<IRemoteClientEx> later = CreateMonitorClient(QStringLiteral("127.0.0.1"), QStringLiteral("4003"));
    form->SetMonitorClient(later);
    EXPECT_EQ(clientOf(editor), later);
    EXPECT_EQ(clientOf(report), later);
    EXPECT_EQ(clientOf(otherReport), second) << "the other main window's stay its own";
    EXPECT_EQ(clientOf(otherEditor), second);
}

TEST_F(MainWindow, TabsShowTheImageOfTheirKindFromTheHandedModule)
{
    IReportForm* editor = Editor(QStringLiteral("A"));
    IReportForm* report = form->NewReportWindow();
    ASSERT_NE(report, nullptr);
    const QIcon editorIcon = form->Pages()->tabIcon(TabOf(editor));
    const QIcon reportIcon = form->Pages()->tabIcon(TabOf(report));
    // Null icons share the cache key 0, so a missing image could pass as a match without these two
    // checks.
    ASSERT_FALSE(editorIcon.isNull());
    ASSERT_FALSE(reportIcon.isNull());
    // Copies of an icon keep its cache key, while an icon built separately gets another. Equal
    // keys therefore mean the data module's own image, not merely a similar one.
    EXPECT_EQ(editorIcon.cacheKey(), dataModule.PageImage(0).cacheKey()) << "a template window";
    EXPECT_EQ(reportIcon.cacheKey(), dataModule.PageImage(1).cacheKey()) << "a report window";
}

TEST_F(MainWindow, ClosingWindowsAndTabs)
{
    form->show();
    IReportForm* a = Editor(QStringLiteral("A"));
    IReportForm* b = Editor(QStringLiteral("B"));
    IReportForm* c = Editor(QStringLiteral("C"));
    EXPECT_EQ(form->ActiveWindow(), nullptr) << "new windows wait to be activated";
    EXPECT_EQ(form->Pages()->tabText(1), QStringLiteral("B"));

    form->ActivateWindow(a);
    EXPECT_EQ(form->LeftPanel()->Active(), a->GetLeftPane());
    EXPECT_EQ(form->RightPanel()->Active(), a->GetRightPane());
    EXPECT_TRUE(form->LeftPanel()->isVisible());
    // A is the first tab, so there is none before it to fall back on, and B becomes active.
    ASSERT_TRUE(form->CloseActiveWindow());
    EXPECT_EQ(form->ActiveWindow(), b) << "the first closed: the next one";
    EXPECT_EQ(form->Pages()->currentIndex(), TabOf(b));
    EXPECT_TRUE(questions.isEmpty()) << "an unmodified window closes without a question";

    // A modified window asks; Cancel keeps it.
    b->GetReport()->SetModified(true);
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(form->CloseActiveWindow());
    EXPECT_EQ(questions, QStringList({QStringLiteral("Report Template was modified. Do you want to save it?")}));
    EXPECT_EQ(form->Windows().size(), 2u);
    EXPECT_EQ(form->ActiveWindow(), b);

    // The close button of the inactive tab closes that tab.
    ASSERT_EQ(form->ActiveWindow(), b);
    // This is the signal a click on the tab's close button sends. The answer is still Cancel, so C
    // can close only because it is unmodified and asks nothing.
    Q_EMIT form->Pages()->tabCloseRequested(TabOf(c));
    ASSERT_EQ(form->Windows().size(), 1u);
    EXPECT_EQ(form->Windows()[0], b);
    EXPECT_EQ(form->ActiveWindow(), b);

    // No gives up B's changes and lets it close. It is the last window, so the tabs and both side
    // panels disappear with it.
    answer = QMessageBox::No;
    EXPECT_TRUE(form->CloseWindow());
    EXPECT_EQ(form->ActiveWindow(), nullptr);
    EXPECT_FALSE(form->Pages()->isVisible());
    EXPECT_FALSE(form->LeftPanel()->isVisible());
    EXPECT_FALSE(form->RightPanel()->isVisible());
    // With no window left there is nothing to close, and the call returns false.
    EXPECT_FALSE(form->CloseWindow());
}

TEST_F(MainWindow, OpenFilesAreFoundByTheirPath)
{
    const QString file = WriteTemplate(QStringLiteral("101"), 101, QStringLiteral("Daily"));
    form->OpenTemplateFile(file);
    ASSERT_EQ(form->Windows().size(), 1u);
    EXPECT_EQ(form->Pages()->tabText(0), QStringLiteral("Daily"));
    // The path leaves the folder and comes back to it, so as text it differs from the first one
    // but names the same file.
    form->OpenTemplateFile(QDir(TemplateFolder(101)).filePath(QStringLiteral("../101/template.dtp")));
    const QString link = QDir(Reports()).filePath(QStringLiteral("link.dtp"));
    // A symbolic link is a second spelling of the same file, and must be resolved to be
    // recognised.
    ASSERT_TRUE(QFile::link(file, link));
    form->OpenTemplateFile(link);
    EXPECT_EQ(form->Windows().size(), 1u) << "the same file is only activated";
    EXPECT_EQ(form->FindWindowByFile(QDir(TemplateFolder(101)).filePath(QStringLiteral("TEMPLATE.DTP"))), nullptr)
        << "another name is another file here";
    // This removes the link, not the template it points to.
    QFile::remove(link);
}

TEST_F(MainWindow, SaveAllStopsAtTheFirstFailure)
{
    // Template 555's folder cannot be made: a file holds its name.
    QFile blocker(TemplateFolder(555));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // Opening for writing has created the file, and it stays there after closing.
    blocker.close();
    // The order matters: the windows are saved in the order they were made, so one save succeeds
    // before the failure and one is still waiting after it.
    IReportForm* first = Editor(QStringLiteral("First"), 201);
    IReportForm* failing = Editor(QStringLiteral("Failing"), 555);
    IReportForm* third = Editor(QStringLiteral("Third"), 203);
    for (IReportForm* w : {first, failing, third})
        w->GetReport()->SetModified(true);
    EXPECT_FALSE(form->SaveAll());
    EXPECT_FALSE(first->GetModified());
    EXPECT_TRUE(failing->GetModified());
    EXPECT_TRUE(third->GetModified()) << "the third is never saved";
    // The disk confirms what the flag says: the third template's folder was not made.
    EXPECT_FALSE(QFileInfo::exists(TemplateFolder(203)));
    ASSERT_EQ(errors.size(), 1);

    // The close question: Cancel keeps every window.
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(form->QuerySaveAll());
    EXPECT_EQ(questions.last(), QStringLiteral("Some report templates were modified. Do you want to save it?"));
    // Two windows are still modified, so the answer must no longer be Cancel when all of them are
    // to close.
    answer = QMessageBox::No;
    form->CloseAllWindows();
    EXPECT_TRUE(form->Windows().empty());
}

TEST_F(MainWindow, StoreChecksFollowTheStore)
{
    // The test moves the tick counter itself, so a minute passes without waiting.
    TestClock clock(1000);
    form->UpdateActions();
    EXPECT_FALSE(form->Action(QStringLiteral("acnNewReport"))->isEnabled());
    EXPECT_FALSE(form->Action(QStringLiteral("acnOpenReport"))->isEnabled());
    EXPECT_TRUE(form->Action(QStringLiteral("acnNewTemplate"))->isEnabled());

    // The first template saved through the window: at the next update.
    IReportForm* editor = Editor(QStringLiteral("First"));
    // The save action works on the active window, and a new editor is not active by itself.
    form->ActivateWindow(editor);
    editor->GetReport()->SetModified(true);
    form->UpdateActions();
    EXPECT_TRUE(form->Action(QStringLiteral("acnSave"))->isEnabled());
    form->Action(QStringLiteral("acnSave"))->trigger();
    // The clock has not moved since the first look at the empty store, so the save itself must
    // have caused the new look.
    form->UpdateActions();
    EXPECT_TRUE(form->Action(QStringLiteral("acnNewReport"))->isEnabled());
    EXPECT_TRUE(form->Action(QStringLiteral("acnEditTemplate"))->isEnabled());

    // A report copied by hand: seen once a minute has passed, not before.
    const qint32 id = editor->GetReport()->Id();
    WriteReport(id, QDate(2024, 2, 5), QStringLiteral("36.pgr"), {QStringLiteral("FS1")});
    // The last look was at tick 1000. At 60000 only 59 seconds have passed and the old result
    // stands; at 61000 the minute is full.
    clock.advance(59000);
    form->UpdateActions();
    EXPECT_FALSE(form->Action(QStringLiteral("acnOpenReport"))->isEnabled());
    clock.advance(1000);
    form->UpdateActions();
    EXPECT_TRUE(form->Action(QStringLiteral("acnOpenReport"))->isEnabled());

    // Across the wrap of the tick counter.
    QFile::remove(QDir(TemplateFolder(id)).filePath(QStringLiteral("2024/36.pgr")));
    clock.set(0xFFFFFFFFu - 30000);
    form->UpdateActions();  // more than a minute since the last look: looks again
    EXPECT_FALSE(form->Action(QStringLiteral("acnOpenReport"))->isEnabled());
    // The report is back right after a look that missed it, so the action stays disabled until the
    // next look.
    WriteReport(id, QDate(2024, 2, 5), QStringLiteral("36.pgr"), {QStringLiteral("FS1")});
    // 4294937295 + 45000 wraps to 14999 in 32 bits. The unsigned difference is still 45000, below
    // the minute; 15000 more gives 29999 and a difference of exactly 60000.
    clock.advance(45000);   // wrapped, 45 s later
    form->UpdateActions();
    EXPECT_FALSE(form->Action(QStringLiteral("acnOpenReport"))->isEnabled());
    clock.advance(15000);
    form->UpdateActions();
    EXPECT_TRUE(form->Action(QStringLiteral("acnOpenReport"))->isEnabled());
}

TEST_F(MainWindow, NewTemplateOverAnOldOne)
{
    WriteTemplate(QStringLiteral("104"), 104, QStringLiteral("Weekly"), QStringLiteral("old"));
    // The callback plays the user: it types the taken name, answers Yes to overwriting and reports
    // whether the dialog was accepted.
    form->runNewTemplate = [](TNewTemplateDialog& dialog) {
        dialog.ask = [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Yes; };
        dialog.show();
        dialog.NameEdit()->setText(QStringLiteral("Weekly"));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    };
    form->Action(QStringLiteral("acnNewTemplate"))->trigger();
    ASSERT_EQ(form->Windows().size(), 1u);
    IReportForm* window = form->ActiveWindow();
    ASSERT_NE(window, nullptr);
    // The new template takes over the id of the old one, so no second folder is needed for the
    // same name.
    EXPECT_EQ(window->GetReport()->Id(), 104);
    EXPECT_FALSE(window->GetModified());
    EXPECT_EQ(form->Pages()->tabText(0), QStringLiteral("Weekly"));
    // Read back from disk, because the window's own copy could not show that the old description
    // is gone from the file.
    TPgvReportTemplate saved;
    saved.LoadFromFile(QDir(TemplateFolder(104)).filePath(QStringLiteral("template.dtp")));
    EXPECT_EQ(saved.Description(), QString()) << "saved at once over the old one";
    EXPECT_EQ(saved.Name(), QStringLiteral("Weekly"));
}

TEST_F(MainWindow, WizardTasksOpenTheirWindows)
{
    const QString templateFile = WriteTemplate(QStringLiteral("101"), 101, QStringLiteral("Daily"));
    form->resize(1200, 800);
    form->show();
    // Create Report from Template: a report tab, saved in the store.
    form->runWizard = [&](TPgvReportWizard& wizard, TMainForm::TWizardMode mode) {
        EXPECT_EQ(mode, TMainForm::wmNewReport);
        wizard.PrepareNewReport();
        EXPECT_TRUE(wizard.ReportTemplateFrame()->SelectId(101));
        wizard.NextButton()->click();
        // The only server is the FS1 that serverLister supplies in SetUp().
        wizard.Servers()->item(0)->setCheckState(Qt::Checked);
        wizard.DateEdit()->setDate(QDate(2024, 2, 5));
        wizard.OkButton()->click();
        return wizard.result() == QDialog::Accepted;
    };
    form->NewReport();
    ASSERT_EQ(form->Windows().size(), 1u);
    IReportForm* report = form->ActiveWindow();
    EXPECT_TRUE(report->CanPrint());
    // The file's place follows from the date chosen in the wizard: the year is the folder, and 5
    // February, day 31 + 5 = 36, gives the name.
    EXPECT_EQ(report->GetFileName(), QDir(TemplateFolder(101)).filePath(QStringLiteral("2024/36.pgr")));
    EXPECT_TRUE(QFileInfo::exists(report->GetFileName()));
    EXPECT_EQ(form->Pages()->tabText(0), QStringLiteral("Daily"));

    // The start-up wizard's Edit Existing opens the template beside it.
    form->runWizard = [&](TPgvReportWizard& wizard, TMainForm::TWizardMode) {
        wizard.PrepareStartup();
        wizard.EditCreateNewButton()->click();
        wizard.NextButton()->click();
        EXPECT_TRUE(wizard.EditTemplateFrame()->SelectId(101));
        wizard.OkButton()->click();
        return wizard.result() == QDialog::Accepted;
    };
    // Called directly, so it runs whatever the start-up menu item says.
    form->RunStartupWizard();
    ASSERT_EQ(form->Windows().size(), 2u);
    EXPECT_EQ(form->ActiveWindow()->GetFileName(), templateFile);
    EXPECT_TRUE(form->MainToolbar()->actions().size() > 3) << "the editor's tool bar is merged";
    // Pending layout and paint events are handled before the picture is taken.
    QCoreApplication::processEvents();
    form->grab().save(BuildFile(QStringLiteral("pgview_main_window.png")));

    // Open Report: the report already open is only activated.
    form->runWizard = [&](TPgvReportWizard& wizard, TMainForm::TWizardMode) {
        wizard.PrepareOpenReport();
        QStandardItem* day = wizard.ReportsFrame()->Model()->item(0)->child(0);
        // The day is expanded before its first child is read, as the report's item must exist by
        // then.
        wizard.ReportsFrame()->ExpandDay(day);
        wizard.ReportsFrame()->ReportTree()->setCurrentIndex(day->child(0)->index());
        wizard.OkButton()->click();
        return wizard.result() == QDialog::Accepted;
    };
    form->OpenReport();
    // The count stays at 2 and the report's tab is active again, in place of the template opened
    // last.
    EXPECT_EQ(form->Windows().size(), 2u);
    EXPECT_EQ(form->ActiveWindow(), report);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
}
