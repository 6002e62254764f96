#pragma once
// How the report window's page list draws its nodes: a sheet node with a
// page image and its text; a chart node with the chart's title in bold and
// its series' names on the lines under it.
#include <QStyledItemDelegate>

enum TPageListRole : int {
    plrSeries = Qt::UserRole + 1, // QStringList: a chart node's series names
    plrSheet,                     // int: the sheet number the node belongs to
    plrIsChart,                   // bool
};

class TPageListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A chart node is one bold line plus one line per series high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
