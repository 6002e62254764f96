/*
 * Asks for one text, a new name or a destination, and turns it into a move job. Execute sets the
 * proposal, runs the modal loop and lets Finish interpret the text: it is first made a full path
 * relative to the source folder, then split into a folder and a name pattern. The folder test and
 * the error box are replaceable functions, so Prepare and Finish can run without the modal loop.
 */
#include "console/files/ops/RenameDlg.h"

#include "console/files/ops/FileCopyDlg.h"
#include "shell/files/views/SelectServerDirDlg.h"
#include "netware/filescore/CopyDestination.h"
#include "ui/TovikComboBox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TRenameDlg::TRenameDlg(QWidget* parent)
    : QDialog(parent), edPath_(new TTovikComboBox(this)), folderExists_(CopyDestinationIsFolder)
{
    setObjectName(QStringLiteral("RenameDlg"));
    setWindowTitle(QStringLiteral("Rename or move"));
    edPath_->setObjectName(QStringLiteral("EdPath"));
    edPath_->setEditable(true);
    edPath_->SetHistoryLen(10);
    // Keeps Qt from inserting the typed text itself when Enter is pressed; entries come in through
    // AddToHistory.
    edPath_->setInsertPolicy(QComboBox::NoInsert);
    edPath_->setMinimumWidth(340);
    errorBox_ = [this](const QString& text) { QMessageBox::critical(this, QStringLiteral("Error"), text); };
    auto* label = new QLabel(QStringLiteral("Rename:"), this);
    label->setBuddy(edPath_);
    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("BtnBrowse"));
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Select destination path"));
    connect(browse, &QToolButton::clicked, this, &TRenameDlg::Browse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(edPath_, 1);
    row->addWidget(browse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

void TRenameDlg::Prepare(const TCopyJob& job)
{
    // A single file proposes its own name for editing. For several files the box starts empty,
    // since no one name stands for them all.
    edPath_->setEditText(job.FileList.size() == 1 ? job.FileList.first() : QString());
    edPath_->setFocus();
}

bool TRenameDlg::Finish(TCopyJob& job)
{
    // Comes before the checks, so a destination that is refused below is still in the history for
    // another try.
    edPath_->AddToHistory();
    job.NamePattern.clear();
    // Relative to the files' folder; the folder's server stays.
    job.Dest = NormalizeCopyDestination(edPath_->currentText(), job.Source, SplitJobPath(job.Source).server);
    job.SetAttributes = -1;
    job.OverwriteExisting = TAnswerState::Ask;
    job.OverwriteReadOnly = TAnswerState::Ask;
    // Set for a plain rename too; the caller decides from Dest and NamePattern whether to rename
    // in place.
    job.Move = true;
    job.CopyTrustees = false;
    const TFileDestination resolved = ResolveFileDestination(job.Dest, int(job.FileList.size()), false, folderExists_);
    if (!resolved.error.isEmpty()) {
        // The job is already changed at this point: Dest holds the full path but NamePattern is
        // empty. A caller must not run it after false.
        errorBox_(resolved.error);
        return false;
    }
    job.Dest = resolved.dest;
    job.NamePattern = resolved.namePattern;
    return true;
}

bool TRenameDlg::Execute(TCopyJob& job)
{
    Prepare(job);
    if (exec() != QDialog::Accepted)
        return false;
    // The dialog has closed by now, so a refused destination ends the command with false and does
    // not return to the input.
    return Finish(job);
}

void TRenameDlg::Browse()
{
    QString path;
    // The chosen folder replaces the whole text, a proposed file name included. Cancel or an empty
    // result leaves the text as it was.
    if (TSelectServerDirDlg::SelectDir(edPath_->currentText(), false, path, this) && !path.isEmpty())
        edPath_->setEditText(path);
}
