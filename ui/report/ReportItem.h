#pragma once
// One printable thing on a band: a label, a memo (wrapped text that may
// stretch its band), a system field (page number, page count, date, time),
// an image, a shape (frame or line), a bar (a value against a maximum) or a
// drawing made by a callback (charts). Positions are millimetres from the
// band's top-left corner.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

enum class TReportItemKind { Label, Memo, SystemField, Image, Shape, Bar, Drawing };
enum class TSystemField { PageNumber, PageCount, PageNumberOfCount, Date, Time, DateTime };
enum class TShapeKind { Frame, TopLine, BottomLine, HorizontalLine, VerticalLine, FilledRect };

// Draws into the given rectangle (device pixels of the painter).
using TReportDrawer = std::function<void(QPainter& painter, const QRectF& target)>;

struct TReportItem {
    TReportItemKind kind = TReportItemKind::Label;
    // Names data fields: the CSV export's columns are the named items of
    // detail bands, and sums refer to items by name.
    QString name;
    QRectF rect;  // millimetres within the band
    QString text;
    // Empty: the report's font.
    std::optional<QFont> font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor color = Qt::black;
    // System fields: the field and an optional format with %d places
    // ("Page %d of %d" for PageNumberOfCount, "Page %d" for PageNumber).
    TSystemField field = TSystemField::PageNumber;
    QImage image;
    TShapeKind shape = TShapeKind::Frame;
    double penWidthMm = 0.2;
    // Bars: value against maximum, drawn in color.
    double value = 0;
    double maximum = 100;
    TReportDrawer drawer;
    // Drawings turned by 90 degrees (clockwise) inside their rectangle.
    bool rotated = false;
    // Group footers and summaries: the sum of the named detail item's
    // numbers printed since the group (or the report) began, with this
    // many decimals.
    QString sumOf;
    int sumDecimals = 0;

    static TReportItem Label(const QRectF& rect, const QString& text, const QString& name = QString());
    static TReportItem Memo(const QRectF& rect, const QString& text, const QString& name = QString());
    static TReportItem Field(const QRectF& rect, TSystemField field, const QString& format = QString());
    static TReportItem Picture(const QRectF& rect, const QImage& image);
    static TReportItem Shape(const QRectF& rect, TShapeKind shape, double penWidthMm = 0.2);
    static TReportItem Drawing(const QRectF& rect, TReportDrawer drawer, bool rotated = false);
    static TReportItem Sum(const QRectF& rect, const QString& detailItem, int decimals = 0);

    TReportItem& Aligned(Qt::Alignment a) { alignment = a; return *this; }
    TReportItem& WithFont(const QFont& f) { font = f; return *this; }
};
