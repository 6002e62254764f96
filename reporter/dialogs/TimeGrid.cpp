/*
 * Maps the cells of a selection grid to weekdays and times of day. The column number times the
 * interval gives the start time, from which the labels, the selection text and the mouseOver
 * signal are made. Changes of the interval or the label distance both pass through UpdateSteps, as
 * the step counts columns, not minutes.
 */
#include "reporter/dialogs/TimeGrid.h"

#include <QLocale>

#include <algorithm>

namespace {

// Qt numbers the days from Monday (1) to Sunday (7); the rows start at
// Sunday.
int QtDayOfRow(int row) { return row == 0 ? 7 : row; }

} // namespace

TTimeGrid::TTimeGrid(QWidget* parent) : TCustomSelectionGrid(parent)
{
    Resize(7, 1440 / interval_);
    SelectAll();
    connect(this, &TCustomSelectionGrid::cellMouseOver, this,
            [this](int column, int row) { Q_EMIT mouseOver(row + 1, ColumnTime(column)); });
}

void TTimeGrid::SetInterval(int minutes)
{
    if (minutes <= 0 || minutes > 1440 || minutes == interval_)
        return;
    interval_ = minutes;
    SetColCount(1440 / interval_);
    UpdateSteps();
}

void TTimeGrid::SetShowLabelOn(int minutes)
{
    showLabelOn_ = minutes < 0 ? 0 : minutes;
    UpdateSteps();
}

void TTimeGrid::UpdateSteps()
{
    // Labels every 120 minutes on 30-minute columns give step 4; a distance below one column gives
    // 1, and automatic gives -1.
    const int step = showLabelOn_ > 0 ? std::max(1, showLabelOn_ / interval_) : -1;
    SetLabelStep(step);
    SetMajorStep(step);
}

QTime TTimeGrid::ColumnTime(int column) const
{
    const int minutes = column * interval_;
    // With 60-minute columns, column 24 would be 24:00, which QTime rejects.
    const QTime time(minutes / 60, minutes % 60);
    return time.isValid() ? time : QTime::currentTime();
}

QString TTimeGrid::RowLabel(int row) const { return QLocale().dayName(QtDayOfRow(row), QLocale::LongFormat); }

QString TTimeGrid::ColLabel(int column) const { return ColumnTime(column).toString(QStringLiteral("hh:mm")); }

QString TTimeGrid::SelectionTextOf(const QRect& cells) const
{
    if (cells.isEmpty())
        return QString();
    const QLocale locale;
    QString text = locale.dayName(QtDayOfRow(cells.top()), QLocale::ShortFormat);
    if (cells.bottom() != cells.top())
        text += QLatin1Char('-') + locale.dayName(QtDayOfRow(cells.bottom()), QLocale::ShortFormat);
    // Both times are column starts: hourly columns 8 to 10 read "08:00-10:00".
    text += QStringLiteral(", ") + ColLabel(cells.left());
    if (cells.right() != cells.left())
        text += QLatin1Char('-') + ColLabel(cells.right());
    return text;
}

void TTimeGrid::ApplyWizardPreset()
{
    SetInterval(30);
    SetShowLabelOn(120);
    SetInvertSelection(true);
    SetSelectionStyle(tgssRect);
    SetColor(TColor(16767683));
    SetClearColor(clWindow);
    SetGridColor(clGray);
    SetSelectedColor(TColor(12615680));
}
