/*
 * Builds ready-to-add items by filling in the fields each kind needs and leaving the others at
 * their defaults. Nothing is measured or drawn here; that happens when the report is laid out.
 */
#include "ui/report/ReportItem.h"

TReportItem TReportItem::Label(const QRectF& rect, const QString& text, const QString& name)
{
    TReportItem item;
    item.kind = TReportItemKind::Label;
    item.rect = rect;
    item.text = text;
    item.name = name;
    return item;
}

TReportItem TReportItem::Memo(const QRectF& rect, const QString& text, const QString& name)
{
    TReportItem item = Label(rect, text, name);
    item.kind = TReportItemKind::Memo;
    // Memo lines run down from the top of the rectangle, so a label's vertical centring would not
    // fit.
    item.alignment = Qt::AlignLeft | Qt::AlignTop;
    return item;
}

TReportItem TReportItem::Field(const QRectF& rect, TSystemField field, const QString& format)
{
    TReportItem item;
    item.kind = TReportItemKind::SystemField;
    item.rect = rect;
    item.field = field;
    // The text of a system field is its format; when it is empty the layout falls back to a
    // default such as "Page %d of %d".
    item.text = format;
    return item;
}

TReportItem TReportItem::Picture(const QRectF& rect, const QImage& image)
{
    TReportItem item;
    item.kind = TReportItemKind::Image;
    item.rect = rect;
    item.image = image;
    return item;
}

TReportItem TReportItem::Shape(const QRectF& rect, TShapeKind shape, double penWidthMm)
{
    TReportItem item;
    item.kind = TReportItemKind::Shape;
    item.rect = rect;
    item.shape = shape;
    item.penWidthMm = penWidthMm;
    return item;
}

TReportItem TReportItem::Drawing(const QRectF& rect, TReportDrawer drawer, bool rotated)
{
    TReportItem item;
    item.kind = TReportItemKind::Drawing;
    item.rect = rect;
    // The callback is stored and runs during layout, so whatever it captures has to live until
    // then.
    item.drawer = std::move(drawer);
    item.rotated = rotated;
    return item;
}

TReportItem TReportItem::Sum(const QRectF& rect, const QString& detailItem, int decimals)
{
    // The text stays empty until layout, which replaces it with the total of the detail items
    // named detailItem.
    TReportItem item = Label(rect, QString());
    item.sumOf = detailItem;
    item.sumDecimals = decimals;
    item.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return item;
}
