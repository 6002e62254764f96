#pragma once
// Bar cells of the grid view: a bar as long as the cell's value is to the
// maximum (values below 0 draw none, above the maximum a full bar), the
// value's text over it. Group rows are drawn as usual.
#include <QStyledItemDelegate>

class TGridBarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGridBarDelegate(double maximum, QObject* parent = nullptr);

    double Maximum() const { return maximum_; }
    void SetMaximum(double maximum) { maximum_ = maximum; }
    // The filled share of the cell, 0..1; -1 for a cell without a number.
    double Fraction(const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    double maximum_;
};
