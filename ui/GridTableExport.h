#pragma once
// The table export of a grid view: the rows as the grid shows them (sorted
// and grouped as on screen, group rows included, the rows of collapsed
// groups left out) in any format of the table export, with per-column
// control. Columns are the source model's columns in their own order,
// hidden ones counted: a column is exported when OnAllowExportColumn lets
// it (Allow starts true), or without a handler when it is visible; a column
// that is not exported has no caption either. Text is written as UTF-8.
#include "ui/ExportTable.h"

#include <QPointer>

#include <functional>

class TGridView;

class TExportcxGrid : public TCustomExportTable {
    Q_OBJECT
public:
    explicit TExportcxGrid(QObject* owner = nullptr);

    using AllowColumnEvent = std::function<void(TExportcxGrid& sender, int column, bool& allow)>;
    using ColumnParamsEvent = std::function<void(TExportcxGrid& sender, int column, TParamList& params)>;

    // Cleared when the grid is destroyed.
    QPointer<TGridView> GridView;
    AllowColumnEvent OnAllowExportColumn;
    ColumnParamsEvent OnGetExportColumnParams;

protected:
    void GetColumns(TColumnsProperty& columns) override;
    void GetRows(TExportRows& rows) override;

private:
    void AppendRows(const QModelIndex& parent, TExportRows& rows) const;
};
