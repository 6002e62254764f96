#pragma once
// "Change date and time": edits a server's date and time. The seven values
// are the server's date record (the year counts from 1900); the caller
// learns whether the time of day was changed, so that a date-only change
// keeps the server's clock.
#include <QDateTime>
#include <QDialog>

#include <cstdint>
#include <functional>

class QCheckBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;

struct TServerDateTime {
    std::uint8_t Year = 0; // since 1900
    std::uint8_t Month = 1;
    std::uint8_t Day = 1;
    std::uint8_t Hour = 0;
    std::uint8_t Minute = 0;
    std::uint8_t Second = 0;
};

class TDateTimeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDateTimeDlg(QWidget* parent = nullptr);

    // Shows the dialog modally with value; true on OK, and then value holds
    // the new date and time and timeChanged whether the time was changed.
    static bool EditServerTime(QWidget* parent, TServerDateTime& value, bool& timeChanged);

    // Puts value into the edits and clears the time-changed flag.
    void Fill(const TServerDateTime& value);
    // What OK gives: the edits (the local time of now when "Set to
    // current" is checked).
    TServerDateTime Result() const;
    bool TimeChanged() const { return timeChanged_; }

    // The clock "Set to current" reads (tests set their own).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    QDateEdit* DateEdit() const { return date_; }
    QTimeEdit* TimeEdit() const { return time_; }
    QCheckBox* SetCurrentBox() const { return setCurrent_; }
    QPushButton* OkButton() const { return ok_; }

    void accept() override;

private:
    void SetCurrentToggled(bool on);

    QDateEdit* date_ = nullptr;
    QTimeEdit* time_ = nullptr;
    QCheckBox* setCurrent_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool timeChanged_ = false;
    bool filling_ = false;
};
