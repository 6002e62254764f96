/*
 * Paints a chart list node as an icon with a bold title and indented plain lines beneath, and
 * reports the height that drawing takes. Both methods split the same display text at line breaks
 * and take the title font from one helper, so the measured rows and the painted ones agree. A
 * change to spacing or fonts in one method needs the same change in the other.
 */
#include "reporter/editor/ChartListDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int kIconSize = 16;
constexpr int kMargin = 2;

QFont TitleFont(const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    return bold;
}

} // namespace

void TChartListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStringList lines = index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n'));
    const bool selected = option.state & QStyle::State_Selected;
    const bool enabled = option.state & QStyle::State_Enabled;
    painter->save();
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
    QColor textColor = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // Comes after the highlight choice on purpose, so a disabled node gets the disabled colour
    // even while it is selected.
    if (!enabled)
        textColor = option.palette.color(QPalette::Disabled, QPalette::Text);
    painter->setPen(textColor);

    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const QIcon icon = style->standardIcon(selected ? QStyle::SP_FileDialogDetailedView : QStyle::SP_FileIcon);
    const QRect iconRect(option.rect.left() + kMargin, option.rect.top() + kMargin, kIconSize, kIconSize);
    icon.paint(painter, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);

    // QRect::right() is the last pixel inside the rectangle, hence the + 1. With the item's left
    // edge at 0 the icon covers 2 to 17 and the text starts at 22.
    const int textLeft = iconRect.right() + 1 + 2 * kMargin;
    const QFont title = TitleFont(option.font);
    const int titleHeight = QFontMetrics(title).height();
    const int lineHeight = option.fontMetrics.height();
    painter->setFont(title);
    const QRect titleRect(textLeft, option.rect.top() + kMargin, option.rect.right() - textLeft, titleHeight);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(title).elidedText(lines.value(0), Qt::ElideRight, titleRect.width()));
    painter->setFont(option.font);
    int top = titleRect.bottom() + 1;
    for (int i = 1; i < lines.size(); ++i, top += lineHeight) {
        const QRect lineRect(textLeft + SeriesIndent, top, option.rect.right() - textLeft - SeriesIndent, lineHeight);
        painter->drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(lines[i], Qt::ElideRight, lineRect.width()));
    }
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies only the base part of the option, such as rectangle, state and palette, into the
        // focus option.
        focus.QStyleOption::operator=(option);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
    painter->restore();
}

QSize TChartListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // One bold line for the title, one plain line per series.
    const int seriesLines = int(index.data(Qt::DisplayRole).toString().count(QLatin1Char('\n')));
    const int height = QFontMetrics(TitleFont(option.font)).height() + seriesLines * option.fontMetrics.height();
    // The width leaves out the text, which paint() elides to the room it gets. A 15 pixel title
    // with two 13 pixel series lines gives max(16, 41) + 4 = 45.
    return {kIconSize + 4 * kMargin, std::max(kIconSize, height) + 2 * kMargin};
}
