/*
 * Turns a report into recorded pages in two passes. Layouter::Run asks the data bands for rows,
 * sends each band through Print, which takes a snapshot with Shoot, and lets PlaceShot find it a
 * page; the result is a list of items with sheet positions. LayOutReport then fills in the page
 * numbers, which need the final count, and draws each page's items into its picture. Text is
 * measured on a QPicture in both passes' units, so the lines broken in the first fit in the
 * second. The Layouter's vertical position, page flags, sums and kept bands are shared by all its
 * methods, and one object serves one run.
 */
#include "ui/report/ReportLayout.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>

#include <map>

// Each "%d" takes the next number and "%%" prints one percent sign. "Page %d of %d" with 3 and 12
// gives "Page 3 of 12"; a "%d" with no number left, or a lone "%" at the end, is copied as it
// stands.
QString FillNumbers(const QString& format, std::initializer_list<int> numbers)
{
    QString out;
    auto next = numbers.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()) {
            if (format[i + 1] == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if (format[i + 1] == QLatin1Char('d') && next != numbers.end()) {
                out += QString::number(*next++);
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

namespace {

// An empty picture stands in for the page, so fonts are measured at the resolution the pages are
// recorded at.
const QPaintDevice& MeasureDevice()
{
    static const QPicture device;
    return device;
}

QFont PrintFont(const QFont& font)
{
    // Unhinted glyphs measure the same at every resolution, so lines laid
    // out here fit again on a printer or in a PDF.
    QFont f = font;
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double ToMm(double recordUnits)
{
    return recordUnits * 25.4 / TReportDocument::RecordDpi();
}

// Returns at least one line, even for empty text, because splitting an empty string still yields
// one paragraph.
QStringList WrapText(const QString& text, const QFont& font, double widthMm)
{
    QStringList lines;
    const double width = TReportDocument::MmToRecord(widthMm);
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        // A blank line in the text is kept as an empty string, so it takes up a line's height:
        // "a", two breaks and "b" give three lines.
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font, const_cast<QPaintDevice*>(&MeasureDevice()));
        QTextOption option;
        // Breaks between words where possible, but inside a word that is wider than the memo
        // rather than let it stick out.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax(1.0, width));
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // The space at a break belongs to the line before it and would push right-aligned or
            // centred text out of place.
            while (piece.endsWith(QLatin1Char(' ')))
                piece.chop(1);
            lines << piece;
        }
        layout.endLayout();
    }
    return lines;
}

// Tries the C locale first, so "1.5" means the same everywhere, then the user's, where "1,5" may
// be a number too. The value counts only when the result is true.
bool ReadNumber(const QString& text, double& value)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale().toDouble(trimmed, &ok);
    return ok;
}

// A band's items as they print for the current row.
struct BandShot {
    const TReportBand* band = nullptr;
    TBandKind kind = TBandKind::Detail;
    double height = 0;
    bool keepWithNext = false;
    std::vector<TPlacedItem> items;  // rectMm relative to the band
};

class Layouter {
public:
    Layouter(TReport& report, const QDateTime& printTime) : report_(report), printTime_(printTime) {}

    TReportDocument Run();

private:
    double PageHeight() const { return report_.page.SizeMm().height(); }
    double BodyTop() const { return report_.page.marginsMm.top(); }
    double BodyBottom() const
    {
        // Room for the footer is set aside on every page, even one where it won't print. An A4
        // sheet with 12.7 mm margins and a 6 mm footer ends its body at 297 - 12.7 - 6 = 278.3 mm.
        const TReportBand* footer = report_.PageFooterBand();
        return PageHeight() - report_.page.marginsMm.bottom() - (footer ? footer->Height() : 0);
    }

    BandShot Shoot(const TReportBand& band, int sumLevel) const;
    // Places the band unless its hook skips it; true when it was placed.
    bool Print(TReportBand* band, int sumLevel = -1);
    void PlaceShot(BandShot shot);
    // Places the bands kept back to go with the one now placed.
    void PlaceKept(const BandShot& next);
    void Put(const BandShot& shot, int piece);
    void EnsurePage();
    void StartPage();
    void FinishPage(bool last);
    void AddSums(const BandShot& shot);
    // A report that never runs out of rows stops at the page limit.
    bool Truncated()
    {
        // Once set, the flag stays set, and Print then places no further bands.
        if (doc_.PageCount() >= report_.maxPages)
            doc_.truncated = true;
        return doc_.truncated;
    }

    TReport& report_;
    QDateTime printTime_;
    TReportDocument doc_;
    // Top of the next band, in millimetres from the sheet's upper edge.
    double y_ = 0;
    bool pageOpen_ = false;
    // A page break asked for but not yet made. It waits for the next body band, so a request after
    // the last band leaves no blank page behind.
    bool newPageWanted_ = false;
    // True until a body band is placed on the page. Moving a band on for lack of room is allowed
    // only when this is false, since a fresh page could offer nothing better and the search for
    // room would never end.
    bool bodyEmpty_ = true;
    // Set while headers, title, repeated group headers or the footer go down. These are put at y_
    // without a check for room, so that starting a page can't start another one.
    bool inPageFrame_ = false;
    // Groups whose header has been handled and whose footer has not, counted from the outermost.
    int openGroups_ = 0;
    // Sums of named detail items: one map per group level, the last for
    // the whole report.
    std::vector<std::map<QString, double>> sums_;
    // Snapshots rather than pointers to bands, because NeedData may have refilled a band's items
    // before the kept ones are placed.
    std::vector<BandShot> kept_;
};

// Copies the items as they stand now, so the band can be refilled for the next row at once.
// sumLevel picks the map that sum items read; -1 leaves their text alone.
BandShot Layouter::Shoot(const TReportBand& band, int sumLevel) const
{
    BandShot shot;
    shot.band = &band;
    shot.kind = band.Kind();
    shot.height = band.Height();
    shot.keepWithNext = band.keepWithNext;
    for (const TReportItem& item : band.Items()) {
        TPlacedItem placed;
        placed.kind = item.kind;
        placed.band = band.Kind();
        placed.name = item.name;
        placed.rectMm = item.rect;
        placed.text = item.text;
        placed.font = PrintFont(item.font.value_or(report_.font));
        placed.alignment = item.alignment;
        placed.color = item.color;
        placed.image = item.image;
        placed.shape = item.shape;
        placed.penWidthMm = item.penWidthMm;
        switch (item.kind) {
        case TReportItemKind::Memo: {
            placed.lines = WrapText(item.text, placed.font, item.rect.width());
            // From here on the wrapped lines are the memo's only text.
            placed.text.clear();
            placed.lineHeightMm = ToMm(QFontMetricsF(placed.font, &MeasureDevice()).lineSpacing());
            // A memo can stretch its band but never shrink it: one starting at 1 mm with three
            // lines of 4.5 mm needs 14.5 mm, so a 6 mm band grows to 14.5.
            const double needed = item.rect.top() + placed.lines.size() * placed.lineHeightMm;
            placed.rectMm.setHeight(qMax(item.rect.height(), placed.lines.size() * placed.lineHeightMm));
            shot.height = qMax(shot.height, needed);
            break;
        }
        case TReportItemKind::SystemField:
            placed.isField = true;
            placed.field = item.field;
            break;
        case TReportItemKind::Bar:
            // The share is held between 0 and 1: 30 of 120 gives 0.25 and 150 of 120 a full bar. A
            // maximum of zero or less gives an empty bar instead of a division by zero.
            placed.fraction = item.maximum > 0 ? qBound(0.0, item.value / item.maximum, 1.0) : 0.0;
            break;
        case TReportItemKind::Drawing: {
            const QRectF target = TReportDocument::MmToRecord(QRectF(QPointF(0, 0), item.rect.size()));
            // The drawing is recorded now, while the callback still sees the current row's data;
            // later passes only replay it. The painter ends with this block, before the item is
            // moved into the shot.
            QPainter painter(&placed.art);
            if (item.drawer) {
                if (item.rotated) {
                    painter.translate(target.center());
                    painter.rotate(90);
                    // The callback gets the rectangle with its sides swapped and centred on the
                    // origin, so after the turn it covers the item exactly: for 60 by 40 it draws
                    // into 40 by 60.
                    const QSizeF turned = target.size().transposed();
                    item.drawer(painter, QRectF(QPointF(-turned.width() / 2, -turned.height() / 2), turned));
                } else {
                    item.drawer(painter, target);
                }
            }
            break;
        }
        default:
            break;
        }
        if (!item.sumOf.isEmpty() && sumLevel >= 0 && sumLevel < int(sums_.size())) {
            const auto found = sums_[size_t(sumLevel)].find(item.sumOf);
            // A name that has not been summed yet prints as zero.
            const double sum = found == sums_[size_t(sumLevel)].end() ? 0.0 : found->second;
            placed.text = QLocale::c().toString(sum, 'f', item.sumDecimals);
        }
        shot.items.push_back(std::move(placed));
    }
    return shot;
}

// Opens the first page or carries out a wanted page break; at the page limit the open page is kept
// instead.
void Layouter::EnsurePage()
{
    if (pageOpen_ && Truncated())
        return;
    if (!pageOpen_ || newPageWanted_) {
        if (pageOpen_)
            FinishPage(false);
        StartPage();
    }
}

void Layouter::StartPage()
{
    doc_.pages.emplace_back();
    pageOpen_ = true;
    newPageWanted_ = false;
    y_ = BodyTop();
    inPageFrame_ = true;
    const bool first = doc_.pages.size() == 1;
    // The header's onFirstPage setting matters on page one alone; on later pages it prints
    // regardless.
    if (TReportBand* header = report_.PageHeaderBand(); header && (!first || header->onFirstPage))
        Print(header);
    if (first)
        Print(report_.TitleBand());
    Print(report_.ColumnHeaderBand());
    // Group headers kept back for this page print after it begins.
    int keptHeaders = 0;
    for (const BandShot& kept : kept_)
        keptHeaders += kept.kind == TBandKind::GroupHeader ? 1 : 0;
    // A kept header will still print itself on this page, so repeating it would show it twice.
    // With two groups open and the inner header kept, only level 0 is repeated.
    for (int level = 0; level < openGroups_ - keptHeaders; ++level) {
        TReportGroup& group = report_.Groups()[size_t(level)];
        if (group.repeatHeader)
            Print(group.header.get(), level);
    }
    inPageFrame_ = false;
    // Only the frame has been placed so far, which does not count as body.
    bodyEmpty_ = true;
}

// Calls the footer's hook and Put directly, because Print refuses to work once the page limit is
// reached and the last page would lose its footer.
void Layouter::FinishPage(bool last)
{
    TReportBand* footer = report_.PageFooterBand();
    if (footer && (!last || footer->onLastPage)) {
        // The footer sits at the foot of the page wherever the body ended.
        y_ = PageHeight() - report_.page.marginsMm.bottom() - footer->Height();
        inPageFrame_ = true;
        TBandPrintChoice choice;
        if (footer->BeforePrint)
            footer->BeforePrint(choice);
        if (choice.print)
            Put(Shoot(*footer, -1), 0);
        inPageFrame_ = false;
    }
    pageOpen_ = false;
}

void Layouter::Put(const BandShot& shot, int piece)
{
    TReportPage& page = doc_.pages.back();
    const double left = report_.page.marginsMm.left();
    const double width = report_.page.SizeMm().width() - left - report_.page.marginsMm.right();
    // The band is recorded across the full width between the margins, and its items are moved from
    // band to sheet coordinates.
    page.bands.push_back(TPlacedBand{shot.kind, QRectF(left, y_, width, shot.height), piece});
    for (const TPlacedItem& item : shot.items) {
        TPlacedItem placed = item;
        placed.rectMm.translate(left, y_);
        page.items.push_back(std::move(placed));
    }
    y_ += shot.height;
    if (!inPageFrame_)
        bodyEmpty_ = false;
}

// Takes its own copy, since the loop cuts the shot down as pieces are placed. Frame bands go
// straight down, bands to be kept wait, and others are placed whole, moved on or split.
void Layouter::PlaceShot(BandShot shot)
{
    if (inPageFrame_) {
        Put(shot, 0);
        return;
    }
    // Comes before the band is kept, so a wanted page break happens ahead of a group header and
    // not between it and its first row.
    EnsurePage();
    if (shot.keepWithNext) {
        kept_.push_back(std::move(shot));
        return;
    }
    PlaceKept(shot);
    const double bodyHeight = BodyBottom() - BodyTop();
    int piece = 0;
    for (;;) {
        const double room = BodyBottom() - y_;
        // The small allowance stops rounding in the added heights from pushing out a band that
        // fits exactly.
        if (shot.height <= room + 1e-9) {
            Put(shot, piece);
            return;
        }
        // The band moves on whole when it fits on a fresh page; a band
        // taller than that breaks between the lines of its memos.
        double fixedHeight = piece == 0 ? shot.band->Height() : 0.0;
        // After the turn bodyEmpty_ is true, so this branch can't be taken twice in a row. A band
        // too tall for any page also moves on when not even its designed height fits here.
        if (!bodyEmpty_ && (shot.height <= bodyHeight || fixedHeight > room)) {
            FinishPage(false);
            StartPage();
            continue;
        }
        // The shot is divided in two: first takes what fits in the room left, rest goes to the
        // next page.
        BandShot first = shot, rest = shot;
        first.items.clear();
        rest.items.clear();
        first.height = qMax(fixedHeight, 0.0);
        rest.height = 0;
        bool split = false;
        for (const TPlacedItem& item : shot.items) {
            // Only memos are carried into rest, so labels, shapes and the like print once, with
            // the first piece.
            if (item.kind != TReportItemKind::Memo) {
                if (piece == 0 || item.rectMm.bottom() <= room)
                    first.items.push_back(item);
                continue;
            }
            const double top = item.rectMm.top();
            // Whole lines only: with 100 mm of room, a memo at 2 mm and lines of 4 mm, 98 / 4
            // gives 24 lines. The allowance keeps 24 from becoming 23 through rounding.
            int fit = item.lineHeightMm > 0 ? int((room - top) / item.lineHeightMm + 1e-9) : int(item.lines.size());
            // A page that holds not even one line still takes one, so that
            // the memo always comes to an end.
            fit = qBound(bodyEmpty_ ? 1 : 0, fit, int(item.lines.size()));
            if (fit < item.lines.size())
                split = true;
            TPlacedItem head = item, tail = item;
            head.lines = item.lines.mid(0, fit);
            head.rectMm.setHeight(fit * item.lineHeightMm);
            tail.lines = item.lines.mid(fit);
            // The remaining lines start at the top of the next piece, without the offset the memo
            // had in the band.
            tail.rectMm = QRectF(item.rectMm.left(), 0, item.rectMm.width(), tail.lines.size() * item.lineHeightMm);
            if (!head.lines.isEmpty())
                first.items.push_back(head);
            if (!tail.lines.isEmpty()) {
                rest.items.push_back(tail);
                rest.height = qMax(rest.height, tail.rectMm.height());
            }
            first.height = qMax(first.height, top + head.rectMm.height());
        }
        if (!split || rest.items.empty()) {
            // Nothing to break (a fixed band taller than a page): clip it.
            shot.height = qMin(shot.height, room);
            Put(shot, piece);
            return;
        }
        // A broken band fills its page to the bottom of the body.
        first.height = room;
        Put(first, piece);
        FinishPage(false);
        // Leaves with the page already closed, so Run does not print a second footer on it.
        if (Truncated())
            return;
        StartPage();
        // From the second piece on the band's designed height no longer counts; only the remaining
        // lines decide.
        shot = rest;
        ++piece;
    }
}

void Layouter::PlaceKept(const BandShot& next)
{
    if (kept_.empty())
        return;
    // The kept bands and the one after them are treated as one block. It moves to a new page only
    // if it fits there whole, since otherwise the move would gain nothing.
    double needed = next.height;
    for (const BandShot& shot : kept_)
        needed += shot.height;
    if (!bodyEmpty_ && y_ + needed > BodyBottom() + 1e-9 && needed <= BodyBottom() - BodyTop()) {
        FinishPage(false);
        StartPage();
    }
    // The list is emptied only after a possible page turn, because StartPage counts the kept
    // headers in it, but before placing, because PlaceShot comes back here and must find it empty.
    std::vector<BandShot> kept;
    kept.swap(kept_);
    for (const BandShot& shot : kept) {
        BandShot alone = shot;
        // Without this the band would be kept again instead of placed.
        alone.keepWithNext = false;
        PlaceShot(alone);
    }
}

bool Layouter::Print(TReportBand* band, int sumLevel)
{
    if (!band || Truncated())
        return false;
    // The hook runs before the snapshot is taken, so texts it changes in the band still reach the
    // page.
    TBandPrintChoice choice;
    if (band->BeforePrint)
        band->BeforePrint(choice);
    if (!choice.print)
        return false;
    BandShot shot = Shoot(*band, sumLevel);
    // A band that asks for a new page after it has nothing to keep with.
    if (choice.newPageAfter)
        shot.keepWithNext = false;
    PlaceShot(shot);
    // Only detail rows feed the sums and the exported rows; sub-detail rows do not. PlaceShot
    // worked on a copy, so the items here are still complete, even if the band was split.
    if (band->Kind() == TBandKind::Detail)
        AddSums(shot);
    if (choice.newPageAfter && !inPageFrame_)
        newPageWanted_ = true;
    return true;
}

// Records the row's named texts and adds those that read as numbers to every level at once, so a
// row counts for each of its groups and for the whole report.
void Layouter::AddSums(const BandShot& shot)
{
    std::vector<std::pair<QString, QString>> fields;
    for (const TPlacedItem& item : shot.items) {
        if (item.name.isEmpty())
            continue;
        // Shoot has emptied a memo's text, so it is put together again from the wrapped lines.
        const QString text = item.kind == TReportItemKind::Memo ? item.lines.join(QLatin1Char('\n')) : item.text;
        fields.emplace_back(item.name, text);
        double value = 0;
        if (ReadNumber(text, value))
            for (auto& level : sums_)
                level[item.name] += value;
    }
    // Rows without named fields (headings, group lines) are no data.
    if (!fields.empty())
        doc_.detailRows.push_back(std::move(fields));
}

TReportDocument Layouter::Run()
{
    doc_.title = report_.title;
    doc_.page = report_.page;
    if (!printTime_.isValid())
        printTime_ = QDateTime::currentDateTime();
    if (report_.BeforePrint && !report_.BeforePrint())
        return std::move(doc_);

    auto& groups = report_.Groups();
    // One map per group plus a last one for the summary, which is never cleared during the run.
    sums_.assign(groups.size() + 1, {});
    const int summaryLevel = int(groups.size());
    std::vector<QVariant> keys(groups.size());
    bool anyRow = false;
    // Opens a page before any row is asked for, so a report without rows still shows its title and
    // headers.
    EnsurePage();

    if (TReportBand* detail = report_.DetailBand()) {
        bool once = !detail->NeedData;
        // The limit is tested first, so no row is fetched that could not be printed.
        while (!Truncated() && (once || detail->NeedData())) {
            // Stays 0 for the first row, which opens every group without closing any.
            size_t changed = 0;
            std::vector<QVariant> now(groups.size());
            for (size_t i = 0; i < groups.size(); ++i)
                now[i] = groups[i].key ? groups[i].key() : QVariant();
            if (anyRow) {
                // Starts as "no change"; the first differing key from the outside then decides. If
                // level 1 of three changes, footers 2 and 1 print, then headers 1 and 2, even when
                // key 2 is the same.
                changed = groups.size();
                for (size_t i = 0; i < groups.size(); ++i)
                    if (now[i] != keys[i]) {
                        changed = i;
                        break;
                    }
                // NeedData has already loaded the next row here, so a footer's own texts would
                // show that row. Its sums still belong to the finished group, as they are added
                // only when a detail band prints.
                for (size_t level = groups.size(); level-- > changed;) {
                    Print(groups[level].footer.get(), int(level));
                    // Lowered after the footer is printed, so a page begun for the footer still
                    // repeats its group's header.
                    openGroups_ = int(level);
                }
            }
            for (size_t level = changed; level < groups.size(); ++level) {
                // The old totals can go only now, after the footer has read them.
                sums_[level].clear();
                // With nothing placed yet the page is already fresh. A kept outer header does not
                // count as placed, so two nested groups that both start a page share one.
                if (groups[level].startsPage && !bodyEmpty_)
                    newPageWanted_ = true;
                Print(groups[level].header.get(), int(level));
                // Raised after the header is printed, so a page begun for it does not repeat it as
                // well.
                openGroups_ = int(level) + 1;
            }
            keys = now;
            anyRow = true;
            Print(detail);
            for (const auto& sub : report_.SubDetails()) {
                if (!sub->NeedData) {
                    Print(sub.get());
                    continue;
                }
                // Asked again under every detail row, so the callback has to start over after it
                // has answered false.
                while (!Truncated() && sub->NeedData())
                    Print(sub.get());
            }
            if (once)
                break;
        }
    }
    // The last groups have no following row to close them. With no rows at all, no header was
    // printed and no footer is due.
    if (anyRow)
        for (size_t level = groups.size(); level-- > 0;) {
            Print(groups[level].footer.get(), int(level));
            openGroups_ = int(level);
        }
    Print(report_.SummaryBand(), summaryLevel);
    if (pageOpen_) {
        // Bands still waiting for a successor are placed now; an empty shot of height 0 stands in
        // for it.
        PlaceKept(BandShot());
        FinishPage(true);
    }
    return std::move(doc_);
}

// The page number counts from 1. Only the number fields use the item's format; date and time
// follow the default locale's short form.
QString FieldText(const TPlacedItem& item, int page, int count, const QDateTime& time)
{
    switch (item.field) {
    case TSystemField::PageNumber:
        return FillNumbers(item.text.isEmpty() ? QStringLiteral("%d") : item.text, {page});
    case TSystemField::PageCount:
        return FillNumbers(item.text.isEmpty() ? QStringLiteral("%d") : item.text, {count});
    case TSystemField::PageNumberOfCount:
        return FillNumbers(item.text.isEmpty() ? QStringLiteral("Page %d of %d") : item.text, {page, count});
    case TSystemField::Date:
        return QLocale().toString(time.date(), QLocale::ShortFormat);
    case TSystemField::Time:
        return QLocale().toString(time.time(), QLocale::ShortFormat);
    case TSystemField::DateTime:
        return QLocale().toString(time, QLocale::ShortFormat);
    }
    return QString();
}

// Draws in record units at the item's place on the sheet. Items are drawn in placing order, so
// later ones cover earlier ones.
void DrawItem(QPainter& painter, const TPlacedItem& item)
{
    const QRectF rect = TReportDocument::MmToRecord(item.rectMm);
    const double penWidth = TReportDocument::MmToRecord(item.penWidthMm);
    switch (item.kind) {
    case TReportItemKind::Label:
    case TReportItemKind::SystemField:
        painter.setFont(item.font);
        painter.setPen(item.color);
        painter.drawText(rect, int(item.alignment) | Qt::TextSingleLine, item.text);
        break;
    case TReportItemKind::Memo: {
        painter.setFont(item.font);
        painter.setPen(item.color);
        const double lineHeight = TReportDocument::MmToRecord(item.lineHeightMm);
        for (int i = 0; i < item.lines.size(); ++i) {
            const QRectF line(rect.left(), rect.top() + i * lineHeight, rect.width(), lineHeight);
            // The lines were stacked during layout, so only the horizontal part of the alignment
            // still applies.
            painter.drawText(line, int(item.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine,
                             item.lines[i]);
        }
        break;
    }
    case TReportItemKind::Image:
        if (!item.image.isNull())
            painter.drawImage(rect, item.image);
        break;
    case TReportItemKind::Shape: {
        painter.setPen(QPen(item.color, penWidth));
        painter.setBrush(Qt::NoBrush);
        switch (item.shape) {
        case TShapeKind::Frame:
            // Moved in by half the pen, so the stroke stays inside the rectangle: a pen of 4 on a
            // width of 100 is drawn from 2 to 98 and covers 0 to 100.
            painter.drawRect(rect.adjusted(penWidth / 2, penWidth / 2, -penWidth / 2, -penWidth / 2));
            break;
        case TShapeKind::TopLine:
            painter.drawLine(QLineF(rect.left(), rect.top() + penWidth / 2, rect.right(), rect.top() + penWidth / 2));
            break;
        case TShapeKind::BottomLine:
            painter.drawLine(QLineF(rect.left(), rect.bottom() - penWidth / 2, rect.right(), rect.bottom() - penWidth / 2));
            break;
        case TShapeKind::HorizontalLine:
            painter.drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
            break;
        case TShapeKind::VerticalLine:
            painter.drawLine(QLineF(rect.center().x(), rect.top(), rect.center().x(), rect.bottom()));
            break;
        case TShapeKind::FilledRect:
            painter.fillRect(rect, item.color);
            break;
        }
        break;
    }
    case TReportItemKind::Bar: {
        // The bar uses the middle 60 percent of the height: in an item of 40 by 5 mm, a share of
        // 0.25 fills 10 by 3 mm.
        QRectF bar = rect.adjusted(0, rect.height() * 0.2, 0, -rect.height() * 0.2);
        bar.setWidth(bar.width() * item.fraction);
        painter.fillRect(bar, item.color);
        break;
    }
    case TReportItemKind::Drawing:
        // The drawing was recorded from its own origin, so it is played at the item's corner.
        painter.drawPicture(rect.topLeft(), item.art);
        break;
    }
}

} // namespace

TReportDocument LayOutReport(TReport& report, const QDateTime& printTime)
{
    Layouter layouter(report, printTime);
    TReportDocument doc = layouter.Run();
    const QDateTime time = printTime.isValid() ? printTime : QDateTime::currentDateTime();
    const int count = doc.PageCount();
    for (int i = 0; i < count; ++i) {
        TReportPage& page = doc.pages[size_t(i)];
        // The field texts are stored in the items, not just drawn, so TextLines returns the
        // finished numbers too.
        for (TPlacedItem& item : page.items)
            if (item.isField)
                item.text = FieldText(item, i + 1, count, time);
        QPainter painter(&page.picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // The sheet's extent, so that players know the picture's size.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(TReportDocument::MmToRecord(QRectF(QPointF(0, 0), doc.page.SizeMm())));
        for (const TPlacedItem& item : page.items)
            DrawItem(painter, item);
    }
    return doc;
}
