#pragma once
// TTimeGrid: the days of the week (rows, Sunday first, the locale's long
// names) against the times of a day (1440 / Interval columns labelled
// "hh:mm"). Every cell is marked when the grid is made.
#include "reporter/dialogs/SelectionGrid.h"

#include <QTime>

class TTimeGrid : public TCustomSelectionGrid {
    Q_OBJECT
public:
    explicit TTimeGrid(QWidget* parent = nullptr);

    // Minutes per column (60 at first); a change unmarks every cell.
    int Interval() const { return interval_; }
    void SetInterval(int minutes);
    // Minutes between column labels (0: automatic); also the solid lines.
    int ShowLabelOn() const { return showLabelOn_; }
    void SetShowLabelOn(int minutes);
    // The start of a column; the present time when that is no time of day.
    QTime ColumnTime(int column) const;

    // The chart wizard's look: 30-minute columns labelled every two hours,
    // drags that toggle, light blue around the grid.
    void ApplyWizardPreset();

Q_SIGNALS:
    // day: 1 (Sunday) to 7; the column's start time.
    void mouseOver(int day, const QTime& time);

protected:
    QString RowLabel(int row) const override;
    QString ColLabel(int column) const override;
    QString SelectionTextOf(const QRect& cells) const override;

private:
    void UpdateSteps();

    int interval_ = 60;
    int showLabelOn_ = 0;
};
