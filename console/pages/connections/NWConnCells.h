#pragma once
// How the connection grid draws its cells: rows of internal connections
// (type 0) in the shadow colour, the workstation's own connection in the
// highlight colour while it is not selected, the number of a logged-in
// connection in bold, group rows with their picture and the group's value;
// and the traffic cells as bars against the list's totals (or 100 for
// "% Utilization"), shaded from near the background to the column's
// colour, the value right-aligned over them.
#include "ui/GridBarDelegate.h"

#include <QColor>
#include <functional>

class TNWConnCellDelegate : public TGridBarDelegate {
    Q_OBJECT
public:
    // maximum: the bar's full value now; null for a cell without a bar.
    using MaximumFn = std::function<double()>;

    TNWConnCellDelegate(QObject* parent, MaximumFn maximum = {}, QColor barColor = {});

    void SetBarColor(const QColor& color) { barColor_ = color; }
    QColor BarColor() const { return barColor_; }
    // Bars are drawn only while the scanned connection has console rights.
    void SetBarsEnabled(bool on) { barsEnabled_ = on; }
    void SetHighlight(int connNo, const QColor& color)
    {
        highlightConn_ = connNo;
        highlightColor_ = color;
    }
    // The text colour of a data row: shadow for internal connections, the
    // highlight for the own connection when not selected, else invalid
    // (the palette's).
    QColor TextColor(const QModelIndex& index, bool selected, const QPalette& palette) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    MaximumFn maximum_;
    QColor barColor_;
    bool barsEnabled_ = true;
    int highlightConn_ = -1;
    QColor highlightColor_;
};
