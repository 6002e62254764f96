/*
 * Turns numeric text settings into Qt flags and draws text with them. SetGdipStringFormat fills a
 * TStringFormat, which DrawFormattedText later reads to wrap or shorten the text in the painter's
 * current font.
 */
#include "ui/TextFormat.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

void SetGdipStringFormat(TStringFormat* format, int horizontalAlignment, int trimming, int verticalAlignment,
                         bool wordWrap)
{
    if (!format)
        return;
    Qt::Alignment h = Qt::AlignLeft;
    if (horizontalAlignment == 1)
        h = Qt::AlignRight;
    else if (horizontalAlignment == 2)
        h = Qt::AlignHCenter;
    Qt::Alignment v = Qt::AlignTop;
    if (verticalAlignment == 1)
        v = Qt::AlignVCenter;
    else if (verticalAlignment == 2)
        v = Qt::AlignBottom;
    format->alignment = h | v;
    // Values outside 0 to 3 become 0, so DrawFormattedText handles no other case.
    format->trimming = (trimming >= 0 && trimming <= 3) ? trimming : 0;
    format->wordWrap = wordWrap;
}

QRgb ColorToGdipArgb(TColor color)
{
    const TColor c = ColorToRGB(color);
    return qRgba(GetRValue(c), GetGValue(c), GetBValue(c), 255);
}

QString PathEllipsisText(const QFontMetrics& metrics, const QString& text, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // The tail starts at the last separator: "C:\data\logs\a.txt" cuts at 12, keeps "\a.txt" whole
    // and shortens "C:\data\logs".
    const qsizetype cut = std::max(text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char('/')));
    // -1 means no separator and 0 only a leading one; neither leaves a start to shorten.
    if (cut <= 0)
        return metrics.elidedText(text, Qt::ElideRight, width);
    const QString tail = text.mid(cut);
    const int room = width - metrics.horizontalAdvance(tail);
    if (room <= metrics.horizontalAdvance(QStringLiteral("...")))
        return metrics.elidedText(text, Qt::ElideRight, width);
    return metrics.elidedText(text.left(cut), Qt::ElideRight, room) + tail;
}

void DrawFormattedText(QPainter& painter, const QRectF& rect, const QString& text, const TStringFormat& format)
{
    const QFontMetrics metrics(painter.font());
    int flags = int(format.alignment);
    QString shown = text;
    const int width = int(rect.width());
    // Wrapping applies only without trimming, because the elided forms are measured as one line
    // against the full width.
    if (format.wordWrap && format.trimming == 0) {
        flags |= Qt::TextWordWrap;
    } else if (format.trimming == 1) {
        shown = PathEllipsisText(metrics, text, width);
    } else if (format.trimming == 2 || format.trimming == 3) {
        shown = metrics.elidedText(text, Qt::ElideRight, width);
    }
    painter.drawText(rect, flags, shown);
}
