// "Enter task properties": the nine kinds through the wizard and back, the
// default name, the server choice, the final options and the navigation
// rules, offscreen; pictures of each page.
#include "tasks/TaskBase.h"
#include "tasks/TaskClearConn.h"
#include "tasks/TaskObject.h"
#include "tasks/TaskRegistry.h"
#include "tasks/TaskStream.h"
#include "tasks/forms/EditCommandDlg.h"
#include "tasks/forms/TaskOptionsForm.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Bytes(const TTaskObject& task)
{
    TTaskWriter writer;
    task.SaveToStream(writer);
    return writer.Data();
}

class TaskWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTaskKinds();
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(store.Folder());
    }
    QTemporaryDir dir;
    TTaskBase store{dir.filePath("TASKS")};
};

TEST_F(TaskWizard, EveryKindComesBackAsItWentIn)
{
    for (int kind = 0; kind < TdlgEditCommand::KindCount; ++kind) {
        SCOPED_TRACE(kind);
        auto task = CreateTaskObject(FindTaskClass(kind));
        ASSERT_TRUE(task);
        task->SetName(QStringLiteral("Kind %1").arg(kind));
        task->Servers = {"FS1", "FS2"};
        task->ServerSelection = TServerSelection::TaskList;
        task->ActiveServerOnly = false;
        task->ConfirmRun = true;
        task->CloseWindowAfterRun = true;
        task->ConfirmServerList = false;
        // A clear-connections task names whom it clears (the page keeps one).
        if (auto* clear = dynamic_cast<TTaskClearConn*>(task.get()))
            clear->Patterns = {"JDOE"};
        const QByteArray before = Bytes(*task);
        TdlgEditCommand wizard(store);
        wizard.PrepareEdit(*task);
        EXPECT_EQ(wizard.Kind(), kind);
        EXPECT_TRUE(wizard.KindButton(kind)->isChecked());
        auto back = CreateTaskObject(FindTaskClass(kind));
        back->SetId(task->Id());
        wizard.StoreTask(*back);
        EXPECT_EQ(Bytes(*back), before);
        EXPECT_EQ(back->Name(), task->Name());
    }
}

TEST_F(TaskWizard, DefaultNameServersAndFinalOptions)
{
    for (const char* name : {"Task 0", "Task 1"}) {
        auto task = CreateTaskObject(FindTaskClass(0));
        task->SetName(name);
        store.SaveTask(*task);
    }
    const QString pictures = QStringLiteral(KAL_SCREENSHOT_DIR);
    QDir().mkpath(pictures);
    TdlgEditCommand wizard(store);
    wizard.PrepareNew(42);
    wizard.show();
    EXPECT_EQ(wizard.Kind(), 0) << "a kind outside 0 to 8 is 0";
    EXPECT_EQ(wizard.NameEdit()->text(), "Task 2");
    EXPECT_EQ(wizard.windowTitle(), "Distributed command");
    EXPECT_TRUE(wizard.NextButton()->isEnabled());
    wizard.grab().save(pictures + "/wizard-1-name.png");
    wizard.NameEdit()->clear();
    EXPECT_FALSE(wizard.NextButton()->isEnabled()) << "no name, no Next";
    wizard.NameEdit()->setText("Check modules");

    wizard.Next();
    EXPECT_EQ(wizard.CurrentPage(), TdlgEditCommand::CommandPage);
    EXPECT_EQ(wizard.windowTitle(), "Check modules (Console commands)");
    EXPECT_FALSE(wizard.NextButton()->isEnabled()) << "the command page is empty";
    wizard.grab().save(pictures + "/wizard-2-options.png");
    auto commands = wizard.KindFrame()->findChild<QPlainTextEdit*>();
    ASSERT_NE(commands, nullptr);
    commands->setPlainText("MODULES");
    EXPECT_TRUE(wizard.NextButton()->isEnabled());

    wizard.Next();
    EXPECT_EQ(wizard.CurrentPage(), TdlgEditCommand::ServersPage);
    EXPECT_TRUE(wizard.SelectedButton()->isChecked());
    wizard.AddServer("HAND1");
    wizard.grab().save(pictures + "/wizard-3-servers.png");
    wizard.Next();
    EXPECT_EQ(wizard.NextButton()->text(), "Finish");
    wizard.RunNowBox()->setChecked(false);
    wizard.SaveAsQuickTaskBox()->click();
    EXPECT_FALSE(wizard.SaveAsQuickTaskBox()->isChecked());
    EXPECT_FALSE(wizard.NextButton()->isEnabled()) << "none of the three final options";
    wizard.ScheduleBox()->click();
    EXPECT_TRUE(wizard.SaveAsQuickTaskBox()->isChecked()) << "a schedule saves the task";
    EXPECT_FALSE(wizard.SaveAsQuickTaskBox()->isEnabled());
    EXPECT_TRUE(wizard.NextButton()->isEnabled());
    wizard.grab().save(pictures + "/wizard-4-finish.png");

    // Selected with nothing ticked: the servers are given at the start.
    auto task = wizard.MakeTask();
    EXPECT_EQ(task->ServerSelection, TServerSelection::GivenAtStart);
    EXPECT_TRUE(task->Servers.isEmpty());
    EXPECT_EQ(task->Name(), "Check modules");

    // All connected: mode 0, and no schedule on the last page.
    wizard.Back();
    wizard.ConnectedButton()->click();
    wizard.Next();
    EXPECT_FALSE(wizard.ScheduleBox()->isEnabled());
    EXPECT_FALSE(wizard.ScheduleBox()->isChecked());
    EXPECT_EQ(wizard.MakeTask()->ServerSelection, TServerSelection::AllAttached);
    wizard.hide();

    // The server typed in by hand is offered by the next wizard.
    TdlgEditCommand next(store);
    next.PrepareNew(0);
    next.ShowPage(TdlgEditCommand::ServersPage);
    EXPECT_FALSE(next.ServersView()->findItems("HAND1", Qt::MatchExactly).isEmpty());
}

TEST_F(TaskWizard, EditingStartsOnTheOptionsAndClearsTheActiveFlag)
{
    auto task = CreateTaskObject(FindTaskClass(4));
    task->SetName("Set clock");
    task->ActiveServerOnly = true;
    task->ServerSelection = TServerSelection::AllAttached;
    TdlgEditCommand wizard(store);
    wizard.PrepareEdit(*task);
    EXPECT_EQ(wizard.CurrentPage(), TdlgEditCommand::CommandPage);
    EXPECT_FALSE(wizard.BackButton()->isVisible());
    EXPECT_TRUE(wizard.SaveButton()->isVisibleTo(&wizard));
    EXPECT_TRUE(wizard.ConnectedButton()->isChecked());
    wizard.Back();
    EXPECT_EQ(wizard.CurrentPage(), TdlgEditCommand::CommandPage) << "the name page is out of reach";
    wizard.StoreTask(*task);
    EXPECT_FALSE(task->ActiveServerOnly);
}

} // namespace
