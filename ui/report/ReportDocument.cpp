/*
 * Replays the recorded pages onto any painter and reads their texts back in order. The drawings
 * use the units of a QPicture, whose resolution RecordDpi reports and MmToRecord converts to.
 * RenderPage prepares an image and leaves the drawing to Play, while TextLines ignores the
 * drawings and works from the placed items in millimetres.
 */
#include "ui/report/ReportDocument.h"

#include <QPainter>

#include <algorithm>

double TReportDocument::RecordDpi()
{
    static const double dpi = QPicture().logicalDpiX();
    return dpi;
}

QRectF TReportDocument::MmToRecord(const QRectF& mm)
{
    return QRectF(MmToRecord(mm.x()), MmToRecord(mm.y()), MmToRecord(mm.width()), MmToRecord(mm.height()));
}

void TReportDocument::Play(QPainter& painter, int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= PageCount())
        return;
    // A picture adapts its coordinates to the resolution of the device it
    // is played on.
    painter.drawPicture(0, 0, pages[size_t(pageIndex)].picture);
}

QImage TReportDocument::RenderPage(int pageIndex, double dpi, QImage::Format format) const
{
    const QSizeF mm = page.SizeMm();
    // A4 portrait at 150 dpi gives 210 * 150 / 25.4 = 1240 by 1754 pixels. The minimum of 1 avoids
    // a null image.
    const QSize size(qMax(1, qRound(mm.width() * dpi / 25.4)), qMax(1, qRound(mm.height() * dpi / 25.4)));
    QImage image(size, format);
    // Play scales the picture by the image's own resolution, so without these settings the page
    // would not fill the pixel size computed above.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Play(painter, pageIndex);
    return image;
}

// The pieces point into this document's items and must not outlive them.
std::vector<std::vector<TTextPiece>> TReportDocument::TextLines(int pageIndex) const
{
    std::vector<std::vector<TTextPiece>> lines;
    if (pageIndex < 0 || pageIndex >= PageCount())
        return lines;
    std::vector<TTextPiece> texts;
    for (const TPlacedItem& item : pages[size_t(pageIndex)].items) {
        if (item.kind == TReportItemKind::Memo) {
            for (int i = 0; i < item.lines.size(); ++i) {
                const QRectF line(item.rectMm.left(), item.rectMm.top() + i * item.lineHeightMm, item.rectMm.width(),
                                  item.lineHeightMm);
                texts.push_back(TTextPiece{line, item.lines[i], item.alignment, &item});
            }
        } else if (!item.text.isEmpty()) {
            texts.push_back(TTextPiece{item.rectMm, item.text, item.alignment, &item});
        }
    }
    std::stable_sort(texts.begin(), texts.end(),
                     [](const TTextPiece& a, const TTextPiece& b) { return a.rectMm.top() < b.rectMm.top(); });
    const double tolerance = 1.0;
    for (const TTextPiece& piece : texts) {
        // Measured from the line's first piece, not its last, so a line can't creep downwards:
        // tops of 10, 10.8 and 11.5 mm give two lines, as 11.5 is more than 1 mm below 10.
        if (lines.empty() || piece.rectMm.top() - lines.back().front().rectMm.top() > tolerance)
            lines.emplace_back();
        lines.back().push_back(piece);
    }
    for (auto& line : lines)
        std::stable_sort(line.begin(), line.end(),
                         [](const TTextPiece& a, const TTextPiece& b) { return a.rectMm.left() < b.rectMm.left(); });
    return lines;
}
