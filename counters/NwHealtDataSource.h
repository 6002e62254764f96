#pragma once
// The health rows of one server, or of several one after another, as a
// table for a grid: 0 the record's number, 1 the status (0-4), 2 the
// description, 3 current, 4 peak, 5 max, 6 the server's name (empty for a
// single server). The page data objects belong to the caller; after they
// reload, Refresh tells the views.
#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <utility>

class TNWPortalHealthMonitorPageData;

class TNwHealtDataSource : public QAbstractTableModel {
public:
    explicit TNwHealtDataSource(TNWPortalHealthMonitorPageData* single, QObject* parent = nullptr);
    // Servers in list order: name and page data.
    explicit TNwHealtDataSource(QList<std::pair<QString, TNWPortalHealthMonitorPageData*>> servers,
                                QObject* parent = nullptr);

    static constexpr int ColumnCount = 7;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The detail text of a record; empty beyond the records.
    QString GetRowInfo(int record);
    void Refresh();

private:
    // The page data holding record, its row there and the server's name.
    TNWPortalHealthMonitorPageData* Locate(int record, int& row, QString& server) const;

    TNWPortalHealthMonitorPageData* single_ = nullptr;
    QList<std::pair<QString, TNWPortalHealthMonitorPageData*>> servers_;
};
