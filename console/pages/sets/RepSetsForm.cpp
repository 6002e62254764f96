/*
 * Prints a list of text lines as a report with a title band, a detail band and a page footer. The
 * constructor builds the bands and hooks two callbacks to them: BeforePrint rewinds next_, and
 * NeedData then takes one line per call until the list ends. The callbacks hold this, so the
 * object must stay at its address while the report is in use.
 */
#include "console/pages/sets/RepSetsForm.h"

namespace {

constexpr double BandMm = 6;
constexpr double HeadingIndentMm = 4;
constexpr double NameIndentMm = 28;
constexpr double ValueMm = 100;
constexpr int MaxValueChars = 255;

} // namespace

TRepSetsForm::TRepSetsForm() : report_(std::make_unique<TReport>())
{
    TReport& r = *report_;
    TReportBand& title = r.Title();
    title.SetHeight(10);
    title.Add(TReportItem::Field(QRectF(0, 1, 60, 6), TSystemField::DateTime));
    title.Add(TReportItem::Label(QRectF(60, 1, 120, 6), QString(), QStringLiteral("RHeader")).Aligned(Qt::AlignRight | Qt::AlignVCenter));
    title.Add(TReportItem::Shape(QRectF(0, 0, 180, 9), TShapeKind::BottomLine));

    TReportBand& detail = r.Detail();
    detail.SetHeight(BandMm);
    detail.Add(TReportItem::Label(QRectF(NameIndentMm, 0, ValueMm - NameIndentMm, BandMm), QString(), QStringLiteral("SetName")));
    detail.Add(TReportItem::Label(QRectF(ValueMm, 0, 80, BandMm), QString(), QStringLiteral("SetValue")));
    detail.NeedData = [this] {
        // False ends the detail lines; next_ then stays at the end until BeforePrint or SetData
        // resets it.
        if (next_ >= lines_.size())
            return false;
        const QString line = lines_[next_++];
        // The same two items serve line after line, so both branches must set the text and left
        // edge again, or a heading's look would carry over to the next name.
        TReportBand& band = report_->Detail();
        TReportItem* name = band.Item(QStringLiteral("SetName"));
        TReportItem* value = band.Item(QStringLiteral("SetValue"));
        QString n, v;
        QFont font = report_->font;
        if (SplitLine(line, kind_, n, v)) {
            font.setPointSizeF(10);
            font.setBold(false);
            name->rect.setLeft(NameIndentMm);
            name->text = n;
            value->text = v.left(MaxValueChars);
        } else {
            font.setPointSizeF(11);
            font.setBold(true);
            // setLeft keeps the right edge at 100 mm, so a heading gets 96 mm of width where a
            // name gets 72.
            name->rect.setLeft(HeadingIndentMm);
            name->text = line;
            value->text.clear();
        }
        name->font = font;
        return true;
    };

    TReportBand& footer = r.PageFooter();
    footer.SetHeight(8);
    footer.Add(TReportItem::Shape(QRectF(0, 0, 180, 1), TShapeKind::TopLine));
    footer.Add(TReportItem::Field(QRectF(120, 1, 60, 6), TSystemField::PageNumber, QStringLiteral("Page %d"))
                   .Aligned(Qt::AlignRight | Qt::AlignVCenter));

    // Rewinding here lets the same data be laid out more than once, as for a preview and then a
    // print.
    r.BeforePrint = [this] {
        next_ = 0;
        return !lines_.isEmpty();
    };
}

void TRepSetsForm::SetData(const QString& title, const QStringList& lines, TReportLines kind)
{
    report_->title = title;
    report_->Title().SetText(QStringLiteral("RHeader"), title);
    lines_ = lines;
    kind_ = kind;
    next_ = 0;
}

bool TRepSetsForm::SplitLine(const QString& line, TReportLines kind, QString& name, QString& value)
{
    qsizetype at = -1;
    // "a=b|5" splits into "a=b" and "5" as a statistics line, but into "a" and "b|5" as a SET
    // line.
    if (kind == TReportLines::StatisticsLines)
        at = line.indexOf(u'|');
    if (at < 0)
        at = line.indexOf(u'=');
    if (at < 0)
        return false;
    name = line.left(at);
    value = line.mid(at + 1);
    return true;
}
