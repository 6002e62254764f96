// The report wizard, the new-template dialog and the open-template form,
// driven through their buttons against a real store.
#include "StoreFixture.h"

#include "reporter/main/NewTemplateDialog.h"
#include "reporter/main/OpenTemplateForm.h"
#include "reporter/main/ReportTemplateFrame.h"
#include "reporter/main/ReportWizard.h"
#include "reporter/main/ReportsFrame.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTreeView>

using namespace storetest;

namespace {

// The report wizard, the new-template dialog and the open-template form are clicked through here,
// and their messages, active page, result and chosen paths are compared with what the store holds.
// The server list below goes into each wizard that Make() builds, and Make() also sends error
// texts and questions into the fixture's lists, so no box waits for a user. A test first writes
// templates and reports, then prepares a wizard, because the enabled tasks depend on what is
// stored. Error texts pile up over a whole test, which is why later checks look at errors.last().
TServerLister Servers()
{
    // The blanks around FS1 are part of the check: the wizard hands the server back as "FS1" with
    // id 1, so the name is trimmed somewhere between this list and GetSelectedServers().
    return [](QList<TServerName>& list) { list = {{QStringLiteral(" FS1 "), 1}, {QStringLiteral("OES1"), 2}}; };
}

class Wizard : public ::testing::Test {
protected:
    // A template or report left in the store would enable tasks that a test expects to be
    // disabled.
    void SetUp() override { ClearStore(); }
    void TearDown() override { ClearStore(); }

    // A wizard whose boxes are recorded and answered with answer.
    std::unique_ptr<TPgvReportWizard> Make()
    {
        auto wizard = std::make_unique<TPgvReportWizard>(nullptr, Servers());
        // The callbacks capture the fixture, so a wizard must not outlive it; the tests keep
        // theirs in local variables.
        wizard->showError = [this](const QString& text) { errors << text; };
        wizard->ask = [this](const QString& text, QMessageBox::StandardButtons) {
            questions << text;
            // The answer is read when the question comes, not when the wizard is made.
            return answer;
        };
        return wizard;
    }

