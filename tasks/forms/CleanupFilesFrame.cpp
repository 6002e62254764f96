/*
 * Edits the options of a task that deletes files: paths, masks, owner, a date test and three
 * switches. LoadFrom copies a task into the controls and SaveTo writes them back, both using combo
 * box positions as the stored numbers. The date test has two forms that share one field of the
 * task: a packed date for the first four relations, an age for the last two. ShowDateControls
 * shows only the inputs that the chosen form needs.
 */
#include "tasks/forms/CleanupFilesFrame.h"

#include "platform/nwwire/DosDateTime.h"
#include "tasks/TaskFileKinds.h"
#include "tasks/TaskStream.h"
#include "tasks/forms/TaskPathsArea.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

// The date goes into the upper 16 bits and the time into the lower. In the DOS layout 15 March
// 2024, 10:30:00 is date 0x586F and time 0x53C0, packed as 0x586F53C0. Seconds are kept in steps
// of two, so an odd second does not survive the round trip.
std::int32_t PackDosDateTime(const QDateTime& dateTime)
{
    const auto stamp = nwwire::dosdate::fromDateTime(dateTime);
    return std::int32_t((std::uint32_t(stamp.date) << 16) | stamp.time);
}

QDateTime UnpackDosDateTime(std::int32_t value)
{
    // Split as unsigned: DOS dates from 2044 on set the top bit, which makes the stored number
    // negative.
    const std::uint32_t v = std::uint32_t(value);
    return nwwire::dosdate::toDateTime(std::uint16_t(v >> 16), std::uint16_t(v & 0xFFFF));
}

namespace {

// The date-kind combo's entries in task order; the empty one is no test.
const char* const DateKinds[] = {"modification", "creation", "archived", "accessed", ""};

} // namespace

