// The task wizard and Quick Tasks' "New Task" list take their kinds from
// the kind and page registries: the nine built-in rows as buttons, titles,
// pages and list items, and a row registered by a test that is offered,
// made, saved, loaded and edited like the others, offscreen against a real
// store folder.
#include "tasks/DescribedTask.h"
#include "tasks/ReportFilesAnalyze.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskObject.h"
#include "tasks/TaskRegistry.h"
#include "tasks/TaskStream.h"
#include "tasks/forms/EditCommandDlg.h"
#include "tasks/forms/TaskKindPages.h"
#include "tasks/forms/TaskListForm.h"
#include "tasks/forms/TaskOptionsForm.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// A kind no program knows: a target text and a depth.
class TProbeTask : public TDescribedTask<TProbeTask, TTaskObject> {
public:
    // Ties the probe's parts together: its kind row, its page row, the wizard's Kind() and the
    // type found after loading are checked against this id. It must stay clear of the built-in ids
    // 0 to 8 and of 1001, the report kind. Being above 8, it comes last in the wizard and in the
    // Quick Tasks list.
    static constexpr std::int32_t TypeId = 500;

    static const TTaskFields<TProbeTask>& Fields()
    {
        // Built on the first call and then shared, since callers get a reference to this one
        // table. Each entry pairs a stored name with the member it reads and writes; the save and
        // load test needs both entries.
        static const auto fields =
            TTaskFields<TProbeTask>().String("target", &TProbeTask::Target).Int32("depth", &TProbeTask::Depth);
        return fields;
    }

    QString Target;
    // The round trip test uses 3, so a depth that was not loaded shows up as this default.
    std::int32_t Depth = 1;
};

// Its page: complete once a target is entered.
class TfrmProbe : public TTaskOptionsForm {
public:
    // The text given to the base class is what the wizard shows in its hint label while this page
    // is up.
    explicit TfrmProbe(QWidget* parent) : TTaskOptionsForm(QStringLiteral("Enter what to probe."), parent)
    {
        auto* layout = new QVBoxLayout(this);
        target_ = new QLineEdit(this);
        depth_ = new QSpinBox(this);
        layout->addWidget(target_);
        layout->addWidget(depth_);
        // textChanged also fires for setText, so the Next button follows the target whether it is
        // typed or set by code. The depth needs no such connection because IsValid does not read
        // it.
        connect(target_, &QLineEdit::textChanged, this, [this] { CheckValid(); });
    }

    bool IsValid() const override { return !target_->text().isEmpty(); }
    // Mirrors SaveTo field by field. The spin box keeps Qt's default range of 0 to 99, so a depth
    // of 150 would show as 99 and be saved as 99; test values have to stay inside it.
    void LoadFrom(const TProbeTask& task)
    {
        target_->setText(task.Target);
        depth_->setValue(task.Depth);
    }
    // Writes the two probe fields and nothing else. Name and server selection belong to the
    // wizard's own pages.
    void SaveTo(TProbeTask& task) const
    {
        task.Target = target_->text();
        task.Depth = depth_->value();
    }

    // Public so that the tests can fill them in directly. The page is their parent and deletes
    // them.
    QLineEdit* target_;
    QSpinBox* depth_;
};

// A page with no kind behind it is not offered.
constexpr std::int32_t PageWithoutKind = 501;

// Each test's SetUp calls this, but the rows outlive a single test, so the flag lets them in once
// per process. The Quick Tasks test counts on exactly one probe row.
void RegisterProbeRows()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterTaskKindPages();
        RegisterTaskKind(TaskKindOf<TProbeTask>(QStringLiteral("Probe"), QStringLiteral("Probe Servers")));
        RegisterTaskKindPage(TaskKindPageOf<TProbeTask, TfrmProbe>(QStringLiteral("Probe the servers")));
        // A full copy of the probe's page row with only the id changed. No kind is registered
        // under 501, so that alone must keep it out of the wizard.
        TTaskKindPage orphan = TaskKindPageOf<TProbeTask, TfrmProbe>(QStringLiteral("Nobody makes this"));
        orphan.TypeId = PageWithoutKind;
        RegisterTaskKindPage(orphan);
    });
}

class TaskKindRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before a wizard or list form is built, which each test does in its body. A
        // failed ASSERT in SetUp keeps the body from running.
        RegisterProbeRows();
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(store.Folder());
    }
    // Declared before the store, whose initializer takes its path from it. Destruction runs the
    // other way, so the folder goes after the store.
    QTemporaryDir dir;
    TTaskBase store{dir.filePath("TASKS")};
};

