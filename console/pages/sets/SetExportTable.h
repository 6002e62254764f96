#pragma once
#include "ui/ExportTable.h"

// The table export of the SET parameters page: the rows and the column
// captions come from the page's events.
#include <QStringList>

#include <functional>

class TExportTable : public TCustomExportTable {
    Q_OBJECT
public:
    explicit TExportTable(QObject* owner = nullptr);

    std::function<void(int& rowCount)> OnGetRowCount;
    std::function<void(QStringList& columns)> OnGetHeader;
    std::function<void(int row, QStringList& columns)> OnGetRow;

    bool Execute(QIODevice* stream = nullptr) override;

protected:
    void GetColumns(TColumnsProperty& columns) override;
    void GetRows(TExportRows& rows) override;
};