    QStringList errors;
    QStringList questions;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

} // namespace

TEST_F(Wizard, StepsAlongEachPath)
{
    WriteTemplate(QStringLiteral("101"), 101, QStringLiteral("Daily"), QStringLiteral("Every day"));
    // 5 February is day 36 of the year (31 + 5), the number in the file name.
    WriteReport(101, QDate(2024, 2, 5), QStringLiteral("36.pgr"), {QStringLiteral("FS1")});
    auto wizard = Make();
    wizard->PrepareStartup();
    // isVisible() is true only for widgets of a shown window, so the visibility checks below
    // depend on this call.
    wizard->show();
    EXPECT_EQ(wizard->StepTitles(), QStringList({QStringLiteral("Pick a Task"), QStringLiteral("Pick Report Template"),
                                                  QStringLiteral("Create Report"), QStringLiteral("Finish")}));
    EXPECT_EQ(wizard->MainHeader()->text(), QStringLiteral("Pick a Task"));
    EXPECT_EQ(wizard->SubHeader()->text(), QStringLiteral("Select option"));
    EXPECT_TRUE(wizard->ShowAtStartupBox()->isVisible());
    wizard->grab().save(BuildFile(QStringLiteral("pgview_wizard_start.png")));

    // Next without a template refuses; with one it fills the servers once.
    wizard->NextButton()->click();
    // The clicks that follow act on the current page, so the test stops here if Next led
    // elsewhere.
    ASSERT_EQ(wizard->ActivePageIndex(), TPgvReportWizard::tabTemplates);
    wizard->NextButton()->click();
    EXPECT_EQ(errors, QStringList({QStringLiteral("Please select template")}));
    EXPECT_EQ(wizard->ActivePageIndex(), TPgvReportWizard::tabTemplates);
    ASSERT_TRUE(wizard->ReportTemplateFrame()->SelectId(101));
    EXPECT_EQ(wizard->TemplateInfo()->text(), QStringLiteral("Every day"));
    wizard->grab().save(BuildFile(QStringLiteral("pgview_wizard_templates.png")));
    // The servers are not listed while the template is being picked; the list is filled on the way
    // to the next page, where both servers are then counted.
    EXPECT_FALSE(wizard->ServersLoaded());
    wizard->NextButton()->click();
    ASSERT_EQ(wizard->ActivePageIndex(), TPgvReportWizard::tabGenerate);
    EXPECT_TRUE(wizard->OkButton()->isVisible());
    EXPECT_FALSE(wizard->NextButton()->isVisible());
    ASSERT_EQ(wizard->Servers()->count(), 2);
    wizard->grab().save(BuildFile(QStringLiteral("pgview_wizard_generate.png")));

    // OK needs a server; then the choices are there to read.
    wizard->OkButton()->click();
    EXPECT_EQ(errors.last(), QStringLiteral("Please select servers for report"));
    // A dialog that has not been closed has the result Rejected, so this shows that the refused OK
    // did not accept.
    EXPECT_FALSE(wizard->result() == QDialog::Accepted);
    wizard->Servers()->item(0)->setCheckState(Qt::Checked);
    wizard->OkButton()->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    ASSERT_EQ(wizard->GetSelectedServers().size(), 1);
    EXPECT_EQ(wizard->GetSelectedServers()[0], (TServerName{QStringLiteral("FS1"), 1}));
    // The selection comes back as the path of the template's file, not as its id.
    EXPECT_EQ(wizard->GetSelectedTemplate(), QDir(TemplateFolder(101)).filePath(QStringLiteral("template.dtp")));
    // The test leaves the date alone, so this is the wizard's default.
    EXPECT_EQ(wizard->BaseDate(), QDate::currentDate());

    // The other tasks rebuild the step list.
    auto tasks = Make();
    tasks->PrepareStartup();
    tasks->show();
    tasks->EditCreateNewButton()->click();
    EXPECT_EQ(tasks->StepTitles(), QStringList({QStringLiteral("Pick a Task"), QStringLiteral("Edit or Create New Report Template"),
                                                 QStringLiteral("Finish")}));
    tasks->NextButton()->click();
    tasks->grab().save(BuildFile(QStringLiteral("pgview_wizard_edit.png")));

    // The open mode: no start page, no check box.
    auto open = Make();
    open->PrepareOpenReport();
    open->show();
    EXPECT_EQ(open->StepTitles(), QStringList({QStringLiteral("Open Report"), QStringLiteral("Finish")}));
    EXPECT_FALSE(open->ShowAtStartupBox()->isVisible());
    EXPECT_FALSE(open->BackButton()->isVisible());
    open->OkButton()->click();
    EXPECT_EQ(errors.last(), QStringLiteral("Please select report"));
    // One report is stored, so the first child at each level leads to it: top item, day, report.
    QStandardItem* day = open->ReportsFrame()->Model()->item(0)->child(0);
    // The day's first child is read after the expanding, so the report's item must exist by then.
    open->ReportsFrame()->ReportTree()->expand(day->index());
    open->ReportsFrame()->ReportTree()->setCurrentIndex(day->child(0)->index());
    open->grab().save(BuildFile(QStringLiteral("pgview_wizard_open.png")));
    open->OkButton()->click();
    EXPECT_EQ(open->result(), QDialog::Accepted);
    EXPECT_EQ(QFileInfo(open->GetSelectedReport()).fileName(), QStringLiteral("36.pgr"));
}

TEST_F(Wizard, TasksNeedTheirFiles)
{
    // Each stage makes a new wizard and prepares it after the store has changed, so the buttons
    // show what PrepareStartup() finds at that moment. Nothing needs showing, as enabled and
    // checked states do not depend on visibility.
    auto empty = Make();
    empty->PrepareStartup();
    EXPECT_FALSE(empty->CreateReportButton()->isEnabled());
    EXPECT_FALSE(empty->OpenReportButton()->isEnabled());
    EXPECT_TRUE(empty->EditCreateNewButton()->isChecked()) << "the one task left";

    WriteTemplate(QStringLiteral("101"), 101, QStringLiteral("Daily"));
    auto templatesOnly = Make();
    templatesOnly->PrepareStartup();
    EXPECT_TRUE(templatesOnly->CreateReportButton()->isEnabled());
    EXPECT_FALSE(templatesOnly->OpenReportButton()->isEnabled());

    WriteReport(101, QDate(2024, 2, 5), QStringLiteral("36.pgr"), {QStringLiteral("FS1")});
    auto both = Make();
    both->PrepareStartup();
    EXPECT_TRUE(both->OpenReportButton()->isEnabled());
}

TEST_F(Wizard, ANewTemplateWithATakenName)
{
    WriteTemplate(QStringLiteral("101"), 101, QStringLiteral("Daily"));
    // Two templates, so that the id found later must belong to the matching name: "weekly" matches
    // "Weekly", 104, whatever the case, and not the first one, 101.
    WriteTemplate(QStringLiteral("104"), 104, QStringLiteral("Weekly"));
    for (const QMessageBox::StandardButton button : {QMessageBox::No, QMessageBox::Yes}) {
        answer = button;
        auto wizard = Make();
        wizard->PrepareStartup();
        wizard->show();
        wizard->EditCreateNewButton()->click();
        wizard->NextButton()->click();
        ASSERT_EQ(wizard->ActivePageIndex(), TPgvReportWizard::tabEditCreateNew);
        // The name is still empty, which is refused with an error before the question about
        // overwriting can arise.
        wizard->OkButton()->click();
        EXPECT_EQ(errors.last(), QStringLiteral("Please specify a template name"));
        wizard->NewTemplateName()->setText(QStringLiteral("weekly"));
        // The list belongs to the fixture and still holds the question of the No round; without
        // clearing it the count below would be 2 in the Yes round.
        questions.clear();
        wizard->OkButton()->click();
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0], QStringLiteral("Template with this name already exists.\nDo you want to overwrite it?"));
        if (button == QMessageBox::No) {
            EXPECT_TRUE(wizard->isVisible()) << "No keeps the wizard open";
            EXPECT_EQ(wizard->NewTemplateName()->text(), QStringLiteral("weekly"));
            // 0 means that no stored template is to be replaced.
            EXPECT_EQ(wizard->OverwriteId, 0);
        } else {
            EXPECT_EQ(wizard->result(), QDialog::Accepted);
            EXPECT_EQ(wizard->OverwriteId, 104);
        }
    }

    // Focusing a template switches to editing it, which needs a choice.
    auto edit = Make();
    edit->PrepareStartup();
    edit->show();
    edit->EditCreateNewButton()->click();
    edit->NextButton()->click();
    edit->EditTemplateButton()->click();
    EXPECT_FALSE(edit->NewTemplateName()->isEnabled());
    edit->OkButton()->click();
    EXPECT_EQ(errors.last(), QStringLiteral("Please select template"));
    // Back to the new-template choice first, so that the check after SelectId() proves that the
    // selection alone moved it to editing.
    edit->NewTemplateButton()->click();
    ASSERT_TRUE(edit->EditTemplateFrame()->SelectId(101));
    EXPECT_TRUE(edit->EditTemplateButton()->isChecked());
    edit->OkButton()->click();
    EXPECT_EQ(edit->result(), QDialog::Accepted);
    EXPECT_EQ(edit->GetSelectedTemplate(), QDir(TemplateFolder(101)).filePath(QStringLiteral("template.dtp")));
}

