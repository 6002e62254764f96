/*
 * Lets the user pick between the clock of this computer and a fixed date and time, and turns the
 * answer into one double for the task. Zero stands for the computer's clock, another value is a
 * Delphi date. LoadFrom and SaveTo pass the task's DateTime through SetValue and Value, and
 * ShowPickers hides the two pickers unless a fixed time is selected.
 */
#include "tasks/forms/SetTimeFrame.h"

#include "platform/DelphiDateTime.h"
#include "tasks/TaskSetTime.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

TfrmSetTime::TfrmSetTime(QWidget* parent)
    : TTaskOptionsForm(
          tr("You can enter time to set on servers or command can set time from this computer. When ready click next."),
          parent)
{
    auto* group = new QGroupBox(tr(" Set time to "), this);
    current_ = new QRadioButton(tr("This computer current time"), group);
    selected_ = new QRadioButton(tr("Selected date and time"), group);
    date_ = new QDateEdit(group);
    time_ = new QTimeEdit(group);
    date_->setCalendarPopup(true);
    current_->setChecked(true);
    auto* pickers = new QHBoxLayout;
    pickers->addWidget(date_);
    pickers->addWidget(time_);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(current_);
    inner->addWidget(selected_);
    inner->addLayout(pickers);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);
    const QDateTime now = QDateTime::currentDateTime();
    date_->setDate(now.date());
    time_->setTime(now.time());
    // The two buttons exclude each other, so the toggling of one reports both directions.
    connect(current_, &QRadioButton::toggled, this, &TfrmSetTime::ShowPickers);
    // Choosing a date of one's own starts from now.
    connect(selected_, &QRadioButton::clicked, this, [this] {
        // Bound to clicked, which setChecked does not emit: a value loaded by SetValue is thus not
        // overwritten with the present time.
        const QDateTime now = QDateTime::currentDateTime();
        date_->setDate(now.date());
        time_->setTime(now.time());
    });
    // current_ was checked before its signal was connected, so the first hiding needs a call.
    ShowPickers();
}

void TfrmSetTime::ShowPickers()
{
    date_->setVisible(selected_->isChecked());
    time_->setVisible(selected_->isChecked());
}

double TfrmSetTime::Value() const
{
    if (current_->isChecked())
        return 0;
    return platform::toDelphiDateTime(QDateTime(date_->date(), time_->time()));
}

void TfrmSetTime::SetValue(double value)
{
    // For 0 the hidden pickers get the present time. A value of 1.5 selects the fixed time and
    // shows 31 December 1899, 12:00.
    const QDateTime shown = value == 0 ? QDateTime::currentDateTime() : platform::fromDelphiDateTime(value);
    (value == 0 ? current_ : selected_)->setChecked(true);
    date_->setDate(shown.date());
    time_->setTime(shown.time());
    // toggled stays silent when the checked button does not change, hence the direct call.
    ShowPickers();
}

void TfrmSetTime::LoadFrom(const TTaskSetTime& task)
{
    SetValue(task.DateTime);
}

void TfrmSetTime::SaveTo(TTaskSetTime& task) const
{
    task.DateTime = Value();
}
