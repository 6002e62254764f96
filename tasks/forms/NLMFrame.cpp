/*
 * Edits the settings of a module copy task: LoadFrom puts a task's fields into the controls and
 * SaveTo writes them back. In between, typing and the two browse buttons change the source and
 * destination texts, and those changes lead to CheckValid. The texts themselves are the state,
 * with no copy kept beside them.
 */
#include "tasks/forms/NLMFrame.h"

#include "shell/files/views/NWPathComboBox.h"
#include "tasks/TaskNLM.h"
#include "tasks/forms/ServerDirChooser.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// The destination starts as SYS:SYSTEM, so on a new page the source alone is missing for IsValid
// to hold.
TfrmNLM::TfrmNLM(QWidget* parent)
    : TTaskOptionsForm(tr("Enter path for NLM module to be copied and loaded. When ready click next."), parent),
      source_(new TNWPathComboBox(this)), destination_(new QLineEdit(QStringLiteral("SYS:SYSTEM"), this)),
      sourceButton_(new QToolButton(this)), destinationButton_(new QToolButton(this)),
      reload_(new QCheckBox(tr("Reload module if loaded"), this)),
      load_(new QCheckBox(tr("Load module after copy"), this)),
      autoexec_(new QCheckBox(tr("Add load statement to autoexec.ncf"), this))
{
    source_->setEditable(true);
    source_->setToolTip(tr("Location of source module.") + u'\n' + tr("You may use wildcards."));
    sourceButton_->setText(QStringLiteral("..."));
    destinationButton_->setText(QStringLiteral("..."));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Path to NLM module:"), this), 0, 0, 1, 2);
    grid->addWidget(source_, 1, 0);
    grid->addWidget(sourceButton_, 1, 1);
    grid->addWidget(new QLabel(tr("Common destination directory:"), this), 2, 0, 1, 2);
    grid->addWidget(destination_, 3, 0);
    grid->addWidget(destinationButton_, 3, 1);
    grid->addWidget(reload_, 4, 0, 1, 2);
    grid->addWidget(load_, 5, 0, 1, 2);
    grid->addWidget(autoexec_, 6, 0, 1, 2);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(0, 1);

    // The edit text is watched, not the list index, because a path may be typed without being in
    // the list.
    connect(source_, &QComboBox::editTextChanged, this, &TfrmNLM::CheckValid);
    connect(destination_, &QLineEdit::textChanged, this, &TfrmNLM::CheckValid);
    connect(sourceButton_, &QToolButton::clicked, this, &TfrmNLM::BrowseSource);
    connect(destinationButton_, &QToolButton::clicked, this, &TfrmNLM::BrowseDestination);
}

// Tests just that both texts are filled. Neither path is looked up, so a wildcard source such as
// C:\NLM\*.NLM passes.
bool TfrmNLM::IsValid() const
{
    return !source_->currentText().isEmpty() && !destination_->text().isEmpty();
}

void TfrmNLM::BrowseSource()
{
    QFileDialog dialog(this);
    dialog.setNameFilter(tr("Novell loadable modules (*.nlm)"));
    // Completes a name typed without an extension: CLIB becomes CLIB.NLM.
    dialog.setDefaultSuffix(QStringLiteral("NLM"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QString current = source_->currentText();
    if (!current.isEmpty())
        dialog.selectFile(current);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        TakeSourceFile(dialog.selectedFiles().first());
    CheckValid();
}

// IsValid and SaveTo read the edit text, so the path has to end up there as well as at the top of
// the list.
void TfrmNLM::TakeSourceFile(const QString& path)
{
    source_->insertItem(0, path);
    source_->setCurrentIndex(0);
    source_->setEditText(path);
    CheckValid();
}

void TfrmNLM::BrowseDestination()
{
    QString chosen;
    // The text is replaced when the chooser returns true; otherwise the old folder stays.
    if (ChooseServerDir(destination_->text(), false, chosen, this))
        destination_->setText(chosen);
    CheckValid();
}

void TfrmNLM::LoadFrom(const TTaskNLM& task)
{
    source_->setEditText(task.SourcePath);
    destination_->setText(task.DestinationFolder);
    reload_->setChecked(task.ReloadWhenLoaded);
    load_->setChecked(task.LoadWhenNotLoaded);
    autoexec_->setChecked(task.AddToAutoexec);
    // Setting a text equal to the present one emits no change signal, for example SYS:SYSTEM on a
    // new page, so the check is called directly.
    CheckValid();
}

// Copies the texts as typed, wildcards included, and does not test IsValid itself.
void TfrmNLM::SaveTo(TTaskNLM& task) const
{
    task.SourcePath = source_->currentText();
    task.DestinationFolder = destination_->text();
    task.ReloadWhenLoaded = reload_->isChecked();
    task.LoadWhenNotLoaded = load_->isChecked();
    task.AddToAutoexec = autoexec_->isChecked();
}