TfrmCleanupFiles::TfrmCleanupFiles(QWidget* parent)
    : TTaskOptionsForm(tr("Enter file mask for files to delete. Choose user to delete only his files. Enter file age "
                          "parameters. Choose other clean options when ready click next."),
                       parent),
      paths_(new TTaskPathsArea(tr("Enter paths:"), tr("Select User"), this)), dateKind_(new QComboBox(this)),
      relation_(new QComboBox(this)), first_(new QDateTimeEdit(this)), second_(new QDateTimeEdit(this)),
      period_(new QComboBox(this)), count_(new QSpinBox(this)),
      readOnly_(new QCheckBox(tr("Delete \"read only\" files"), this)),
      purge_(new QCheckBox(tr("Immediate purge of deleted files"), this)),
      filesOnly_(new QCheckBox(tr("Delete files only"), this))
{
    for (const char* kind : DateKinds)
        dateKind_->addItem(tr(kind));
    // Position 4 is the empty entry, so a new form starts without a date test.
    dateKind_->setCurrentIndex(4);
    // The positions 0 to 5 are saved as the task's DateRelation, so reordering these entries would
    // change the meaning of stored tasks.
    relation_->addItems({tr("equal"), tr("before"), tr("after"), tr("between"), tr("older"), tr("newer")});
    relation_->setCurrentIndex(0);
    period_->addItems({tr("Days"), tr("Weeks"), tr("Months")});
    count_->setRange(1, 65535);
    count_->setValue(1);
    const QDateTime now = QDateTime::currentDateTime();
    first_->setDateTime(now);
    second_->setDateTime(now);

    auto* dates = new QGridLayout;
    dates->addWidget(new QLabel(tr("File date:"), this), 0, 0);
    dates->addWidget(dateKind_, 0, 1);
    dates->addWidget(relation_, 0, 2);
    dates->addWidget(first_, 1, 1);
    dates->addWidget(second_, 1, 2);
    dates->addWidget(count_, 2, 1);
    dates->addWidget(period_, 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(paths_);
    layout->addLayout(dates);
    layout->addWidget(readOnly_);
    layout->addWidget(purge_);
    layout->addWidget(filesOnly_);
    layout->addStretch(1);

    paths_->OnChange = [this] { CheckValid(); };
    connect(dateKind_, &QComboBox::currentIndexChanged, this, &TfrmCleanupFiles::ShowDateControls);
    connect(relation_, &QComboBox::currentIndexChanged, this, &TfrmCleanupFiles::ShowDateControls);
    ShowDateControls();
}

// Relations 0 to 3 compare with a date and only 3, "between", needs the second one. Relations 4
// and 5 take a count and a period instead. Without a date kind all of these are hidden.
void TfrmCleanupFiles::ShowDateControls()
{
    const bool dated = dateKind_->currentIndex() >= 0 && dateKind_->currentIndex() < 4;
    if (relation_->currentIndex() < 0)
        relation_->setCurrentIndex(0);
    if (period_->currentIndex() < 0)
        period_->setCurrentIndex(0);
    const int r = relation_->currentIndex();
    relation_->setVisible(dated);
    first_->setVisible(dated && r <= 3);
    second_->setVisible(dated && r == 3);
    period_->setVisible(dated && r >= 4);
    count_->setVisible(dated && r >= 4);
}

void TfrmCleanupFiles::SetShell(IKLShell* shell)
{
    TTaskOptionsForm::SetShell(shell);
    paths_->SetShell(shell);
}

bool TfrmCleanupFiles::IsValid() const
{
    // The date controls need no check of their own, since each of them holds a usable value.
    return paths_->IsComplete();
}

void TfrmCleanupFiles::LoadFrom(const TTaskCleanFiles& task)
{
    paths_->SetMasks(task.Masks);
    paths_->SetPathLines(SplitTaskLines(task.Paths));
    paths_->OwnerBox()->setEditText(task.Owner);
    // A kind outside 0 to 3 selects the empty entry, and SaveTo turns that back into -1.
    dateKind_->setCurrentIndex(task.DateKind >= 0 && task.DateKind < 4 ? task.DateKind : 4);
    relation_->setCurrentIndex(task.DateRelation <= 5 ? task.DateRelation : 0);
    // The relation decides how FirstDate is read, so it must be tested before the number is
    // converted. For 4 and above it is an age, split into a count and a position in the period
    // box.
    if (task.DateRelation >= 4) {
        const auto [value, index] = AgeToPeriod(task.FirstDate);
        period_->setCurrentIndex(index);
        count_->setValue(value);
    } else if (task.DateKind >= 0) {
        first_->setDateTime(UnpackDosDateTime(task.FirstDate));
        if (task.DateRelation == 3)
            second_->setDateTime(UnpackDosDateTime(task.SecondDate));
    }
    readOnly_->setChecked(task.Options & TTaskCleanFiles::DeleteReadOnly);
    purge_->setChecked(task.Options & TTaskCleanFiles::PurgeAtOnce);
    filesOnly_->setChecked(task.Options & TTaskCleanFiles::FilesOnly);
    // Selecting an entry that is already current emits no signal, so the visibility is brought up
    // to date here.
    ShowDateControls();
    CheckValid();
}

void TfrmCleanupFiles::SaveTo(TTaskCleanFiles& task) const
{
    task.Masks = paths_->Masks();
    task.Paths = JoinTaskLines(paths_->PathLines());
    task.Owner = paths_->OwnerBox()->currentText();
    const int kind = dateKind_->currentIndex();
    task.DateKind = kind >= 0 && kind < 4 ? kind : -1;
    task.DateRelation = std::uint8_t(std::max(0, relation_->currentIndex()));
    // Both start at zero, so a date from an earlier setting does not remain when the test is off
    // or needs only one value.
    task.FirstDate = 0;
    task.SecondDate = 0;
    if (task.DateKind >= 0) {
        if (task.DateRelation >= 4) {
            // "older" with 3 and "Weeks" is relation 4 and calls PeriodToAge(3, 1); SecondDate
            // stays 0.
            task.FirstDate = PeriodToAge(count_->value(), period_->currentIndex());
        } else {
            task.FirstDate = PackDosDateTime(first_->dateTime());
            if (task.DateRelation == 3)
                task.SecondDate = PackDosDateTime(second_->dateTime());
        }
    }
    // Built from the three boxes alone, so other bits the task held before are not carried over.
    task.Options = std::uint8_t((readOnly_->isChecked() ? TTaskCleanFiles::DeleteReadOnly : 0) |
                                (purge_->isChecked() ? TTaskCleanFiles::PurgeAtOnce : 0) |
                                (filesOnly_->isChecked() ? TTaskCleanFiles::FilesOnly : 0));
}
