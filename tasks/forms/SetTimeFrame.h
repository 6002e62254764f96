#pragma once
// The Set server date and time page: this computer's clock at run time,
// or a chosen date and time.
#include "tasks/forms/TaskOptionsForm.h"

class QDateEdit;
class QRadioButton;
class QTimeEdit;
class TTaskSetTime;

class TfrmSetTime : public TTaskOptionsForm {
    Q_OBJECT
public:
    explicit TfrmSetTime(QWidget* parent = nullptr);

    bool IsValid() const override { return true; }
    // 0: this computer's time; else days since 1899-12-30.
    double Value() const;
    void SetValue(double value);
    void LoadFrom(const TTaskSetTime& task);
    void SaveTo(TTaskSetTime& task) const;

    QRadioButton* CurrentTimeButton() const { return current_; }
    QRadioButton* SelectedTimeButton() const { return selected_; }
    QDateEdit* DateEdit() const { return date_; }
    QTimeEdit* TimeEdit() const { return time_; }

private:
    void ShowPickers();

    QRadioButton* current_;
    QRadioButton* selected_;
    QDateEdit* date_;
    QTimeEdit* time_;
};
