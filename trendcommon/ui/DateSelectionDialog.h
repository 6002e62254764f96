#pragma once
// The period picker of both trend programs ("Select Date"): one page per
// kind of period (the last N hours, a day, a week, a month, a quarter, a
// year, a custom range). Shown modally (Execute, SelectDateRange) or
// embedded in a drop-down, where OK and Cancel hide it and emit Closed.
#include "trendcommon/DateRange.h"

#include <QDateTime>
#include <QDialog>
#include <QSpinBox>

class QCalendarWidget;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

// A spin edit that takes any text while typing; when editing ends, text
// that is no whole number becomes the minimum and numbers are clamped.
class TClampedSpinBox : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    int valueFromText(const QString& text) const override;
};

class TDateSelectionDialog : public QDialog {
    Q_OBJECT
public:
    // Embedded: a borderless child that reports OK and Cancel through
    // Closed instead of ending a modal loop.
    explicit TDateSelectionDialog(QWidget* parent = nullptr, bool embedded = false);
    ~TDateSelectionDialog() override;

    TDateKind Kind() const { return kind_; }
    void SetKind(TDateKind kind);
    QDateTime StartDate() const { return start_; }
    void SetStartDate(const QDateTime& start);
    QDateTime EndDate() const { return end_; }
    void SetEndDate(const QDateTime& end);
    int Hours() const { return hours_; }
    void SetHours(int hours);
    bool IsEmbedded() const { return !modal_; }

    // Shows the dialog modally; true when OK closed it. With NoDialog it
    // performs OK at once, so start and end become the kind's period of
    // the current values.
    bool Execute(bool noDialog = false);
    // A dialog for Control's window (the active window without one) with
    // the kind, start, end and 24 hours; start and end are set when it
    // returns true.
    static bool SelectDateRange(TDateKind kind, QDateTime& start, QDateTime& end, QWidget* control = nullptr,
                                bool noDialog = false);

    // OK: takes the period of the page; false (the dialog stays, a message
    // says why) when the week, month or quarter list has no selection.
    bool Accept();

    void done(int result) override;

Q_SIGNALS:
    // Embedded only: after OK (result Accepted) or Cancel.
    void Closed(TDateSelectionDialog* dialog);

private:
    QWidget* BuildHoursPage();
    QWidget* BuildDayPage();
    QWidget* BuildWeekPage();
    QWidget* BuildMonthPage();
    QWidget* BuildQuarterPage();
    QWidget* BuildYearPage();
    QWidget* BuildCustomPage();
    TClampedSpinBox* NewYearEdit(const QString& name);
    QListWidget* NewList(const QString& name);
    // Shows the kind's page filled from start, end and hours, and sizes
    // the dialog to it.
    void LayOut();
    void FillWeekList();
    void ShowError(const QString& text);

    TDateKind kind_ = dkLastHours;
    QDateTime start_;
    QDateTime end_;
    int hours_ = 24;
    bool modal_ = true;
    bool laying_ = false;

    QStackedWidget* pages_ = nullptr;
    QSpinBox* edtHours_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    TClampedSpinBox* edtWeekYear_ = nullptr;
    QComboBox* cbxWeekMonth_ = nullptr;
    QListWidget* lbxWeek_ = nullptr;
    TClampedSpinBox* edtMonthYear_ = nullptr;
    QListWidget* lbxMonth_ = nullptr;
    TClampedSpinBox* edtQuarterYear_ = nullptr;
    QListWidget* lbxQuarter_ = nullptr;
    TClampedSpinBox* edtYear_ = nullptr;
    QDateEdit* edtStartDate_ = nullptr;
    QDateEdit* edtEndDate_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};
