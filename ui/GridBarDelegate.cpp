#include "ui/GridBarDelegate.h"

#include "ui/GridGroupModel.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

TGridBarDelegate::TGridBarDelegate(double maximum, QObject* parent) : QStyledItemDelegate(parent), maximum_(maximum) {}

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

void TGridBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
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
    const QRect bar(cell.left(), cell.top(), int(cell.width() * fraction + 0.5), cell.height());
    const bool selected = option.state & QStyle::State_Selected;
    QColor fill = option.palette.color(QPalette::Highlight);
    if (selected)
        fill = option.palette.color(QPalette::HighlightedText);
    fill.setAlpha(selected ? 110 : 150);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(bar, fill);
    painter->setPen(fill.darker(130));
    painter->drawRect(cell.adjusted(0, 0, -1, -1));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignCenter, text);
    painter->restore();
}
