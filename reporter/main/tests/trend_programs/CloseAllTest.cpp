// pgview's File > Close All as a user meets it: a template with a chart,
// saved, a report generated from it, focus inside the editor, then a
// change: one question for the modified windows and every window closed.
#include "../StoreFixture.h"

#include "reporter/ReportForm.h"
#include "reporter/editor/PgvReportTemplateForm.h"
#include "reporter/dialogs/GenerateReportDialog.h"
#include "reporter/main/MainForm.h"
#include "reporter/main/PgvDataModule.h"
#include "reporter/main/ReportWizard.h"
#include "reporter/model/PgvReport.h"
#include "reporter/view/PgvReportForm.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

using namespace storetest;

namespace {

// A main window whose questions, errors, server list and dialogs are answered by hooks, so nothing
// waits for a user. The hooks capture the fixture and write into its lists, which the test reads
// afterwards.
class CloseAll : public ::testing::Test {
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
        // Declining the wizard keeps it from making a window, so the first one is the template the
        // test opens itself.
        form->runWizard = [](TPgvReportWizard&, TMainForm::TWizardMode) { return false; };
        // The hook's return value stands for the dialog's result; every server offered is checked,
        // which here is the single FS1.
        form->runGenerateDialog = [](TPgvGenerateReportDialog& dialog) {
            for (int i = 0; i < dialog.Servers()->count(); ++i)
                dialog.Servers()->item(i)->setCheckState(Qt::Checked);
            return true;
        };
        form->onWindowCreated = [this](IReportForm* window) {
            if (auto* editor = dynamic_cast<TPgvReportTemplateForm*>(window))
                editor->showError = [this](const QString& text) { errors << text; };
            if (auto* report = dynamic_cast<TPgvReportForm*>(window))
                report->showError = [this](const QString& text) { errors << text; };
        };
        form->resize(1200, 800);
        form->show();
    }
    void TearDown() override
    {
        // The window goes before the store is cleared, so it is not left showing files that are
        // gone.
        form.reset();
        ClearStore();
    }

    // Stands before the form that is built on it, so it is also destroyed after it.
    TPgvDataModule dataModule;
    std::unique_ptr<TMainForm> form;
    QStringList questions;
    QStringList errors;
    // The answer to every question: No closes a modified template without saving it.
    QMessageBox::StandardButton answer = QMessageBox::No;
};

} // namespace

TEST_F(CloseAll, ATemplateWithAChartAndItsReportCloseWithOneQuestion)
{
    const QString file = WriteTemplate(QStringLiteral("101"), 101, QStringLiteral("Daily"));
    form->OpenTemplateFile(file);
    ASSERT_EQ(form->Windows().size(), 1u);
    IReportForm* editor = form->ActiveWindow();
    ASSERT_TRUE(editor);
    {
        // The template as New Template and Add Chart leave it, saved.
        auto* made = new TPgvReportTemplate;
        made->SetName(QStringLiteral("Daily"));
        made->SetId(101);
        made->AddChart(TChartTemplate());
        editor->SetReport(made);
    }
    ASSERT_TRUE(editor->Save());
    form->GenerateFromTemplateWindow(editor);
    ASSERT_EQ(form->Windows().size(), 2u);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));

    // Back in the editor, a field of its panels has the focus; a change.
    form->ActivateWindow(editor);
    // Lets the activation settle first, so that it does not take the focus away from the field set
    // next.
    QCoreApplication::processEvents();
    if (auto* field = editor->GetForm()->findChild<QLineEdit*>())
        field->setFocus();
    // A pane may be null. The first line edit found in a pane takes the focus over from the field
    // above, and the loop ends there.
    for (QWidget* pane : {editor->GetLeftPane(), editor->GetRightPane()})
        if (auto* field = pane ? pane->findChild<QLineEdit*>() : nullptr) {
            field->setFocus();
            break;
        }
    QCoreApplication::processEvents();
    editor->GetReport()->SetModified(true);

    form->Action(QStringLiteral("acnCloseAllWindows"))->trigger();
    QCoreApplication::processEvents();
    // Comparing the whole list checks the number of questions together with the wording: two
    // windows are open, but one entry is allowed.
    EXPECT_EQ(questions, QStringList({QStringLiteral("Some report templates were modified. Do you want to save it?")}));
    EXPECT_TRUE(form->Windows().empty());
    EXPECT_EQ(form->ActiveWindow(), nullptr);
}
