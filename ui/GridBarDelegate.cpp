/*
 * Paints numeric grid cells as a bar or, when segments are set, as a block meter. In both styles
 * the item is first drawn by the widget's style with its text removed, which supplies background,
 * selection and focus, and the bar and text go on top. Cells without a usable fraction fall back
 * to the standard delegate when no segments are set.
 */
#include "ui/GridBarDelegate.h"

#include "ui/GridGroupModel.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

TGridBarDelegate::TGridBarDelegate(double maximum, QObject* parent) : QStyledItemDelegate(parent), maximum_(maximum) {}

// A result of -1 tells paint to draw an ordinary cell. With a maximum of 100, a value of -5 gives
// 0 and 150 gives 1; a maximum of 0 or less gives -1 for every cell.
double TGridBarDelegate::Fraction(const QModelIndex& index) const
{
    if (index.data(TGridGroupModel::RowKindRole).toInt() == int(TGridGroupModel::RowKind::Group) || maximum_ <= 0)
        return -1;
    QVariant value = index.data(Qt::EditRole);
    if (!value.isValid())
        value = index.data(Qt::DisplayRole);
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return -1;
    return std::clamp(number / maximum_, 0.0, 1.0);
}

// Both ends are inclusive and the first match in list order wins: with ranges 0 to 50 and 50 to
// 100, the value 50 takes the colour of the first.
QColor TGridBarDelegate::SegmentColor(double value) const
{
    for (const TBarSegment& segment : segments_)
        if (value >= segment.from && value <= segment.to)
            return segment.color;
    return {};
}

void TGridBarDelegate::PaintSegmented(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const double value = index.data(Qt::EditRole).toDouble();
    const QString text = value > 0 ? item.text : QString();
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    const QRect cell = option.rect;
    // Spacing scales with the row height: 18 pixels give 1, 36 give 2, and small rows keep at
    // least 1.
    const int margin = std::max(1, int(std::lround(cell.height() / 18.0)));
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(cell.adjusted(3 * margin, 0, -3 * margin, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    if (value > 0 && maximum_ > 0) {
        QRect area = cell.adjusted(2 * margin, 2 * margin, -2 * margin, -2 * margin);
        // Keeps the width of "100" free on the right for the text.
        area.setRight(area.right() - option.fontMetrics.horizontalAdvance(QStringLiteral("100")));
        const int shrink = area.height() / 5;
        area.adjust(0, shrink, 0, -shrink);
        const int block = 4 * margin;
        const double shown = std::min(value, maximum_);
        // Draws whole blocks; one that would cross the right edge is left out. QRect::right is the
        // last pixel inside, hence the + 1.
        for (int x = area.left(); x + block <= area.right() + 1; x += block) {
            // The value at the block's left edge decides whether it is drawn and in which colour.
            // With a maximum of 100, a width of 80 and blocks of 4, the blocks stand for 0, 5, 10
            // and so on, so a value of 12 lights three.
            const double at = (x - area.left()) * maximum_ / std::max(1, area.width());
            if (at >= shown)
                break;
            QColor color = SegmentColor(at);
            if (!color.isValid())
                color = option.palette.color(QPalette::Highlight);
            painter->fillRect(QRect(x, area.top(), block - margin, area.height()), color);
        }
    }
    painter->restore();
}

void TGridBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!segments_.isEmpty() && index.data(TGridGroupModel::RowKindRole).toInt() != int(TGridGroupModel::RowKind::Group)) {
        PaintSegmented(painter, option, index);
        return;
    }
    const double fraction = Fraction(index);
    if (fraction < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Background, selection and focus as any cell.
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const QRect cell = option.rect.adjusted(2, 3, -2, -3);
    // Rounded to the nearest pixel: a fraction of 0.5 in a 96 pixel cell gives 48.
    const QRect bar(cell.left(), cell.top(), int(cell.width() * fraction + 0.5), cell.height());
    const bool selected = option.state & QStyle::State_Selected;
    QColor fill = option.palette.color(QPalette::Highlight);
    // A bar in the highlight colour would vanish on a selected cell's background, so the colour of
    // selected text is used.
    if (selected)
        fill = option.palette.color(QPalette::HighlightedText);
    fill.setAlpha(selected ? 110 : 150);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(bar, fill);
    painter->setPen(fill.darker(130));
    // A one pixel pen draws the right and bottom lines just outside the rectangle, so it is shrunk
    // by one to stay within the cell.
    painter->drawRect(cell.adjusted(0, 0, -1, -1));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignCenter, text);
    painter->restore();
}