TEST_F(TaskKindRows, TheWizardShowsTheRegisteredRowsInIdOrder)
{
    struct Row {
        std::int32_t typeId;
        const char* button;
        const char* title;
        bool runsOnLinux;
    };
    // The array order is the expected order: the id list below is built from it. The button text
    // comes from the page row, the title from the kind row, which is why they differ.
    const Row rows[] = {
        {0, "Execute Console or Shell Commands", "Console commands", true},
        {1, "Copy/Load NLM module", "NLM module", false},
        {2, "Copy Software/Files", "Software", true},
        {3, "Update text file", "Update text file", true},
        {4, "Set server time", "Set time", false},
        {5, "Clear connection", "Clear connection", false},
        {6, "Cleanup files", "Cleanup files", false},
        {7, "Purge files", "Purge files", false},
        {8, "Change server set parameters", "Update sets", false},
        {TProbeTask::TypeId, "Probe the servers", "Probe", false},
    };
    TdlgEditCommand wizard(store, nullptr);
    QList<std::int32_t> ids;
    for (const Row& row : rows)
        ids << row.typeId;
    EXPECT_EQ(wizard.KindIds(), ids);
    const QList<QRadioButton*> buttons = wizard.findChildren<QRadioButton*>();
    int previous = -1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typeId);
        QRadioButton* button = wizard.KindButton(row.typeId);
        // Fatal, since the button is used in the next lines.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), row.button);
        // Ids 0, 2 and 3 name Linux as well; the probe, registered without any platform, gets the
        // plain NetWare text.
        EXPECT_EQ(button->toolTip(),
                  row.runsOnLinux ? "Runs on NetWare; runs also on OES Linux" : "Runs on NetWare");
        EXPECT_EQ(TdlgEditCommand::KindTitle(row.typeId), row.title);
        // indexOf gives -1 for a button that is not a child of the wizard, and -1 is never greater
        // than previous, so that fails here too, even for the first row.
        const int position = int(buttons.indexOf(button));
        EXPECT_GT(position, previous) << "buttons in id order";
        previous = position;
    }
    // A button needs both halves: 501 has a page but no kind, 1001 a kind but no page.
    EXPECT_EQ(wizard.KindButton(PageWithoutKind), nullptr);
    EXPECT_EQ(wizard.KindButton(1001), nullptr) << "the report kind has no page";
    // An id without a row gives an empty title.
    EXPECT_EQ(TdlgEditCommand::KindTitle(9), "");
}

