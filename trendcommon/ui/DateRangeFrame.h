#pragma once
// A compact period chooser: the period as bold text and buttons for the
// last 24 hours, a day, a week, a month, a quarter, a year and a custom
// range. Every button but the first drops the date selection dialog down
// under it; OK there takes its period.
#include "trendcommon/DateRange.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QToolButton;
class TDateSelectionDialog;
class TExLabel;
class TPopupForm;

class TDateRangeFrame : public QWidget {
    Q_OBJECT
public:
    // Visible kinds: bit k shows the button of kind k. 79 shows all but the
    // quarter and the year.
    static constexpr std::uint8_t kDefaultVisibleKinds = 79;

    explicit TDateRangeFrame(QWidget* parent = nullptr);
    ~TDateRangeFrame() override;

    // The period the values mean (see FramePeriod).
    QDateTime StartTime() const;
    QDateTime EndTime() const;

    TDateKind Kind() const { return kind_; }
    void SetKind(TDateKind kind);
    QDateTime StartDate() const { return start_; }
    void SetStartDate(const QDateTime& start);
    QDateTime EndDate() const { return end_; }
    void SetEndDate(const QDateTime& end);
    int Hours() const { return hours_; }
    void SetHours(int hours);
    std::uint8_t VisibleKinds() const { return visibleKinds_; }
    void SetVisibleKinds(std::uint8_t kinds);

    // Today, this week, ... of the kind (kinds 0 and 6 unchanged).
    void SelectCurrentPeriod();
    // The one before the current period.
    void SelectPreviousPeriod();

    QString Text() const;
    QToolButton* Button(TDateKind kind) const { return buttons_[kind]; }
    // The open drop-down and its dialog, while one is open.
    TPopupForm* DropDown() const { return popup_; }
    TDateSelectionDialog* DropDownDialog() const { return dialog_; }
    // Opens the drop-down for a kind (what the buttons of kinds 1 to 6 do).
    void OpenDropDown(TDateKind kind);

    // Now as the frame sees it (tests pin it).
    void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

Q_SIGNALS:
    void Changed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void ValuesChanged();
    void DialogClosed(TDateSelectionDialog* dialog);
    QDateTime Now() const;

    QDateTime start_;
    QDateTime end_;
    int hours_ = 24;
    TDateKind kind_ = dkLastHours;
    std::uint8_t visibleKinds_ = kDefaultVisibleKinds;
    std::function<QDateTime()> clock_;

    TExLabel* lblInfo_ = nullptr;
    QWidget* buttonBar_ = nullptr;
    QToolButton* buttons_[kDateKindCount] = {};
    QPointer<TPopupForm> popup_;
    QPointer<TDateSelectionDialog> dialog_;
};
