#pragma once
// Draws a node of the template editor's chart list: a page icon, the
// chart's title in bold, and below it, indented, one line per series.
// The node's text is the title, then the series lines, joined by "\n".
#include <QStyledItemDelegate>

class TChartListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int SeriesIndent = 10;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
