/*
 * Turns the summary lines into table cells on demand. SetLines stores the lines unparsed, and
 * CellValue splits a line anew for each cell that data() asks for. The display and user roles
 * return that value, while the foreground role uses the status column to choose the row's colour.
 * Views learn of new lines only through the signals that SetLines emits.
 */
#include "console/performance/TrendChartDS.h"

#include "counters/CounterPath.h"

#include "ui/ColorUtils.h"

#include <QColor>

void TTrendChartDS::SetLines(const QStringList& lines)
{
    // An equal count only signals changed cells, so views keep selection and scroll position,
    // which a model reset would lose. A row may then show another counter than before.
    if (lines.size() == lines_.size()) {
        lines_ = lines;
        if (!lines_.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(int(lines_.size()) - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    lines_ = lines;
    endResetModel();
}

int TTrendChartDS::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(lines_.size());
}

int TTrendChartDS::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TTrendChartDS::CellValue(int record, int column) const
{
    if (record < 0 || record >= lines_.size())
        return QString();
    const QString& line = lines_[record];
    // The last "=" divides, so a path may contain one itself: "A|x=y=5,9,7" gives the path "A|x=y"
    // and the numbers 5, 9 and 7.
    const int eq = line.lastIndexOf(QLatin1Char('='));
    const QString path = eq >= 0 ? line.left(eq) : line;
    const QStringList numbers = eq >= 0 ? line.mid(eq + 1).split(QLatin1Char(',')) : QStringList();
    // The last value alone decides: "A|b=-1,9,7" shows N/A in all three number columns, although a
    // peak is there. A line without "=" has no numbers and gets empty cells instead.
    const bool none = numbers.value(0).trimmed() == QLatin1String("-1");
    switch (column) {
    case RecNo:
        return record;
    case Status:
        return none ? 1 : -1;
    case CntObject:
        return SplitCounterPath(path).object;
    case Counter: {
        const TCounterPathParts parts = SplitCounterPath(path);
        QString text = AppendPerSec(parts.counter, parts.perSec);
        if (!parts.instance.isEmpty())
            text += QStringLiteral(" : ") + parts.instance;
        return text;
    }
    case Value:
    case Peak:
    case Average:
        if (none)
            return QStringLiteral("N/A");
        // Value, Peak and Average are adjacent in the enum, so the difference is the number's
        // place, 0 to 2. A missing number gives an empty text.
        return numbers.value(column - Value).trimmed();
    case CounterPath:
        return path;
    default:
        return {};
    }
}

QVariant TTrendChartDS::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // The record number and the status are kept for the page, not shown
    // (the status is an image cell without images).
    if (role == Qt::DisplayRole)
        return index.column() == RecNo || index.column() == Status ? QVariant(QString())
                                                                     : CellValue(index.row(), index.column());
    if (role == Qt::UserRole)
        return CellValue(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && index.column() >= Value && index.column() <= Average)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole) {
        // Rows without a current value are greyed.
        const bool none = CellValue(index.row(), Status).toInt() == 1;
        const TColor color = ColorToRGB(none ? clBtnShadow : clWindowText);
        return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
    }
    return {};
}

QVariant TTrendChartDS::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const captions[] = {"RecNo", "", "Object", "Counter", "Value", "Peak", "Average", "CounterPath"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
}
