/*
 * Fills a report's header, footer and detail band from a list of text lines. The bands are set up
 * once; at layout time BeforePrint rewinds a shared index, and NeedData then hands out one
 * tab-expanded line per call until the list ends.
 */
#include "ui/report/TextReport.h"

#include <memory>

QString ExpandTabs(const QString& line, int tabSize)
{
    if (!line.contains(QLatin1Char('\t')) || tabSize <= 0)
        return line;
    QString out;
    out.reserve(line.size() + tabSize);
    for (const QChar c : line) {
        // With tabSize 8, a tab after 3 characters adds 5 spaces; one that already stands on a
        // stop adds a full 8.
        if (c == QLatin1Char('\t'))
            out.append(QString(tabSize - out.size() % tabSize, QLatin1Char(' ')));
        else
            out.append(c);
    }
    return out;
}

void BuildTextReport(TReport& report, const QString& title, const QStringList& lines, const QFont& font)
{
    report.title = title;
    report.font = font;
    // A font given in pixels would shrink to nothing on the report's
    // high-resolution pages.
    if (report.font.pointSizeF() <= 0)
        report.font.setPointSizeF(10);
    const QSizeF sheet = report.page.SizeMm();
    const double width = sheet.width() - report.page.marginsMm.left() - report.page.marginsMm.right();

    QFont bold = report.font;
    bold.setBold(true);
    TReportBand& header = report.PageHeader();
    header.ClearItems();
    header.SetHeight(9);
    header.Add(TReportItem::Label(QRectF(0, 0, width, 6), title).WithFont(bold));
    header.Add(TReportItem::Shape(QRectF(0, 0, width, 7), TShapeKind::BottomLine));

    TReportBand& footer = report.PageFooter();
    footer.ClearItems();
    footer.SetHeight(7);
    footer.Add(TReportItem::Shape(QRectF(0, 0, width, 7), TShapeKind::TopLine));
    footer.Add(TReportItem::Field(QRectF(0, 1, width, 6), TSystemField::PageNumberOfCount)
                   .Aligned(Qt::AlignRight | Qt::AlignVCenter));

    // One detail row per text line; the memo stretches the row to as many
    // printed lines as the text line needs.
    auto text = std::make_shared<QStringList>();
    text->reserve(lines.size());
    for (const QString& line : lines)
        text->append(ExpandTabs(line));
    auto next = std::make_shared<int>(0);
    TReportBand& detail = report.Detail();
    detail.ClearItems();
    detail.SetHeight(0);
    detail.Add(TReportItem::Memo(QRectF(0, 0, width, 0), QString(), QStringLiteral("line")));
    // A hook set earlier still runs, after the rewind, and its result is passed on. The rewind
    // lets the same report be laid out more than once.
    auto before = report.BeforePrint;
    report.BeforePrint = [next, before] {
        *next = 0;
        return before ? before() : true;
    };
    // The list and the index are shared with the callback, but the band is captured by reference
    // and must stay where it is while the callback is in use.
    detail.NeedData = [text, next, &detail] {
        if (*next >= text->size())
            return false;
        detail.SetText(QStringLiteral("line"), text->at((*next)++));
        return true;
    };
    report.keepAlive.push_back(text);
}
