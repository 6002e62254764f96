/*
 * Draws the connection grid's cells, taking values from the model's edit role and row kind. Plain
 * cells and group rows go through the standard painting, which calls initStyleOption for font,
 * icon and colour. A cell with a maximum function is painted in layers instead: the style's
 * background, then the bar, then the text. Both ways ask TextColor, so a row keeps one colour rule
 * across its columns.
 */
#include "console/pages/connections/NWConnCells.h"

#include "console/pages/connections/NWConnObject.h"
#include "ui/GridGroupModel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

// Reads another column of the same row, so that a cell in any column can ask for the connection's
// type or number.
QVariant RawValue(const QModelIndex& index, int column)
{
    return index.siblingAtColumn(column).data(Qt::EditRole);
}

QColor Mix(const QColor& a, const QColor& b, double share)
{
    // A share of 0 gives a, 1 gives b; the result is opaque, as alpha is not mixed.
    return QColor::fromRgbF(float(a.redF() * (1 - share) + b.redF() * share),
                            float(a.greenF() * (1 - share) + b.greenF() * share),
                            float(a.blueF() * (1 - share) + b.blueF() * share));
}

} // namespace

TNWConnCellDelegate::TNWConnCellDelegate(QObject* parent, MaximumFn maximum, QColor barColor)
    : TGridBarDelegate(0, parent), maximum_(std::move(maximum)), barColor_(barColor)
{
}

QColor TNWConnCellDelegate::TextColor(const QModelIndex& index, bool selected, const QPalette& palette) const
{
    if (index.data(TGridGroupModel::RowKindRole).toInt() == int(TGridGroupModel::RowKind::Group))
        return {};
    // Tested before the highlight, so an internal connection stays in the shadow colour even if it
    // is the highlighted one or is selected.
    if (RawValue(index, conncol::ConnType).toInt() == 0)
        return palette.color(QPalette::Dark);
    if (!selected && highlightConn_ >= 0 && RawValue(index, conncol::ConnNo).toInt() == highlightConn_)
        return highlightColor_;
    return {};
}

void TNWConnCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    TGridBarDelegate::initStyleOption(option, index);
    const bool group = index.data(TGridGroupModel::RowKindRole).toInt() == int(TGridGroupModel::RowKind::Group);
    if (group && index.column() == conncol::ConnNo) {
        // The group's value without the column caption before it.
        const QString text = option->text;
        // Only the first colon separates the caption: "Address: 1A:2B" becomes "1A:2B".
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        option->text = colon >= 0 ? text.mid(colon + 1).trimmed() : text;
        const int grouped = index.data(TGridGroupModel::GroupColumnRole).toInt();
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = QApplication::style()->standardIcon(grouped == conncol::Address ? QStyle::SP_DriveNetIcon
                                                                                        : QStyle::SP_DirHomeIcon);
        option->decorationSize = QSize(16, 16);
        return;
    }
    if (index.column() == conncol::ConnNo && RawValue(index, conncol::Logged).toBool())
        option->font.setBold(true);
    const QColor color = TextColor(index, option->state & QStyle::State_Selected, option->palette);
    if (color.isValid())
        option->palette.setColor(QPalette::Text, color);
}

void TNWConnCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool group = index.data(TGridGroupModel::RowKindRole).toInt() == int(TGridGroupModel::RowKind::Group);
    const double maximum = maximum_ ? maximum_() : 0;
    const double value = index.data(Qt::EditRole).toDouble();
    // The standard paint is called directly, past the bar delegate this class derives from.
    if (group || !maximum_ || !barsEnabled_) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // The style draws only background, selection and focus here; its text would end up under the
    // bar.
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    painter->save();
    // A maximum of 0, as with an empty list, draws no bar and is never divided by.
    if (value > 0 && maximum > 0) {
        const QRect cell = option.rect.adjusted(3, 2, -3, -2);
        // In a cell 100 pixels wide, 30 of 120 gives 25 pixels; 150 of 120 is capped at the full
        // 100.
        const int length = int(cell.width() * std::min(1.0, value / maximum) + 0.5);
        const QColor background = option.palette.color(QPalette::Base);
        // The column's colour: the bar colour lightened and mixed with grey.
        const QColor full = Mix(barColor_.lighter(120), QColor(0x80, 0x80, 0x80), 0.1);
        const QColor start = Mix(background, full, 0.15);
        for (int x = 0; x < length; ++x) {
            // The shading spans the bar, not the cell, so a short bar also ends in the full
            // colour. With 5 pixels the shares are 0, 0.25, 0.5, 0.75 and 1; a single pixel would
            // divide by zero and takes 1.
            painter->setPen(Mix(start, full, length > 1 ? double(x) / (length - 1) : 1.0));
            painter->drawLine(cell.left() + x, cell.top(), cell.left() + x, cell.bottom());
        }
    }
    const bool selected = option.state & QStyle::State_Selected;
    QColor textColor = TextColor(index, selected, option.palette);
    if (!textColor.isValid())
        textColor = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    painter->setPen(textColor);
    const QRect textRect = option.rect.adjusted(4, 0, -4, 0);
    painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}
