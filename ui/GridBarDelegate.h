#pragma once
// Bar cells of the grid view: a bar as long as the cell's value is to the
// maximum (values below 0 draw none, above the maximum a full bar), the
// value's text over it. Group rows are drawn as usual.
//
// With segments set the cell is drawn as a level meter instead: the text
// right-aligned, and left of it blocks up to the value, each block in the
// colour of the range it falls in; a value of 0 or less draws no text.
#include <QColor>
#include <QList>
#include <QStyledItemDelegate>

struct TBarSegment {
    double from = 0;
    double to = 0;
    QColor color;
};

class TGridBarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGridBarDelegate(double maximum, QObject* parent = nullptr);

    double Maximum() const { return maximum_; }
    void SetMaximum(double maximum) { maximum_ = maximum; }
    // The filled share of the cell, 0..1; -1 for a cell without a number.
    double Fraction(const QModelIndex& index) const;
    void SetSegments(const QList<TBarSegment>& segments) { segments_ = segments; }
    const QList<TBarSegment>& Segments() const { return segments_; }
    // The colour of the range that holds value; invalid outside them all.
    QColor SegmentColor(double value) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void PaintSegmented(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    double maximum_;
    QList<TBarSegment> segments_;
};
