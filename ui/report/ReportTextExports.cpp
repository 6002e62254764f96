// The text-based exports of a laid-out report: plain text, CSV and HTML.
#include "ui/report/ReportExport.h"

#include <QBuffer>
#include <QPainter>
#include <QUrl>

#include <map>

namespace {

// Plain text sets the texts on a grid of characters this wide.
constexpr double kCharMm = 2.0;

QString Number(double mm)
{
    return QString::number(mm, 'f', 2);
}

// A cell is quoted when it holds a comma, a quote or a line break, or when it starts or ends with
// white space that a reader might drop. Inner quotes are doubled, so 5" pipe becomes "5"" pipe".
// An empty text stays unquoted.
QString CsvCell(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')) && text.trimmed() == text)
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString CssColor(const QColor& color)
{
    return color.name(QColor::HexRgb);
}

QImage ArtImage(const TPlacedItem& item)
{
    // Twice the recording resolution keeps drawn charts sharp enough.
    const double dpi = TReportDocument::RecordDpi() * 2;
    // An item 25.4 mm wide gets as many pixels as dpi says; the minimum of 1 keeps the image valid
    // for an item without width or height.
    const QSize size(qMax(1, qRound(item.rectMm.width() * dpi / 25.4)), qMax(1, qRound(item.rectMm.height() * dpi / 25.4)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The resolution has to be set before the painter starts, because a QPicture is scaled to the
    // resolution of the device it is played on.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage holds undefined pixels, so it is cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPicture(0, 0, item.art);
    return image;
}

// Without a folder or a list the picture goes into the page itself as a data URL. Otherwise it is
// only added to the list and nothing is written to disk here; the caller has to store it under the
// returned name.
QString ImageSource(const QImage& image, const QString& folder, std::vector<std::pair<QString, QImage>>* images)
{
    if (folder.isEmpty() || !images) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
    }
    const QString name = QStringLiteral("image%1.png").arg(images->size() + 1);
    images->emplace_back(name, image);
    // The folder is encoded as a single name, so "my report" gives my%20report/image1.png, and a
    // slash within it would be encoded too.
    return QString::fromLatin1(QUrl::toPercentEncoding(folder) + '/' + name.toLatin1()).toHtmlEscaped();
}

QString Box(const QRectF& mm)
{
    return QStringLiteral("left:%1mm;top:%2mm;width:%3mm;height:%4mm")
        .arg(Number(mm.left()), Number(mm.top()), Number(mm.width()), Number(mm.height()));
}

QString FontStyle(const QFont& font)
{
    // Quotes are taken out of the family name because it stands in single quotes inside a
    // double-quoted attribute. A font sized in pixels reports a point size of -1 and falls back to
    // 10.
    QString style = QStringLiteral("font-family:'%1';font-size:%2pt")
                        .arg(QString(font.family()).remove(QLatin1Char('\'')).remove(QLatin1Char('"')).toHtmlEscaped())
                        .arg(font.pointSizeF() > 0 ? font.pointSizeF() : 10.0);
    if (font.bold())
        style += QStringLiteral(";font-weight:bold");
    if (font.italic())
        style += QStringLiteral(";font-style:italic");
    return style;
}

// The result starts with a semicolon because it is appended to a finished style; left alignment
// needs no entry.
QString TextAlign(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return QStringLiteral(";text-align:right");
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral(";text-align:center");
    return QString();
}

} // namespace

QString ReportToText(const TReportDocument& doc)
{
    QString out;
    const double left = doc.page.marginsMm.left();
    for (int page = 0; page < doc.PageCount(); ++page) {
        if (page > 0)
            out += QLatin1Char('\f');
        for (const auto& line : doc.TextLines(page)) {
            QString row;
            for (const TTextPiece& piece : line) {
                // With a 10 mm margin, a piece starting at 30 mm lands in column 10. For right
                // alignment the text ends at the box's right edge: at 90 mm that is column 40, so
                // five characters start in column 35. A text too long for its box keeps the left
                // column.
                int column = qMax(0, qRound((piece.rectMm.left() - left) / kCharMm));
                if (piece.alignment & Qt::AlignRight)
                    column = qMax(column, qRound((piece.rectMm.right() - left) / kCharMm) - int(piece.text.size()));
                else if (piece.alignment & Qt::AlignHCenter)
                    column = qMax(column, qRound((piece.rectMm.center().x() - left) / kCharMm) - int(piece.text.size() / 2));
                // Texts never run into one another.
                if (!row.isEmpty())
                    column = qMax(column, int(row.size()) + 1);
                // leftJustified only pads here and never cuts, so what is already in the row
                // survives.
                row = row.leftJustified(column, QLatin1Char(' '));
                row += piece.text;
            }
            out += row + QLatin1Char('\n');
        }
    }
    return out;
}

QString ReportToCsv(const TReportDocument& doc)
{
    // The columns are the union of the names in all detail rows, in order of first appearance,
    // since rows need not carry the same names. Rows {a, b} and {b, c} give the header a,b,c.
    QStringList columns;
    for (const auto& row : doc.detailRows)
        for (const auto& [name, text] : row)
            if (!columns.contains(name))
                columns << name;
    QString out;
    QStringList header;
    for (const QString& column : columns)
        header << CsvCell(column);
    out += header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const auto& row : doc.detailRows) {
        std::map<QString, QString> values(row.begin(), row.end());
        QStringList cells;
        // A name that the row lacks yields an empty text, which keeps the later cells under their
        // headings.
        for (const QString& column : columns)
            cells << CsvCell(values[column]);
        out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out;
}

QString ReportToHtml(const TReportDocument& doc, const QString& imageFolder,
                     std::vector<std::pair<QString, QImage>>* images)
{
    const QSizeF sheet = doc.page.SizeMm();
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n");
    html += QStringLiteral("<meta name=\"generator\" content=\"%1\"/>\n").arg(QLatin1String(ReportCreator()));
    html += QStringLiteral("<title>%1</title>\n").arg(doc.title.toHtmlEscaped());
    // All items are positioned from the page's corner, and border-box keeps borders inside an
    // item's box. White space is preserved so that a memo breaks only where the layout broke it.
    html += QStringLiteral("<style>\nbody{background:#808080;margin:0;padding:8mm 0}\n"
                           ".page{position:relative;overflow:hidden;background:#fff;margin:0 auto 8mm auto;"
                           "width:%1mm;height:%2mm}\n"
                           ".page *{position:absolute;margin:0;padding:0;box-sizing:border-box}\n"
                           ".t{white-space:pre;line-height:1.15;overflow:visible}\n</style>\n</head>\n<body>\n")
                .arg(Number(sheet.width()), Number(sheet.height()));
    for (int page = 0; page < doc.PageCount(); ++page) {
        html += QStringLiteral("<div class=\"page\" id=\"page%1\">\n").arg(page + 1);
        for (const TPlacedItem& item : doc.pages[size_t(page)].items) {
            switch (item.kind) {
            case TReportItemKind::Label:
            case TReportItemKind::SystemField:
            case TReportItemKind::Memo: {
                const QString text = item.kind == TReportItemKind::Memo ? item.lines.join(QLatin1Char('\n')) : item.text;
                if (text.isEmpty())
                    break;
                // All five values go into one arg call, which replaces them in a single pass; a
                // "%1" inside the report's text therefore stays as it is.
                html += QStringLiteral("<div class=\"t\" style=\"%1;%2;color:%3%4\">%5</div>\n")
                            .arg(Box(item.rectMm), FontStyle(item.font), CssColor(item.color),
                                 TextAlign(item.alignment), text.toHtmlEscaped());
                break;
            }
            case TReportItemKind::Image:
            case TReportItemKind::Drawing: {
                const QImage image = item.kind == TReportItemKind::Image ? item.image : ArtImage(item);
                // A null image is skipped before ImageSource, so it neither takes a number nor
                // enters the list.
                if (image.isNull())
                    break;
                html += QStringLiteral("<img style=\"%1\" src=\"%2\" alt=\"\"/>\n")
                            .arg(Box(item.rectMm), ImageSource(image, imageFolder, images));
                break;
            }
            case TReportItemKind::Shape: {
                const QString line = QStringLiteral("%1mm solid %2").arg(Number(item.penWidthMm), CssColor(item.color));
                QString border;
                switch (item.shape) {
                case TShapeKind::Frame: border = QStringLiteral("border:") + line; break;
                case TShapeKind::TopLine: border = QStringLiteral("border-top:") + line; break;
                case TShapeKind::BottomLine: border = QStringLiteral("border-bottom:") + line; break;
                case TShapeKind::HorizontalLine: border = QStringLiteral("border-bottom:") + line; break;
                case TShapeKind::VerticalLine: border = QStringLiteral("border-left:") + line; break;
                case TShapeKind::FilledRect: border = QStringLiteral("background:") + CssColor(item.color); break;
                }
                // The middle lines are drawn as the edge of a halved box: a horizontal line in a
                // rectangle with top 10 and height 4 becomes the bottom border of a box 2 mm high,
                // ending at 12. For a vertical line the left edge moves to the centre.
                QRectF box = item.rectMm;
                if (item.shape == TShapeKind::HorizontalLine)
                    box.setHeight(box.height() / 2);
                if (item.shape == TShapeKind::VerticalLine)
                    box.setLeft(box.center().x());
                html += QStringLiteral("<div style=\"%1;%2\"></div>\n").arg(Box(box), border);
                break;
            }
            case TReportItemKind::Bar: {
                // The bar leaves a fifth of the height free above and below, so a 5 mm item shows
                // a 3 mm bar. It grows from the left: fraction 0.25 of 40 mm is 10 mm.
                QRectF bar = item.rectMm.adjusted(0, item.rectMm.height() * 0.2, 0, -item.rectMm.height() * 0.2);
                bar.setWidth(bar.width() * item.fraction);
                html += QStringLiteral("<div style=\"%1;background:%2\"></div>\n").arg(Box(bar), CssColor(item.color));
                break;
            }
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html;
}
