/*
 * Edits the settings of a purge task, moving them between the task and the controls with LoadFrom
 * and SaveTo. The date mode ties the page together: its list index is the stored DateMode, it
 * decides which date controls are visible, and it decides whether AgeOrDate holds an age, a packed
 * DOS date or -1.
 */
#include "tasks/forms/PurgeFilesFrame.h"

#include "tasks/TaskFileKinds.h"
#include "tasks/TaskStream.h"
#include "tasks/forms/CleanupFilesFrame.h"
#include "tasks/forms/TaskPathsArea.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmPurgeFiles::TfrmPurgeFiles(QWidget* parent)
    : TTaskOptionsForm(tr("Enter file mask for files to purge. Choose user to purge only his files. Enter file age "
                          "parameters. When ready click next."),
                       parent),
      paths_(new TTaskPathsArea(tr("Multiple Paths:"), tr("Select user"), this)), mode_(new QComboBox(this)),
      period_(new QComboBox(this)), count_(new QSpinBox(this)), date_(new QDateEdit(this))
{
    // The order is part of the stored data: index 0 is no date test, 1 an age, 2 a date.
    // Reordering the entries would change the meaning of saved tasks.
    mode_->addItems({QString(), tr("older than "), tr("deleted before")});
    period_->addItems({tr("Days"), tr("Weeks"), tr("Months")});
    period_->setCurrentIndex(0);
    count_->setRange(1, 65535);
    // A packed DOS date counts its years from 1980 and cannot hold an earlier one.
    date_->setMinimumDate(QDate(1980, 1, 1));
    date_->setDate(QDate::currentDate());
    auto* dates = new QGridLayout;
    dates->addWidget(new QLabel(tr("File Date:"), this), 0, 0);
    dates->addWidget(mode_, 0, 1);
    dates->addWidget(count_, 1, 1);
    dates->addWidget(period_, 1, 2);
    dates->addWidget(date_, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(paths_);
    layout->addLayout(dates);
    layout->addStretch(1);
    paths_->OnChange = [this] { CheckValid(); };
    connect(mode_, &QComboBox::currentIndexChanged, this, &TfrmPurgeFiles::ShowDateControls);
    // The first index was set before the signal was connected, so the initial visibility needs
    // this call.
    ShowDateControls();
}

void TfrmPurgeFiles::ShowDateControls()
{
    const int m = mode_->currentIndex();
    period_->setVisible(m == 1);
    count_->setVisible(m == 1);
    date_->setVisible(m == 2);
}

void TfrmPurgeFiles::SetShell(IKLShell* shell)
{
    TTaskOptionsForm::SetShell(shell);
    paths_->SetShell(shell);
}

// The date controls have no say here; the spin box range already keeps the count at 1 or more.
bool TfrmPurgeFiles::IsValid() const
{
    return paths_->IsComplete();
}

void TfrmPurgeFiles::LoadFrom(const TTaskPurgeFiles& task)
{
    paths_->SetMasks(task.Masks);
    paths_->SetPathLines(SplitTaskLines(task.Paths));
    paths_->OwnerBox()->setEditText(task.Owner);
    // An unknown mode, say 7, is shown as 0, and a later SaveTo then writes mode 0 with -1.
    mode_->setCurrentIndex(task.DateMode <= 2 ? task.DateMode : 0);
    if (task.DateMode == 1) {
        const auto [value, index] = AgeToPeriod(task.AgeOrDate);
        period_->setCurrentIndex(index);
        count_->setValue(value);
    } else if (task.DateMode == 2) {
        date_->setDate(UnpackDosDateTime(task.AgeOrDate).date());
    }
    ShowDateControls();
    CheckValid();
}

void TfrmPurgeFiles::SaveTo(TTaskPurgeFiles& task) const
{
    task.Masks = paths_->Masks();
    task.Paths = JoinTaskLines(paths_->PathLines());
    task.Owner = paths_->OwnerBox()->currentText();
    // With no current entry the index is -1, which would become 255 in a byte; it is stored as 0
    // instead.
    task.DateMode = std::uint8_t(std::max(0, mode_->currentIndex()));
    // Three weeks goes to PeriodToAge as count 3 and index 1. A date is packed at midnight, the
    // start of the chosen day.
    if (task.DateMode == 1)
        task.AgeOrDate = PeriodToAge(count_->value(), period_->currentIndex());
    else if (task.DateMode == 2)
        task.AgeOrDate = PackDosDateTime(QDateTime(date_->date(), QTime(0, 0)));
    else
        task.AgeOrDate = -1;
}
