/*
 * Connects the delete engine to the user interface and shows its final counters. TDeleteProgress
 * passes progress and questions to a "Progress" window if there is one, and works without it, and
 * reports each removal to the file views and an optional sink. TDirDelStatusDlg takes the counters
 * from the options when it is built, so it belongs after the deletion has ended.
 */
#include "console/files/ops/DeleteWindows.h"

#include "console/files/ops/ConfirmDialogs.h"
#include "netware/filescore/FileNotificator.h"
#include "ui/ProgressDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TDeleteProgress::TDeleteProgress(TProgressDlg* dlg, QWidget* questionParent) : dlg_(dlg), parent_(questionParent) {}

void TDeleteProgress::CheckAbort()
{
    // Handling the window's messages here is what lets it react while the deletion keeps the GUI
    // thread busy. Without a window the check does nothing.
    if (dlg_)
        dlg_->ProcessMessages();
}

void TDeleteProgress::ShowFolder(const QString& folder)
{
    if (dlg_)
        dlg_->ProgressLabel()->setText(folder);
}

void TDeleteProgress::SetProgress(int percent)
{
    if (dlg_)
        dlg_->Bar()->setValue(percent);
}

TDeleteInteraction::Answer TDeleteProgress::Ask(const QString& message, const QString& path, bool retryMode,
                                                bool& applyToAll)
{
    // The question belongs to the progress window when there is one, so that it comes up over it;
    // otherwise the parent given to the constructor is used.
    TConfirmActionDlg box(dlg_ ? static_cast<QWidget*>(dlg_) : parent_);
    // Esc arrives here as Ignore and not as Abort, because TConfirmActionDlg overrides
    // EscapeResult.
    switch (box.Ask(message, path, applyToAll, retryMode)) {
    case TConfirmBox::Delete:
        return Answer::Delete;
    case TConfirmBox::Retry:
        return Answer::Retry;
    case TConfirmBox::Ignore:
        return Answer::Ignore;
    case TConfirmBox::Abort:
        return Answer::Abort;
    default:
        return Answer::Other;
    }
}

void TDeleteProgress::BeginChanges(const QString& folder)
{
    // The folder is handed on unchanged, without the UNC conversion of the copy window, so it must
    // already be in the form the views listen in.
    FileNotificator().BeginChanges(folder);
}

void TDeleteProgress::EndChanges(const QString& folder)
{
    FileNotificator().EndChanges(folder);
}

void TDeleteProgress::NotifyRemoved(const QString& path, bool directory)
{
    FileNotificator().NotifyChange(directory ? FileChangeKind::DirectoryRemoved : FileChangeKind::Removed, path);
    if (sink_)
        sink_(path, directory);
}

TDirDelStatusDlg::TDirDelStatusDlg(const TDeleteOptions& options, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DirDelStatusDlg"));
    setWindowTitle(QStringLiteral("Status of operation"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const QList<QPair<QString, std::uint32_t>> values = {
        {QStringLiteral("Deleted directories:"), options.DeletedDirs},
        {QStringLiteral("Deleted files:"), options.DeletedFiles},
        {QStringLiteral("Skipped files:"), options.SkippedFiles},
        {QStringLiteral("No erased directories:"), options.SkippedDirs},
    };
    for (const auto& [caption, value] : values) {
        auto* name = new QLabel(caption, this);
        auto* number = new QLabel(QString::number(value), this);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The number of rows so far is the next grid row, so the pair is appended only after both
        // labels are placed.
        grid->addWidget(name, int(rows_.size()), 0);
        grid->addWidget(number, int(rows_.size()), 1);
        rows_.append(qMakePair(name, number));
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString TDirDelStatusDlg::Text() const
{
    // The text is read back from the labels and so matches the window, with lines such as "Deleted
    // files: 12".
    QStringList lines;
    for (const auto& [name, number] : rows_)
        lines.append(name->text() + u' ' + number->text());
    return lines.join(u'\n');
}
