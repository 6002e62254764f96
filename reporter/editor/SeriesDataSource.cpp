/*
 * Backs a table view with a list of series description texts, parsing the text afresh for each
 * cell instead of keeping the columns apart. Edits of colour or function rewrite that one field
 * inside the text, so the text stays the sole record of a row. Dragging carries a row number in a
 * private mime format; the drop turns it into MoveRow and then emits DescriptionsEdited, upon
 * which TSeriesPopup stores the list. The other changing methods do not emit that signal, so code
 * calling them stores the list itself.
 */
#include "reporter/editor/SeriesDataSource.h"

#include "foundation/ColorNames.h"
#include "reporter/model/ChartSerie.h"
#include "reporter/model/SeriesDescription.h"

#include <QColor>
#include <QMimeData>

namespace {

constexpr qint32 kDefaultColor = 255;
const char kRowMime[] = "application/x-kalmora-series-row";

// The lowest byte is red: 255 gives QColor(255, 0, 0), and 0xFF0000 gives pure blue.
QColor ToQColor(qint32 bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

TSeriesDataSource::TSeriesDataSource(QObject* parent) : QAbstractTableModel(parent) {}

void TSeriesDataSource::SetDescriptions(const QStringList& descriptions)
{
    beginResetModel();
    descriptions_ = descriptions;
    // Colour counting restarts at the list's size: after loading three rows NextColorIndex returns
    // 3. Remove does not lower the count.
    added_ = int(descriptions.size());
    endResetModel();
}

void TSeriesDataSource::Append(const QString& description)
{
    const int row = int(descriptions_.size());
    beginInsertRows(QModelIndex(), row, row);
    descriptions_ << description;
    endInsertRows();
}

void TSeriesDataSource::Remove(int row)
{
    if (row < 0 || row >= descriptions_.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    descriptions_.removeAt(row);
    endRemoveRows();
}

// Row 1 to 3 in A B C D passes 4 to beginMoveRows and leaves A C D B; row 3 to 1 passes 1 and
// leaves A D B C.
bool TSeriesDataSource::MoveRow(int from, int to)
{
    const int count = int(descriptions_.size());
    // Checked before the clamp: with an empty list the upper bound would be -1, below the lower
    // one, which std::clamp does not allow.
    if (from < 0 || from >= count)
        return false;
    to = std::clamp(to, 0, count - 1);
    if (to == from)
        return false;
    // beginMoveRows counts the destination before the move.
    if (!beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to))
        return false;
    descriptions_.move(from, to);
    endMoveRows();
    return true;
}

int TSeriesDataSource::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(descriptions_.size());
}

int TSeriesDataSource::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : colCount;
}

QVariant TSeriesDataSource::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= descriptions_.size())
        return {};
    const QString& text = descriptions_[index.row()];
    const TSeriesDescription d = TSeriesDescription::Parse(text, kDefaultColor);
    switch (index.column()) {
    case colColor:
        if (role == Qt::DecorationRole)
            return ToQColor(d.Color);
        if (role == Qt::EditRole)
            return d.Color;
        if (role == Qt::DisplayRole)
            return ColorToString(d.Color);
        break;
    case colFunction:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return ValueKindName(d.ValueKind);
        break;
    case colStatistics:
        if (role == Qt::DisplayRole)
            return d.Path;
        break;
    case colDescription:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return text;
        break;
    default: break;
    }
    return {};
}

bool TSeriesDataSource::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= descriptions_.size())
        return false;
    QString& text = descriptions_[index.row()];
    QString changed;
    switch (index.column()) {
    case colColor: changed = SetSeriesDescriptionField(text, sfColor, ColorToString(value.toInt())); break;
    case colFunction:
        changed = SetSeriesDescriptionField(text, sfValueKind, QString::number(ValueKindOf(value.toString())));
        break;
    case colDescription: changed = value.toString(); break;
    default: return false;
    }
    if (changed == text)
        return false;
    text = changed;
    // The whole row is announced, since each column is derived from the same text.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), colCount - 1));
    return true;
}

QVariant TSeriesDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colColor: return tr("Color");
    case colFunction: return tr("Function");
    case colStatistics: return tr("Statistics");
    default: return QString();
    }
}

Qt::ItemFlags TSeriesDataSource::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Without ItemIsEditable a view opens no cell editor; setData is reached from code, as in
    // TSeriesPopup::EditField.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList TSeriesDataSource::mimeTypes() const
{
    return {QString::fromLatin1(kRowMime)};
}

QMimeData* TSeriesDataSource::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // The cells of one dragged row share its row number, so the first index is enough; with
    // several rows selected, just the first index's row travels.
    data->setData(QString::fromLatin1(kRowMime), QByteArray::number(indexes.first().row()));
    return data;
}

bool TSeriesDataSource::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent)
{
    if (!data || !data->hasFormat(QString::fromLatin1(kRowMime)))
        return false;
    bool ok = false;
    const int from = data->data(QString::fromLatin1(kRowMime)).toInt(&ok);
    if (!ok)
        return false;
    // Onto a row: to its place; below the last row: to the end.
    const int to = parent.isValid() ? parent.row() : (row < 0 ? int(descriptions_.size()) - 1 : row);
    // Also refuses a row number out of range and a drop onto the row's own place.
    if (!MoveRow(from, to))
        return false;
    Q_EMIT DescriptionsEdited();
    // The move is done here; the view must not remove the source row.
    return false;
}
