#pragma once
// "Scheduled task properties": the first trigger, the idle wait and the
// run account of one job.
#include "foundation/scheduler/TaskTrigger.h"

#include <QDialog>

class IKLShell;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QToolButton;
class QWidget;
class TWinScheduler;

class TdlgTaskTimeDialog : public QDialog {
    Q_OBJECT
public:
    // shell: handed to the account dialog's user picker (may be null).
    explicit TdlgTaskTimeDialog(IKLShell* shell, QWidget* parent = nullptr);

    QString TaskId;
    TWinScheduler* Scheduler = nullptr;

    // Loads the job, shows the dialog modally and on OK stores the idle
    // wait and the trigger; true on OK.
    bool Execute(int jobIndex);
    // Execute without showing: loads the job into the controls (tests and
    // pictures drive the controls, then call Accept()).
    void Load(int jobIndex);
    // OK: validates, shows the failed checks' messages in one box and
    // stays open, or stores and closes. True when it stored.
    bool Accept();
    // The messages of the failed checks, in order (empty: passes).
    QStringList Validate();
    // The record the controls stand for, from the loaded one.
    scheduler::TTaskTrigger StoreTrigger() const;
    const scheduler::TTaskTrigger& Trigger() const { return trigger_; }
    // The account dialog's work after its OK: the job's account and the
    // check that the scheduler took it.
    void ApplyRunAccount(const QString& account);
    // The list index of a trigger type, and back.
    static int TypeToIndex(int type);
    static int IndexToType(int index);

    QComboBox* TypeBox() const { return type_; }
    QTimeEdit* TimeEdit() const { return time_; }
    QDateEdit* DateEdit() const { return date_; }
    QCheckBox* RepeatBox() const { return repeat_; }
    QSpinBox* IntervalEdit() const { return minInterval_; }
    QSpinBox* DurationEdit() const { return minDuration_; }
    QWidget* RepeatPanel() const { return repeatPanel_; }
    QStackedWidget* Pages() const { return pages_; }
    QSpinBox* DaysEdit() const { return days_; }
    QSpinBox* WeeksEdit() const { return weeks_; }
    QCheckBox* WeekDayBox(int day) const { return weekDays_[day]; } // 0 Monday .. 6 Sunday
    QSpinBox* MonthDayEdit() const { return monthDay_; }
    QCheckBox* MonthBox(int month) const { return months_[month]; } // 0 January .. 11 December
    QSpinBox* IdleEdit() const { return idle_; }
    QLineEdit* RunAsEdit() const { return runAs_; }

    // The last error box's text (tests).
    QString LastError() const { return lastError_; }
    // Error boxes are shown unless this is false (tests).
    bool ShowMessages = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowTypePage(int index);
    void LoadTypeFields();
    void RepeatToggled(bool on);
    void EditAccount();
    void ShowError(const QString& text);

    IKLShell* shell_;
    int jobIndex_ = -1;
    scheduler::TTaskTrigger trigger_;
    QString lastError_;
    QComboBox* type_;
    QTimeEdit* time_;
    QDateEdit* date_;
    QCheckBox* repeat_;
    QWidget* repeatPanel_;
    QSpinBox* minInterval_;
    QSpinBox* minDuration_;
    QStackedWidget* pages_;
    QSpinBox* days_;
    QSpinBox* weeks_;
    QCheckBox* weekDays_[7];
    QSpinBox* monthDay_;
    QCheckBox* months_[12];
    QSpinBox* idle_;
    QLineEdit* runAs_;
    QToolButton* runAsButton_;
};