TEST_F(Wizard, NewTemplateDialogAndOpenTemplateForm)
{
    WriteTemplate(QStringLiteral("101"), 101, QStringLiteral("Daily"), QStringLiteral("Every day"));
    // One row for each answer to the question about a taken name. open is whether the dialog is
    // still visible afterwards.
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        bool open;
        QDialog::DialogCode result;
        qint32 overwriteId;
    };
    const Case cases[] = {
        {"Cancel gives up", QMessageBox::Cancel, false, QDialog::Rejected, 0},
        {"No stays", QMessageBox::No, true, QDialog::Rejected, 0},
        {"Yes takes the id", QMessageBox::Yes, false, QDialog::Accepted, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNewTemplateDialog dialog;
        QStringList asked;
        dialog.ask = [&](const QString& text, QMessageBox::StandardButtons buttons) {
            asked << text;
            EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            return c.answer;
        };
        dialog.show();
        // This differs from the stored "Daily" in case alone and still counts as taken, while
        // GetName() gives it back as typed.
        dialog.NameEdit()->setText(QStringLiteral("DAILY"));
        dialog.accept();
        EXPECT_EQ(asked.size(), 1);
        EXPECT_EQ(dialog.isVisible(), c.open);
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(dialog.OverwriteId, c.overwriteId);
        EXPECT_EQ(dialog.GetName(), QStringLiteral("DAILY"));
    }
    TNewTemplateDialog fresh;
    fresh.ask = [](const QString&, QMessageBox::StandardButtons) {
        ADD_FAILURE() << "a free name asks nothing";
        // Cancel makes the result check below fail as well, should the question be asked.
        return QMessageBox::Cancel;
    };
    fresh.show();
    fresh.accept();
    EXPECT_EQ(fresh.result(), QDialog::Accepted) << "an empty name is accepted";

    TPgvOpenTemplateForm form;
    QStringList errors;
    form.showError = [&](const QString& text) { errors << text; };
    form.show();
    // With nothing selected, accept() reports an error and leaves the form open, so the same form
    // can be accepted after the selection.
    form.accept();
    EXPECT_EQ(errors, QStringList({QStringLiteral("Please select report")}));
    EXPECT_TRUE(form.isVisible());
    ASSERT_TRUE(form.TemplateFrame()->SelectId(101));
    EXPECT_EQ(form.InfoLabel()->text(), QStringLiteral("Every day"));
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.GetSelectedTemplate(), QDir(TemplateFolder(101)).filePath(QStringLiteral("template.dtp")));
}