TEST_F(TaskKindRows, QuickTasksOffersARegisteredRowAfterTheBuiltInOnes)
{
    QList<int> asked;
    TTaskListHooks hooks;
    // Returning null means no task is made; the hook only records which kind the menu asked for.
    hooks.NewTask = [&](int kind, TQuickTaskChoices&, QWidget*) -> std::unique_ptr<TTaskObject> {
        asked << kind;
        return nullptr;
    };
    TTaskListForm form(store, nullptr, hooks);
    auto* button = form.findChild<QToolButton*>(QStringLiteral("btnAddTask"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->menu(), nullptr);
    const QList<QAction*> items = button->menu()->actions();
    // Fatal because first() and last() need a filled list. Neither 501 nor the report kind adds an
    // item to the ten.
    ASSERT_EQ(items.size(), 10) << "the nine built-in kinds and the probe";
    // The list has its own wording: kind 0 is "Execute Console or Shell Commands" on its wizard
    // button.
    EXPECT_EQ(items.first()->text(), "Execute Console Commands");
    EXPECT_EQ(items.last()->text(), "Probe Servers");
    // trigger() runs the connected slots directly, so the hook has been called by the next line.
    items.last()->trigger();
    EXPECT_EQ(asked, QList<int>{TProbeTask::TypeId});
}

TEST_F(TaskKindRows, ANewRowIsMadeSavedLoadedAndEditedThroughTheWizard)
{
    {
        // The block ends the wizard and the made task before loading, so the values checked
        // afterwards come from the store.
        TdlgEditCommand wizard(store, nullptr);
        wizard.PrepareNew(TProbeTask::TypeId);
        EXPECT_EQ(wizard.Kind(), TProbeTask::TypeId);
        EXPECT_TRUE(wizard.KindButton(TProbeTask::TypeId)->isChecked());
        wizard.NameEdit()->setText("Probe FS1");
        wizard.Next();
        ASSERT_EQ(wizard.CurrentPage(), TdlgEditCommand::CommandPage);
        EXPECT_EQ(wizard.windowTitle(), "Probe FS1 (Probe)");
        EXPECT_EQ(wizard.HintLabel()->text(), "Enter what to probe.");
        auto* page = dynamic_cast<TfrmProbe*>(wizard.KindFrame());
        ASSERT_NE(page, nullptr) << "the row's page";
        // The empty target makes IsValid false; setText below reaches CheckValid through the
        // page's connection and enables the button without another call.
        EXPECT_FALSE(wizard.NextButton()->isEnabled()) << "no target yet";
        page->target_->setText("SYS:PUBLIC");
        page->depth_->setValue(3);
        EXPECT_TRUE(wizard.NextButton()->isEnabled());
        wizard.Next();
        // This choice is what appears as AllAttached in the made task.
        wizard.ConnectedButton()->click();
        wizard.Next();
        ASSERT_EQ(wizard.CurrentPage(), TdlgEditCommand::DonePage);

        std::unique_ptr<TTaskObject> made = wizard.MakeTask();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->TaskTypeId(), TProbeTask::TypeId);
        EXPECT_EQ(made->Name(), "Probe FS1");
        EXPECT_EQ(made->ServerSelection, TServerSelection::AllAttached);
        store.SaveTask(*made);
    }

    // Must live to the end of the test: probe points into it and its id is compared last.
    std::unique_ptr<TTaskObject> loaded = store.LoadTask("Probe FS1");
    auto* probe = dynamic_cast<TProbeTask*>(loaded.get());
    ASSERT_NE(probe, nullptr) << "the file names the row's kind";
    EXPECT_EQ(probe->Target, "SYS:PUBLIC");
    EXPECT_EQ(probe->Depth, 3);

    {
        TdlgEditCommand editor(store, nullptr);
        // Editing opens on the command page at once, with no name page to pass.
        editor.PrepareEdit(*probe);
        EXPECT_EQ(editor.Kind(), TProbeTask::TypeId);
        EXPECT_EQ(editor.CurrentPage(), TdlgEditCommand::CommandPage);
        auto* page = dynamic_cast<TfrmProbe*>(editor.KindFrame());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->target_->text(), "SYS:PUBLIC");
        EXPECT_EQ(page->depth_->value(), 3);
        // Only the target changes, so the depth of 3 found later shows that untouched fields
        // survive an edit.
        page->target_->setText("SYS:LOGIN");
        // Writes into the existing task instead of making one, which is why the id compared at the
        // end stays the same.
        editor.StoreTask(*probe);
        store.SaveTask(*probe);
    }
    std::unique_ptr<TTaskObject> edited = store.LoadTask("Probe FS1");
    // Fatal, as the static_casts below are valid only for a probe task.
    ASSERT_NE(dynamic_cast<TProbeTask*>(edited.get()), nullptr);
    EXPECT_EQ(static_cast<TProbeTask&>(*edited).Target, "SYS:LOGIN");
    EXPECT_EQ(static_cast<TProbeTask&>(*edited).Depth, 3);
    EXPECT_EQ(edited->Id(), probe->Id());
}

TEST_F(TaskKindRows, AReportTaskKeepsItsFieldsOnTheFirstKindsPage)
{
    TReportFilesAnalyze report;
    report.SetName("Analyze");
    // The first kind's page has no place for these two fields, so storing through it must leave
    // them as they are.
    report.GroupKind = 3;
    report.GroupDefinitions = {"0-1023", "1024-"};
    TdlgEditCommand editor(store, nullptr);
    editor.PrepareEdit(report);
    EXPECT_EQ(editor.Kind(), 0) << "a kind without a page shows the first kind's";
    EXPECT_TRUE(editor.KindButton(0)->isChecked());
    // Gives StoreTask a run option to write, so the test sees one part stored and the other part
    // kept.
    editor.ConnectedButton()->click();
    editor.StoreTask(report);
    EXPECT_EQ(report.GroupKind, 3);
    EXPECT_EQ(report.GroupDefinitions, (QStringList{"0-1023", "1024-"}));
    EXPECT_EQ(report.ServerSelection, TServerSelection::AllAttached) << "the run options are stored";
}

} // namespace
