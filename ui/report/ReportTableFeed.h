#pragma once
// Feeds a detail band from the rows of a QAbstractItemModel: each row sets
// the texts of the band's items named for the model's columns. The feed
// starts again at the first row whenever the report is laid out; it must
// live as long as the report is laid out.
#include "ui/report/Report.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>

#include <utility>

class TReportTableFeed {
public:
    explicit TReportTableFeed(const QAbstractItemModel* model) : model_(model) {}

    // Column number and the item it fills.
    using Binding = std::pair<int, QString>;
    void Attach(TReport& report, const QList<Binding>& bindings);

    // The current row (the one the detail band shows), -1 before the first.
    int Row() const { return row_ - 1; }
    QVariant Value(int column, int role = Qt::DisplayRole) const;

    // A plain table report of the model's columns: column captions in the
    // column header, one detail row per model row, the title on every
    // page's header and "Page %d of %d" in the footer. Widths in mm; the
    // page width is shared out when none are given. With wrapCells a text
    // wider than its column wraps onto more lines and the row grows.
    void BuildTable(TReport& report, const QList<double>& widthsMm = {}, bool wrapCells = false);

private:
    bool Next(TReportBand& band);

    QPointer<const QAbstractItemModel> model_;
    QList<Binding> bindings_;
    int row_ = 0;
};
