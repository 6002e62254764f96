#pragma once
// Edits one scheduled event and its recurrence: description and command,
// daily, weekly, monthly or one-time schedule, start, optional end date,
// and the repetition during the day (every so many minutes or hours until
// a time of day or for a duration, which may run past midnight).
// "Schedule" is enabled only while the event is valid.
#include "netware/schedformat/ZelmData.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

class TEventDlg : public QDialog {
    Q_OBJECT
public:
    explicit TEventDlg(QWidget* parent = nullptr);

    // Loads the event, shows the dialog; on "Schedule" stores it back into
    // event and returns true.
    bool Execute(zelm::TSchEventObj& event, const QString& caption);
    // The two halves of Execute, for tests.
    void LoadEvent(const zelm::TSchEventObj& event, const QString& caption);
    void SaveEvent(zelm::TSchEventObj& event) const;
    bool IsValid() const;
    // Why the event cannot be scheduled yet ("" when it can).
    QString Problem() const;

    QLineEdit* Description() const { return edDesc_; }
    QComboBox* Command() const { return edCommand_; }
    QComboBox* TaskType() const { return taskType_; }
    QTimeEdit* StartTime() const { return startTime_; }
    QDateEdit* StartDate() const { return startDate_; }
    QCheckBox* EndDateCheck() const { return cbEndDate_; }
    QDateEdit* EndDate() const { return endDate_; }
    QCheckBox* RepeatCheck() const { return cbRepeat_; }
    QSpinBox* RepeatEvery() const { return rtEvery_; }
    QComboBox* RepeatUnit() const { return rtUnit_; }
    QRadioButton* UntilTime() const { return rbTime_; }
    QRadioButton* UntilDuration() const { return rbDuration_; }
    QTimeEdit* UntilTimeEdit() const { return rtUntil_; }
    QSpinBox* Hours() const { return rtHours_; }
    QSpinBox* Minutes() const { return rtMins_; }
    QSpinBox* EveryDays() const { return everyDays_; }
    QSpinBox* EveryWeeks() const { return everyWeek_; }
    QListWidget* WeekDays() const { return weekDays_; }
    QSpinBox* MonthDay() const { return monthDay_; }
    QListWidget* Months() const { return months_; }
    QPushButton* ScheduleButton() const { return btnSchedule_; }

    // Checks exactly the given rows of a check list.
    static void CheckRows(QListWidget* list, std::uint32_t bits);
    static std::uint32_t CheckedRows(const QListWidget* list);

private:
    void Changed();
    void DurationChanged();
    void UpdateRepeatControls();
    int DurationMinutes() const;

    QLineEdit* edDesc_;
    QComboBox* edCommand_;
    QComboBox* taskType_;
    QStackedWidget* pages_;
    QTimeEdit* startTime_;
    QDateEdit* startDate_;
    QCheckBox* cbEndDate_;
    QDateEdit* endDate_;
    QCheckBox* cbRepeat_;
    QSpinBox* rtEvery_;
    QComboBox* rtUnit_;
    QRadioButton* rbTime_;
    QRadioButton* rbDuration_;
    QTimeEdit* rtUntil_;
    QSpinBox* rtHours_;
    QSpinBox* rtMins_;
    QSpinBox* everyDays_;
    QSpinBox* everyWeek_;
    QListWidget* weekDays_;
    QSpinBox* monthDay_;
    QListWidget* months_;
    QPushButton* btnSchedule_;
    bool updating_ = false;
};
