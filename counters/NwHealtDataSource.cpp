/*
 * Joins the page data of one server, or of several in list order, into one run of records for a Qt
 * view. Locate turns a record number into a page object and a row within it, for cells and detail
 * texts alike. It walks the same per-page counts that rowCount adds up, so both agree on where the
 * records end. Nothing is cached here: counts and texts are read from the pages at each call.
 */
#include "counters/NwHealtDataSource.h"

#include "counters/NWPortalHealthMonitorPageData.h"

#include <exception>

TNwHealtDataSource::TNwHealtDataSource(TNWPortalHealthMonitorPageData* single, QObject* parent)
    : QAbstractTableModel(parent), single_(single)
{
}

TNwHealtDataSource::TNwHealtDataSource(QList<std::pair<QString, TNWPortalHealthMonitorPageData*>> servers,
                                       QObject* parent)
    : QAbstractTableModel(parent), servers_(std::move(servers))
{
}

int TNwHealtDataSource::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a table have no children.
    if (parent.isValid())
        return 0;
    if (single_)
        return single_->RowCount();
    int count = 0;
    for (const auto& s : servers_)
        count += s.second ? s.second->RowCount() : 0;
    return count;
}

int TNwHealtDataSource::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

TNWPortalHealthMonitorPageData* TNwHealtDataSource::Locate(int record, int& row, QString& server) const
{
    if (record < 0)
        return nullptr;
    if (single_) {
        // row is set even for a record past the end, so callers must test the returned pointer
        // first.
        row = record;
        return record < single_->RowCount() ? single_ : nullptr;
    }
    // With pages of 3 and 5 rows, record 4 passes the first page (4 - 3 = 1) and becomes row 1 of
    // the second. A null page counts 0 rows and is passed over.
    for (const auto& s : servers_) {
        const int count = s.second ? s.second->RowCount() : 0;
        if (record < count) {
            row = record;
            server = s.first;
            return s.second;
        }
        record -= count;
    }
    return nullptr;
}

QVariant TNwHealtDataSource::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    try {
        int row = 0;
        QString server;
        TNWPortalHealthMonitorPageData* page = Locate(index.row(), row, server);
        if (!page)
            return {};
        switch (index.column()) {
        // The number runs on across servers from 0; it is not the row within the page.
        case 0: return index.row();
        case 1: return page->GetStatus(row);
        case 2: return page->GetDescription(row);
        case 3: return page->GetCurrent(row);
        case 4: return page->GetPeak(row);
        case 5: return page->GetMax(row);
        case 6: return server;
        }
    } catch (const std::exception&) {
        // an empty cell
    }
    return {};
}

QVariant TNwHealtDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const names[ColumnCount] = {"#", "Status", "Description", "Current", "Peak", "Max",
                                                   "Server"};
    return section >= 0 && section < ColumnCount ? QVariant(QString::fromLatin1(names[section])) : QVariant();
}

QString TNwHealtDataSource::GetRowInfo(int record)
{
    try {
        int row = 0;
        QString server;
        if (TNWPortalHealthMonitorPageData* page = Locate(record, row, server))
            return page->GetRowInfo(row);
    } catch (const std::exception&) {
    }
    return {};
}

void TNwHealtDataSource::Refresh()
{
    // The reset makes views drop their indexes and ask again for counts and cells.
    beginResetModel();
    endResetModel();
}
