/*
 * Builds four printed reports: volume figures, volume restrictions, volume usage and directory
 * rights. Bind lays out bands of named items and hangs callbacks on the report; when it is
 * printed, BeforePrint rewinds the state and NeedData fills the named items for one row, returning
 * false at the end. Pies and small pictures are drawing items that share their data with the form
 * through shared pointers, so they show what the last row callback stored. The restrictions and
 * usage reports hold a server connection from Start until the last row or their destruction. Bind
 * has to come before printing, and the callbacks point back at the form, which must outlive the
 * printing.
 */
#include "console/files/reports/DiskReports.h"

#include "console/files/ops/VolInfoForm.h"
#include "netware/DiskSizes.h"
#include "netware/NDSContext.h"
#include "netware/NDSObjects.h"
#include "netware/ServerPaths.h"
#include "netware/Volumes.h"
#include "platform/CodePages.h"
#include "netware/client/VolumeEntries.h"

#include <QPainter>
#include <QHash>
#include <QPainterPath>

#include <algorithm>

#include <cmath>

using namespace diskreports;

namespace {

// Millimetres: A4 is 210 wide, less a margin of 12.7 on both sides, which leaves 184.6. Setup sets
// the same margins, so the two must change together.
constexpr double PageWidth = 210 - 2 * 12.7;
constexpr double Row = 5.5;

QFont ArialFont(int points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"), points);
    f.setBold(bold);
    return f;
}

// The pie in the upper part of the target, its legend lines below.
void DrawPie(QPainter& p, const QRectF& target, const TReportPie& pie)
{
    // Pen, brush and font are changed below, and the painter is shared with the items drawn
    // afterwards.
    p.save();
    // The pies are laid out in rectangles 70 mm wide, so this ratio turns millimetres into units
    // of whatever device is painted on.
    const double unit = target.width() / 70.0; // device units per millimetre
    QFont font = ArialFont(7);
    // Replaces the point size, so that the text scales with the target. Qt rejects a pixel size of
    // 0, hence the lower limit of 1.
    font.setPixelSize(std::max(1, int(3 * unit)));
    p.setFont(font);
    const double titleH = 5 * unit;
    p.setPen(Qt::black);
    p.drawText(QRectF(target.left(), target.top(), target.width(), titleH), Qt::AlignCenter, pie.title);
    const double legendLine = 4 * unit;
    // One line is reserved even without slices, so an empty pie does not spread over the legend's
    // place.
    const double legendH = legendLine * std::max<qsizetype>(pie.slices.size(), 1);
    // The circle takes what title, legend and gap leave. For the 70 by 88 mm capacity pie with
    // five slices that is 88 - 5 - 20 - 2 = 61 mm. A target too low for them gives a side of 0,
    // not a negative one.
    const double side = std::max(0.0, std::min(target.width(), target.height() - titleH - legendH - 2 * unit));
    const QRectF circle(target.left() + (target.width() - side) / 2, target.top() + titleH, side, side);
    double total = 0;
    // Negative values count as 0 here and in the spans and percentages below, so that the parts
    // still add up to the whole.
    for (const auto& s : pie.slices)
        total += std::max(0.0, s.value);
    p.setPen(QPen(Qt::black, 0.2 * unit));
    if (total > 0) {
        // Qt measures pie angles in sixteenths of a degree, counterclockwise from three o'clock;
        // 90 * 16 puts the first slice at twelve o'clock.
        double start = 90 * 16;
        for (const auto& s : pie.slices) {
            // A value that is a quarter of the total spans 0.25 * 5760 = 1440 units, or 90
            // degrees.
            const double span = std::max(0.0, s.value) / total * 360 * 16;
            p.setBrush(s.color);
            // A slice that fills the whole circle is drawn as an ellipse, because drawPie would
            // add a radius line to it.
            if (span >= 360 * 16 - 0.5)
                p.drawEllipse(circle);
            else if (span > 0)
                p.drawPie(circle, int(std::lround(start)), int(std::lround(span)));
            // The unrounded span is added up, so rounding of single slices does not build into a
            // gap before the last one.
            start += span;
        }
    } else {
        // Nothing to divide: only the outline is drawn, which is how an unread volume appears.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
    }
    double y = circle.bottom() + 2 * unit;
    for (const auto& s : pie.slices) {
        // Each share is rounded by itself, so the legend need not add up to 100: three equal
        // slices show 33% each. The check on total avoids a division by zero, and 4 is padded to
        // "04%".
        const int percent = total > 0 ? int(std::lround(std::max(0.0, s.value) / total * 100)) : 0;
        p.setBrush(s.color);
        p.drawRect(QRectF(target.left() + 2 * unit, y + 0.8 * unit, 2.4 * unit, 2.4 * unit));
        p.drawText(QRectF(target.left() + 6 * unit, y, target.width() - 6 * unit, legendLine), Qt::AlignVCenter,
                   QStringLiteral("%1% %2").arg(percent, 2, 10, QLatin1Char('0')).arg(s.label));
        y += legendLine;
    }
    p.restore();
}

TReportItem PieItem(const QRectF& rect, std::shared_ptr<TReportPie> pie)
{
    // The pie is captured by shared pointer and read only when the item is drawn, so NextVolume
    // can refill the same object for each volume without touching the layout.
    return TReportItem::Drawing(rect, [pie](QPainter& p, const QRectF& target) { DrawPie(p, target, *pie); });
}

QString KB(std::int64_t kb)
{
    return Grouped(kb) + QStringLiteral(" KB");
}

// A caption and its value (right-aligned, bold) on a band; the caption is
// named "c" + name so that it can be left empty.
void Figure(TReportBand& band, double x, double y, const QString& caption, const QString& name)
{
    // 48 mm of caption and 52 of value: placed at x = 80, the pair ends at 180 and stays within
    // the page width. The value starts empty and is later set through its name.
    band.Add(TReportItem::Label(QRectF(x, y, 48, Row), caption, QStringLiteral("c") + name));
    band.Add(TReportItem::Label(QRectF(x + 48, y, 52, Row), QString(), name)
                 .Aligned(Qt::AlignRight | Qt::AlignVCenter)
                 .WithFont(ArialFont(9, true)));
}

// The row of the restrictions and usage reports.
void ObjectRow(TReport& report)
{
    // Lays out both the column titles and the row. The name column takes 80 mm and three figure
    // columns 34 each, 182 in all. The item names given here are the ones ClearRow and SetRow look
    // for.
    TReportBand& header = report.ColumnHeader();
    header.SetHeight(7);
    const QFont bold = ArialFont(9, true);
    header.Add(TReportItem::Label(QRectF(0, 0, 80, 6), QStringLiteral("Object")).WithFont(bold));
    const char* captions[] = {"Limit", "Space in use", "Space available"};
    for (int i = 0; i < 3; ++i)
        header.Add(TReportItem::Label(QRectF(80 + i * 34, 0, 34, 6), QLatin1String(captions[i]))
                       .WithFont(bold)
                       .Aligned(Qt::AlignRight | Qt::AlignVCenter));
    header.Add(TReportItem::Shape(QRectF(0, 6.5, PageWidth, 0.3), TShapeKind::HorizontalLine));
    TReportBand& detail = report.Detail();
    detail.SetHeight(Row);
    detail.Add(TReportItem::Label(QRectF(0, 0, 80, Row), QString(), QStringLiteral("qUser")));
    // In the order of the captions above; the index alone ties a title to its column.
    const char* names[] = {"qLimit", "qInUse", "qAvail"};
    for (int i = 0; i < 3; ++i)
        detail.Add(TReportItem::Label(QRectF(80 + i * 34, 0, 34, Row), QString(), QLatin1String(names[i]))
                       .Aligned(Qt::AlignRight | Qt::AlignVCenter));
}

// The detail band is reused for each row, so without this a row that finds no data would repeat
// the texts of the one before.
void ClearRow(TReportBand& detail)
{
    for (const char* name : {"qUser", "qLimit", "qInUse", "qAvail"})
        detail.SetText(QLatin1String(name), QString());
}

// Leaves "qUser" alone; the caller sets the name.
void SetRow(TReportBand& detail, const TSpaceTexts& t)
{
    detail.SetText(QStringLiteral("qLimit"), t.limit);
    detail.SetText(QStringLiteral("qInUse"), t.inUse);
    detail.SetText(QStringLiteral("qAvail"), t.available);
}

} // namespace

// --- common -------------------------------------------------------------------

void TDiskReport::Setup(const QString& title, const QString& header)
{
    // Starting from an empty report drops the bands, groups and callbacks of an earlier Bind. For
    // that reason Setup has to run before Bind adds anything of its own.
    report_ = TReport();
    header_ = header;
    report_.title = title;
    report_.font = ArialFont(9);
    report_.page.paper = QPageSize(QPageSize::A4);
    report_.page.orientation = QPageLayout::Portrait;
    // These are the margins PageWidth is worked out from.
    report_.page.marginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    TReportBand& top = report_.PageHeader();
    top.SetHeight(10);
    top.Add(TReportItem::Field(QRectF(0, 0, 60, 5), TSystemField::DateTime).WithFont(ArialFont(8)));
    top.Add(TReportItem::Label(QRectF(60, 0, PageWidth - 60, 7), header, QStringLiteral("RHeader"))
                .Aligned(Qt::AlignRight | Qt::AlignVCenter)
                .WithFont(ArialFont(11, true)));
    TReportBand& foot = report_.PageFooter();
    foot.SetHeight(7);
    foot.Add(TReportItem::Shape(QRectF(0, 0.5, PageWidth, 0.3), TShapeKind::HorizontalLine));
    foot.Add(TReportItem::Field(QRectF(PageWidth - 40, 1.5, 40, 5), TSystemField::PageNumber, QStringLiteral("Page %d"))
                 .Aligned(Qt::AlignRight | Qt::AlignVCenter));
}

// --- Volume Information -----------------------------------------------------------

TRepVolForm::TRepVolForm()
    : capacity_(std::make_shared<TReportPie>()), entries_(std::make_shared<TReportPie>()),
      files_(std::make_shared<TReportPie>())
{
    capacity_->title = QStringLiteral("Capacity");
    entries_->title = QStringLiteral("Directory entries");
    files_->title = QStringLiteral("Files");
}

// One tall detail band holds all of a volume's figures, in three sections with a pie on the left
// and captions with values on the right. The prefixes v, e and f keep the sections' items apart,
// since "Available:" and "Total:" occur in more than one.
void TRepVolForm::Bind(ConnRef ref, const QString& serverName, const QStringList& volumes)
{
    ref_ = ref;
    volumes_ = volumes;
    Setup(QStringLiteral("Volume Information"), QStringLiteral("Volume Information on %1").arg(serverName));
    TReportBand& d = report_.Detail();
    // The lowest pie ends at 172 + 62 = 234 mm, so the band holds it and still fits an A4 page
    // between header and footer.
    d.SetHeight(238);
    d.Add(TReportItem::Label(QRectF(0, 0, PageWidth, 8), QString(), QStringLiteral("VolName")).WithFont(ArialFont(14, true)));
    d.Add(TReportItem::Label(QRectF(0, 8, PageWidth, Row), QString(), QStringLiteral("VolNote")));
    d.Add(PieItem(QRectF(0, 14, 70, 88), capacity_));
    double y = 14;
    for (const char* caption : {"Free:", "Compressed:", "Salvageable:", "Uncompressed:", "Reserved:", "Total:",
                                "Available:", "Used:", "NDS Object name:", "Volume compression ratio:",
                                "Average compression ratio:", "Installed name spaces:", "Volume number:",
                                "Block size:"}) {
        QString name = QLatin1String(caption);
        // The item name comes from the caption: "NDS Object name:" gives the value
        // "vNDSObjectname" and the caption item "cvNDSObjectname". NextVolume spells these names
        // out, so a changed caption needs the same change there.
        name.remove(u':').remove(u' ');
        Figure(d, 80, y, QLatin1String(caption), QStringLiteral("v") + name);
        y += Row;
    }
    d.Add(PieItem(QRectF(0, 106, 70, 62), entries_));
    y = 106;
    for (const char* caption : {"Available:", "Used:", "Total:"}) {
        QString name = QLatin1String(caption);
        Figure(d, 80, y, QLatin1String(caption), QStringLiteral("e") + name.remove(u':'));
        y += Row;
    }
    d.Add(PieItem(QRectF(0, 172, 70, 62), files_));
    y = 172;
    for (const char* caption : {"Uncompressed:", "Compressed:", "Erased:", "No compressible:", "Migrated:", "Total:"}) {
        // The case is kept: "No compressible:" becomes "fNocompressible".
        QString name = QLatin1String(caption);
        name.remove(u':').remove(u' ');
        Figure(d, 80, y, QLatin1String(caption), QStringLiteral("f") + name);
        y += Row;
    }
    // Rewinds the list, so the bound report can be run more than once; with no volumes it is
    // refused.
    report_.BeforePrint = [this] {
        index_ = 0;
        return !volumes_.isEmpty();
    };
    d.NeedData = [this] { return NextVolume(); };
    // A page of its own for each volume.
    d.BeforePrint = [this](TBandPrintChoice& choice) { choice.newPageAfter = index_ < volumes_.size(); };
}

// Fills the band for one volume and returns false only when the list is used up. A volume that
// cannot be read still returns true and gets its page, with a note in place of the figures.
bool TRepVolForm::NextVolume()
{
    if (index_ >= volumes_.size())
        return false;
    TReportBand& d = *report_.DetailBand();
    // The index moves on here, so during the last volume it equals the size of the list and the
    // page choice in Bind asks for no page after it.
    const QString name = volumes_[index_++];
    d.SetText(QStringLiteral("VolName"), name);
    // Removes the previous volume's values. Captions start with "c" and are kept, which works
    // because value names start with v, e, f or V; items without a name, such as the pies, are
    // passed over.
    for (TReportItem& item : d.Items())
        if (!item.name.isEmpty() && item.name != QLatin1String("VolName") && !item.name.startsWith(u'c'))
            item.text.clear();
    // Emptied before the reading, so a failed one leaves bare outlines and not the slices of the
    // volume before.
    capacity_->Clear();
    entries_->Clear();
    files_->Clear();
    TVolInfo r;
    const bool read = GetVolumeInfoByRef(ref_, name, r);
    d.SetText(QStringLiteral("VolNote"), read ? QString() : QStringLiteral("The volume's information cannot be read."));
    // ExtendedInfo means something only after a successful reading.
    const bool extended = read && r.ExtendedInfo;
    // The extended items are left out, captions included.
    for (const char* caption : {"cvCompressed", "cvNDSObjectname", "cvVolumecompressionratio",
                                "cvAveragecompressionratio", "cfUncompressed", "cfCompressed", "cfErased",
                                "cfNocompressible", "cfMigrated", "cfTotal"}) {
        TReportItem* item = d.Item(QLatin1String(caption));
        if (!item)
            continue;
        QString text;
        // The captions are written again for each volume, because an earlier one without extended
        // information may have blanked them in the same band.
        if (extended) {
            static const QHash<QString, QString> captions = {
                {QStringLiteral("cvCompressed"), QStringLiteral("Compressed:")},
                {QStringLiteral("cvNDSObjectname"), QStringLiteral("NDS Object name:")},
                {QStringLiteral("cvVolumecompressionratio"), QStringLiteral("Volume compression ratio:")},
                {QStringLiteral("cvAveragecompressionratio"), QStringLiteral("Average compression ratio:")},
                {QStringLiteral("cfUncompressed"), QStringLiteral("Uncompressed:")},
                {QStringLiteral("cfCompressed"), QStringLiteral("Compressed:")},
                {QStringLiteral("cfErased"), QStringLiteral("Erased:")},
                {QStringLiteral("cfNocompressible"), QStringLiteral("No compressible:")},
                {QStringLiteral("cfMigrated"), QStringLiteral("Migrated:")},
                {QStringLiteral("cfTotal"), QStringLiteral("Total:")}};
            text = captions.value(item->name);
        }
        item->text = text;
    }
    // The note and the blank figures are already in place, and true lets the page be printed.
    if (!read)
        return true;

    // Free space is added even at 0 and so keeps its legend line; the other parts appear only
    // above 0. Dividing all of them by 1024 leaves the shares unchanged.
    capacity_->Add(double(r.Free) / 1024, QStringLiteral("Free"), Qt::yellow);
    if (r.Uncompressed > 0)
        capacity_->Add(double(r.Uncompressed) / 1024, QStringLiteral("Uncompressed"), QColor(0x00, 0x80, 0x00));
    if (r.Reserved > 0)
        capacity_->Add(double(r.Reserved) / 1024, QStringLiteral("Reserved"), Qt::red);
    if (r.Compressed > 0)
        capacity_->Add(double(r.Compressed) / 1024, QStringLiteral("Compressed"), QColor(0x80, 0x00, 0x00));
    if (r.Salvageable > 0)
        capacity_->Add(double(r.Salvageable) / 1024, QStringLiteral("Salvageable"), QColor(0xC0, 0xC0, 0xC0));

    d.SetText(QStringLiteral("vTotal"), KB(r.Total));
    d.SetText(QStringLiteral("vFree"), KB(r.Free));
    d.SetText(QStringLiteral("vUncompressed"), KB(r.Uncompressed));
    // Salvageable space counts as available and not as used. With 600000 uncompressed, 30000
    // compressed and 10000 reserved, the next line gives 640000 KB used.
    d.SetText(QStringLiteral("vAvailable"), KB(r.Free + r.Salvageable));
    d.SetText(QStringLiteral("vUsed"), KB(r.Uncompressed + r.Compressed + r.Reserved));
    d.SetText(QStringLiteral("vSalvageable"), KB(r.Salvageable));
    d.SetText(QStringLiteral("vReserved"), KB(r.Reserved));
    d.SetText(QStringLiteral("vBlocksize"), KB(r.BlockSize));
    if (extended) {
        d.SetText(QStringLiteral("vCompressed"), KB(r.Compressed));
        d.SetText(QStringLiteral("vNDSObjectname"), r.ObjectName);
        // The two ratios as the volume information window shows them.
        int fileSaving = 0, volumeShare = 0;
        // The file saving comes first and the share of the volume second, while the lines below
        // print them the other way round. With 30000 KB left of 120000 the saving is 75 %.
        VolumeCompressionRatios(r, fileSaving, volumeShare);
        d.SetText(QStringLiteral("vVolumecompressionratio"), QStringLiteral("%1 %").arg(volumeShare));
        d.SetText(QStringLiteral("vAveragecompressionratio"), QStringLiteral("%1 %").arg(fileSaving));
    }

    if (r.AvailableDirEntries > 0)
        entries_->Add(r.AvailableDirEntries, QStringLiteral("Available"), QColor(0xFF, 0x00, 0xFF));
    // Compared before subtracting, so a volume with no used entries gets no slice.
    if (r.TotalDirEntries > r.AvailableDirEntries)
        entries_->Add(r.TotalDirEntries - r.AvailableDirEntries, QStringLiteral("Used"), Qt::blue);
    d.SetText(QStringLiteral("eTotal"), Grouped(r.TotalDirEntries));
    d.SetText(QStringLiteral("eAvailable"), Grouped(r.AvailableDirEntries));
    // Widened to 64 bits before the subtraction, so the difference cannot wrap: 5000 - 1200 gives
    // 3800.
    d.SetText(QStringLiteral("eUsed"), Grouped(std::int64_t(r.TotalDirEntries) - r.AvailableDirEntries));

    if (extended) {
        d.SetText(QStringLiteral("fUncompressed"), QString::number(r.TotalFiles));
        d.SetText(QStringLiteral("fCompressed"), QString::number(r.CompressedFiles));
        d.SetText(QStringLiteral("fErased"), QString::number(r.ErasedFiles));
        d.SetText(QStringLiteral("fNocompressible"), QString::number(r.NotCompressibleFiles));
        d.SetText(QStringLiteral("fMigrated"), QString::number(r.MigratedFiles));
        // Also summed in 64 bits. 900 uncompressed, 40 compressed, 7 erased and no migrated files
        // give 947.
        d.SetText(QStringLiteral("fTotal"), QString::number(std::int64_t(r.TotalFiles) + r.ErasedFiles +
                                                            r.MigratedFiles + r.CompressedFiles));
        // Added even at 0, unlike the two slices after it.
        files_->Add(r.TotalFiles, QStringLiteral("Uncompressed"), Qt::blue);
        if (r.CompressedFiles > 0)
            files_->Add(r.CompressedFiles, QStringLiteral("Compressed"), QColor(0x00, 0x80, 0x00));
        if (r.ErasedFiles > 0)
            files_->Add(r.ErasedFiles, QStringLiteral("Erased"), Qt::red);
    }
    // These two do not depend on the extended information, so they stand outside the block above.
    d.SetText(QStringLiteral("vVolumenumber"), QString::number(r.VolumeNumber));
    d.SetText(QStringLiteral("vInstallednamespaces"), NameSpacesText(r.NameSpaces));
    return true;
}

// --- Volume Restrictions --------------------------------------------------------------

TRepVolRestrForm::TRepVolRestrForm() = default;

// Printing may stop before the last row, and then the connection is still open.
TRepVolRestrForm::~TRepVolRestrForm()
{
    Close();
}

// The scan function is handed in and delivers a volume's restrictions in portions; an empty one
// makes Start refuse the report.
void TRepVolRestrForm::Bind(ConnRef ref, const QString& serverName, const QStringList& volumes, TRestrictionScan scan)
{
    ref_ = ref;
    volumes_ = volumes;
    scan_ = std::move(scan);
    Setup(QStringLiteral("Volume Restrictions"), QStringLiteral("Volume Restrictions on %1").arg(serverName));
    TReportBand& top = report_.PageHeader();
    // Raised from the 10 mm of Setup to make room for the volume line, which runs from 9 to 16.
    top.SetHeight(17);
    top.Add(TReportItem::Label(QRectF(0, 9, 20, 7), QStringLiteral("Volume:")));
    top.Add(TReportItem::Label(QRectF(20, 9, 100, 7), QString(), QStringLiteral("VolName")).WithFont(ArialFont(10, true)));
    ObjectRow(report_);
    report_.BeforePrint = [this] { return Start(); };
    report_.Detail().NeedData = [this] { return NextRow(); };
}

// Opens the connection and loads the first portion before any row is asked for. False means there
// is nothing to print or no connection.
bool TRepVolRestrForm::Start()
{
    // An earlier run that was broken off may have left its connection open, and the handle is
    // about to be overwritten.
    Close();
    if (volumes_.isEmpty() || !scan_)
        return false;
    // Covers the whole run and not a single volume: the empty row appears only if none of the
    // volumes gave a row.
    rowPrinted_ = false;
    volIndex_ = 0;
    if (nwclient::OpenConnByReference(ConnRef(ref_), 1, 0, handle_) != 0) {
        // 0 stands for "no connection", so Close will not try to close a handle that was never
        // opened.
        handle_ = 0;
        return false;
    }
    NextVolume();
    return true;
}

// Called from Start, after the last row and from the destructor. Setting the handle to 0 makes a
// repeated call do nothing.
void TRepVolRestrForm::Close()
{
    if (handle_ != 0)
        nwclient::CloseConn(handle_);
    handle_ = 0;
}

// Moves to the next volume and reads its first portion. The fields are reset first, so an early
// return leaves an empty portion and scanOk_ false, which NextRow takes for an ended list and goes
// on.
void TRepVolRestrForm::NextVolume()
{
    part_.clear();
    entryIndex_ = 0;
    scanOk_ = false;
    haveVolume_ = false;
    if (volIndex_ >= volumes_.size())
        return;
    // The index moves on before anything can fail, so a volume without a number is passed over and
    // not tried again endlessly.
    volName_ = volumes_[volIndex_++];
    report_.PageHeaderBand()->SetText(QStringLiteral("VolName"), volName_);
    if (nwclient::GetVolumeNumber(handle_, volName_, volNumber_) != 0)
        return;
    haveVolume_ = true;
    // Emptied first, because the result of the reading is not checked and the previous volume's
    // figures must not be used for this one.
    volInfo_ = TVolInfo();
    GetVolumeInfoByRef(ref_, volName_, volInfo_);
    sequence_ = 0;
    scanOk_ = scan_(handle_, volNumber_, sequence_, part_) == 0;
    // The next portion starts after the entries received so far: after 16 entries the next call
    // passes 16.
    sequence_ += std::uint32_t(part_.size());
}

// Returns one printable entry per call. The loop goes on over skipped entries, used-up portions
// and volumes without a list until it has a row or the volumes run out.
bool TRepVolRestrForm::NextRow()
{
    TReportBand& d = *report_.DetailBand();
    ClearRow(d);
    for (;;) {
        if (!scanOk_ || part_.isEmpty()) {
            // This volume's list has ended (or could not be read).
            if (volIndex_ >= volumes_.size())
                break;
            NextVolume();
            continue;
        }
        // The portion is used up, so the next one is fetched. If it comes back empty, the next
        // pass through the loop takes that as the end of this volume. Clearing part_ first makes
        // its size count new entries only.
        if (entryIndex_ >= part_.size()) {
            part_.clear();
            entryIndex_ = 0;
            scanOk_ = scan_(handle_, volNumber_, sequence_, part_) == 0;
            sequence_ += std::uint32_t(part_.size());
            continue;
        }
        const TRestrictionEntry e = part_[entryIndex_++];
        // Entries at or above NoLimit carry no restriction and do not belong in this report.
        if (e.restriction >= NoLimit)
            continue;
        // An object whose name cannot be found gets no row.
        const QString name = GetObjectName(handle_, e.objectId);
        if (name.isEmpty())
            continue;
        std::uint32_t limit = 0, used = 0;
        // The entry carries no figure for the space in use, so limit and usage are read together
        // here. A failed call still prints the name, and RestrictionTexts is told through read.
        const bool read = nwclient::GetObjectVolumeRestriction(handle_, volNumber_, e.objectId, limit, used) == 0;
        d.SetText(QStringLiteral("qUser"), name);
        SetRow(d, RestrictionTexts(read, limit, used, volInfo_));
        rowPrinted_ = true;
        return true;
    }
    // Setting the flag makes the following call pass this block and end the report.
    if (!rowPrinted_) {
        // A volume without restricted objects still prints one empty row.
        rowPrinted_ = true;
        return true;
    }
    Close();
    return false;
}

// --- Volume Usage ---------------------------------------------------------------------

TRepVolUsageForm::TRepVolUsageForm() = default;

TRepVolUsageForm::~TRepVolUsageForm()
{
    Close();
}

// Takes the users from the caller, so unlike the restrictions report it lists each of them, with
// or without a limit.
void TRepVolUsageForm::Bind(ConnRef ref, const QString& serverName, const QStringList& volumes, const QStringList& users)
{
    ref_ = ref;
    volumes_ = volumes;
    users_ = users;
    Setup(QStringLiteral("Volume Usage"), QStringLiteral("Volume Usage on %1").arg(serverName));
    TReportBand& top = report_.PageHeader();
    top.SetHeight(17);
    top.Add(TReportItem::Label(QRectF(0, 9, 20, 7), QStringLiteral("Volume")));
    top.Add(TReportItem::Label(QRectF(20, 9, 100, 7), QString(), QStringLiteral("VolLabel")).WithFont(ArialFont(10, true)));
    ObjectRow(report_);
    report_.BeforePrint = [this] { return Start(); };
    report_.Detail().NeedData = [this] { return NextRow(); };
}

// Prepares what all rows share: the connection, the volume's number and its figures. A missing
// volume number does not stop the report; the rows then stay empty.
bool TRepVolUsageForm::Start()
{
    Close();
    if (volumes_.isEmpty() || users_.isEmpty())
        return false;
    // Rewinds the user list for a repeated run.
    userIndex_ = 0;
    if (nwclient::OpenConnByReference(ConnRef(ref_), 1, 0, handle_) != 0) {
        handle_ = 0;
        return false;
    }
    // Asked once per connection and used by each row to choose how the name is shown.
    nds_ = IsNDSConnection(handle_);
    // Only the first volume of the list is reported.
    volName_ = volumes_.first();
    haveVolume_ = nwclient::GetVolumeNumber(handle_, volName_, volNumber_) == 0;
    volInfo_ = TVolInfo();
    GetVolumeInfoByRef(ref_, volName_, volInfo_);
    report_.PageHeaderBand()->SetText(QStringLiteral("VolLabel"), volName_);
    return true;
}

void TRepVolUsageForm::Close()
{
    if (handle_ != 0)
        nwclient::CloseConn(handle_);
    handle_ = 0;
}

// Gives one row per user, in the caller's order. If the volume, the object or its usage cannot be
// read, the row is still printed but stays blank, name included.
bool TRepVolUsageForm::NextRow()
{
    TReportBand& d = *report_.DetailBand();
    ClearRow(d);
    if (userIndex_ >= users_.size()) {
        Close();
        return false;
    }
    const QString user = users_[userIndex_++];
    const std::uint32_t id = GetObjectID(handle_, user);
    std::uint32_t limit = 0, used = 0;
    // Both 0 and 0xFFFFFFFF count as "no such object". The tests run from left to right, so the
    // server is asked only with a usable volume number and id.
    if (haveVolume_ && id != 0 && id != 0xFFFFFFFF &&
        nwclient::GetObjectVolumeRestriction(handle_, volNumber_, id, limit, used) == 0) {
        // On an NDS connection the name is read back through the id; if that gives nothing, the
        // name from the caller is shown.
        const QString shown = nds_ ? GetObjectName(handle_, id) : user;
        d.SetText(QStringLiteral("qUser"), shown.isEmpty() ? user : shown);
        SetRow(d, UsageTexts(limit, used, volInfo_));
    }
    return true;
}

// --- Directory information -----------------------------------------------------------

TRepDirForm::TRepDirForm()
    : filter_(std::make_shared<std::array<bool, 7>>()), trusteeKind_(std::make_shared<std::uint16_t>(0))
{
}

// Three levels: a group header per folder, a detail line per path with trustees, and a sub-detail
// row per trustee. NextTrusteePath and NextTrustee supply the two lower levels, while ReadPath
// fills the header whenever the folder changes.
void TRepDirForm::Bind(ConnRef ref, const QString& serverName, const QStringList& paths, bool includeInherited)
{
    ref_ = ref;
    paths_ = paths;
    // The sort ignores case; removeDuplicates then drops exact repeats.
    paths_.sort(Qt::CaseInsensitive);
    paths_.removeDuplicates();
    inherited_ = includeInherited;
    Setup(QStringLiteral("Directory information"), serverName);

    // The group follows the index of the current folder, so a changed currentPath_ is what starts
    // a new header.
    TReportGroup& group = report_.AddGroup([this] { return currentPath_; }, 92, 0);
    TReportBand& g = *group.header;
    // Keeps the header from standing alone at the foot of a page.
    g.keepWithNext = true;
    // The folder picture.
    g.Add(TReportItem::Drawing(QRectF(0, 1, 7, 6), [](QPainter& p, const QRectF& t) {
        p.save();
        p.setPen(QPen(Qt::black, t.width() / 40));
        p.setBrush(QColor(0xFF, 0xD8, 0x60));
        // The outline is given in fractions of the target, so the picture scales with the device.
        QPainterPath folder;
        folder.moveTo(t.left(), t.top() + t.height() * 0.2);
        folder.lineTo(t.left() + t.width() * 0.4, t.top() + t.height() * 0.2);
        folder.lineTo(t.left() + t.width() * 0.5, t.top() + t.height() * 0.35);
        folder.lineTo(t.right(), t.top() + t.height() * 0.35);
        folder.lineTo(t.right(), t.bottom());
        folder.lineTo(t.left(), t.bottom());
        folder.closeSubpath();
        p.drawPath(folder);
        p.restore();
    }));
    g.Add(TReportItem::Label(QRectF(9, 0, PageWidth - 9, 8), QString(), QStringLiteral("DirPath")).WithFont(ArialFont(12, true)));
    // The captions as a memo of their own, so that they line up with the
    // lines of the value memo beside them.
    g.Add(TReportItem::Memo(QRectF(0, 10, 40, Row),
                            QStringLiteral("DOS name:\nCreated:\nCreated by:\nLast Modified:\nLast archived:\n"
                                           "Archived by:\nMaximum space:")));
    // Seven captions stand beside this memo, so ReadPath must give it exactly seven lines in the
    // same order.
    g.Add(TReportItem::Memo(QRectF(40, 10, PageWidth - 40, Row), QString(), QStringLiteral("DI")));
    g.Add(TReportItem::Label(QRectF(0, 50, 40, Row), QStringLiteral("Attributes:")));
    g.Add(TReportItem::Memo(QRectF(40, 50, 80, Row), QString(), QStringLiteral("DA")));
    g.Add(TReportItem::Label(QRectF(0, 78, 48, Row), QStringLiteral("Inherited rights filter:")));
    // The index serves both FilterLetters and the seven flags of filter_, so the two must keep the
    // same order and length.
    for (int i = 0; i < int(FilterLetters.size()); ++i) {
        const QRectF box(50 + i * 7, 78, 6, Row);
        g.Add(TReportItem::Label(box, QString(QLatin1Char(FilterLetters[i].first)),
                                 QStringLiteral("ir") + QLatin1Char(FilterLetters[i].first))
                  .Aligned(Qt::AlignCenter));
        // The marker over a letter whose right the filter blocks.
        auto filter = filter_;
        // Reads the shared flags at the time of drawing, so the cross belongs to the folder
        // ReadPath has just loaded. A set flag means the right passes and draws nothing.
        g.Add(TReportItem::Drawing(box, [filter, i](QPainter& p, const QRectF& t) {
            if ((*filter)[i])
                return;
            p.save();
            p.setPen(QPen(Qt::red, t.width() / 12));
            const QRectF m = t.adjusted(t.width() * 0.2, t.height() * 0.15, -t.width() * 0.2, -t.height() * 0.15);
            p.drawLine(m.topLeft(), m.bottomRight());
            p.drawLine(m.topRight(), m.bottomLeft());
            p.restore();
        }));
    }
    g.Add(TReportItem::Label(QRectF(0, 85, PageWidth, 6), QString(), QStringLiteral("RightsLabel")).WithFont(ArialFont(9, true)));

    TReportBand& d = report_.Detail();
    d.SetHeight(6.5);
    d.Add(TReportItem::Label(QRectF(4, 0, PageWidth - 4, 6), QString(), QStringLiteral("STrPath")).WithFont(ArialFont(9, true)));

    // Repeated for each trustee below the path line.
    TReportBand& t = report_.AddSubDetail(Row + 0.5);
    t.Add(TReportItem::Shape(QRectF(8, 0, PageWidth - 8, Row), TShapeKind::Frame).WithFont(ArialFont(9)));
    // Colours the frame added just above, so no other item may be added in between.
    t.Items().back().color = QColor(0xC0, 0xC0, 0xC0);
    // NextTrustee stores the kind through this shared pointer before the row's picture is drawn.
    auto kind = trusteeKind_;
    t.Add(TReportItem::Drawing(QRectF(9, 0.8, 4, 4), [kind](QPainter& p, const QRectF& r) {
        // The object's kind: a user's head, a group's two heads, else a box.
        p.save();
        p.setPen(QPen(Qt::darkBlue, r.width() / 10));
        p.setBrush(QColor(0x60, 0x90, 0xE0));
        if (*kind == 1 || *kind == 2) {
            const int heads = *kind == 2 ? 2 : 1;
            for (int h = 0; h < heads; ++h) {
                // Two heads are moved 18 % of the width to either side; each is 40 % wide, so they
                // overlap slightly. A single head stays in the middle.
                const double dx = heads == 2 ? (h == 0 ? -r.width() * 0.18 : r.width() * 0.18) : 0;
                p.drawEllipse(QRectF(r.center().x() - r.width() * 0.2 + dx, r.top(), r.width() * 0.4, r.height() * 0.4));
                p.drawRect(QRectF(r.center().x() - r.width() * 0.3 + dx, r.top() + r.height() * 0.5, r.width() * 0.6,
                                  r.height() * 0.5));
            }
        } else {
            p.drawRect(r.adjusted(r.width() * 0.1, r.height() * 0.1, -r.width() * 0.1, -r.height() * 0.1));
        }
        p.restore();
    }));
    t.Add(TReportItem::Label(QRectF(15, 0, 110, Row), QString(), QStringLiteral("SubDetail")));
    for (int i = 0; i < int(FilterLetters.size()); ++i)
        t.Add(TReportItem::Label(QRectF(128 + i * 7, 0, 6, Row), QString(), QStringLiteral("t") + QLatin1Char(FilterLetters[i].first))
                  .Aligned(Qt::AlignCenter)
                  .WithFont(ArialFont(9, true)));

    // currentPath_ starts at -1, so the first folder, index 0, already counts as a change.
    // needPath_ makes the first call of NextTrusteePath load it.
    report_.BeforePrint = [this] {
        pathIndex_ = 0;
        currentPath_ = -1;
        needPath_ = true;
        report_.Groups().front().header->SetText(QStringLiteral("RightsLabel"),
                                                 inherited_ ? QStringLiteral("Inherited trustee rights:")
                                                            : QStringLiteral("Trustee rights:"));
        return !paths_.isEmpty();
    };
    d.NeedData = [this] { return NextTrusteePath(); };
    // Without trustees no row is printed, which keeps an empty frame from appearing under the
    // path.
    t.BeforePrint = [this](TBandPrintChoice& choice) { choice.print = !trustees_.isEmpty(); };
    t.NeedData = [this] { return NextTrustee(); };
}

// Fills the group header for one folder and gathers in trusteePaths_ the paths whose trustees are
// to be listed.
void TRepDirForm::ReadPath(const QString& path)
{
    TReportBand& g = *report_.Groups().front().header;
    // Cleared first, because an entry that is not found sets neither text and the previous
    // folder's would stay.
    g.SetText(QStringLiteral("DI"), QString());
    g.SetText(QStringLiteral("DA"), QString());
    g.SetText(QStringLiteral("DirPath"), path);
    trusteePaths_.clear();
    trustees_.clear();
    TNWEntryInfo info{};
    if (FindEntryInfoByRef(ref_, path, QString(), info)) {
        const auto when = [](std::uint16_t date, std::uint16_t time) {
            return NWDateTimeToText(PackNWDateTime(date, time), QString());
        };
        std::uint32_t maxSpace = 0, available = 0;
        QString limit;
        // A restriction that cannot be read must not cost the rest of the header, so an exception
        // is shown as "No limits", like a maximum of 0.
        try {
            GetDirSpaceRestriction(ref_, path, maxSpace, available);
            // Each unit counts as 4, so 256 gives 1024. It is widened to 64 bits first, because
            // the product may exceed 32 bits.
            limit = maxSpace == 0 ? QStringLiteral("No limits") : QString::number(std::uint64_t(maxSpace) * 4);
        } catch (const std::exception&) {
            limit = QStringLiteral("No limits");
        }
        // The name comes in the OEM code page with a length of its own, so it is converted by that
        // length.
        const QString name = platform::codepages::fromOem(QByteArrayView(info.name, info.nameLength));
        // The order has to match the caption memo in Bind, line for line.
        const QStringList lines = {name,
                                   when(info.creationDate, info.creationTime),
                                   GetObjectFullNameByRef(ref_, info.creatorId),
                                   when(info.modifyDate, info.modifyTime),
                                   when(info.archiveDate, info.archiveTime),
                                   GetObjectFullNameByRef(ref_, info.archiverId),
                                   limit};
        g.SetText(QStringLiteral("DI"), lines.join(u'\n'));
        // One line per set bit, in the order of the table and not of the bits: 0x21 gives
        // "Read-only" and "Archive".
        QStringList attrs;
        for (const auto& [bit, caption] :
             {std::pair{0x1u, "Read-only"}, std::pair{0x8000000u, "Don't Compress"},
              std::pair{0x2000000u, "Immediate Compression"}, std::pair{0x10000u, "Purge Immediate"},
              std::pair{0x20u, "Archive"}, std::pair{0x2u, "Hidden"}, std::pair{0x4u, "System"},
              std::pair{0x20000u, "Rename Inhibit"}, std::pair{0x40000u, "Delete Inhibit"}})
            if (info.attributes & bit)
                attrs << QLatin1String(caption);
        g.SetText(QStringLiteral("DA"), attrs.join(u'\n'));
        // A right that passes the filter gets a bold letter; a blocked one gets a plain letter and
        // the cross, through the shared flag.
        for (int i = 0; i < int(FilterLetters.size()); ++i) {
            const bool set = info.inheritedRightsMask & FilterLetters[i].second;
            (*filter_)[i] = set;
            if (TReportItem* letter = g.Item(QStringLiteral("ir") + QLatin1Char(FilterLetters[i].first)))
                letter->font = ArialFont(9, set);
        }
    }
    // Parents first: the list is sorted.
    QString p = path;
    // Climbs from the folder to its parents and keeps the paths that have trustees. Without
    // inherited rights only the folder itself is looked at; otherwise the loop ends when there is
    // no parent left.
    while (!p.isEmpty()) {
        if (HasTrustees(ref_, p) && !trusteePaths_.contains(p, Qt::CaseInsensitive))
            trusteePaths_ << p;
        if (!inherited_)
            break;
        p = ExtractParentPath(p);
    }
    trusteePaths_.sort(Qt::CaseInsensitive);
}

// Gives one line per trustee path of the current folder and then turns to the next folder.
// needPath_ asks for a new folder, and lineGiven_ tells whether the current one has had a line
// yet.
bool TRepDirForm::NextTrusteePath()
{
    TReportBand& d = *report_.DetailBand();
    for (;;) {
        if (needPath_) {
            if (pathIndex_ >= paths_.size())
                return false;
            // Set together with the header's contents, so that the group changes along with them.
            currentPath_ = pathIndex_;
            ReadPath(paths_[pathIndex_++]);
            trusteePathIndex_ = 0;
            lineGiven_ = false;
            needPath_ = false;
        }
        // Emptied before each line, so the blank line of a folder without trustees does not repeat
        // the rows of the line before.
        trustees_.clear();
        trusteeIndex_ = 0;
        if (trusteePathIndex_ < trusteePaths_.size()) {
            const QString tp = trusteePaths_[trusteePathIndex_++];
            d.SetText(QStringLiteral("STrPath"), tp);
            ListTrusteesByRef(ref_, tp, trustees_);
            // Sorted by name without regard to case, so the rows do not depend on the order the
            // server delivers.
            std::sort(trustees_.begin(), trustees_.end(), [](const TRightsObject& a, const TRightsObject& b) {
                return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
            });
            lineGiven_ = true;
            return true;
        }
        // Gives the folder's header a line to go with, even when there are no rights to list.
        if (!lineGiven_) {
            // A folder without trustee paths prints one empty line.
            d.SetText(QStringLiteral("STrPath"), QString());
            lineGiven_ = true;
            return true;
        }
        // The folder is done, so the next pass loads another one or ends the report.
        needPath_ = true;
    }
}

// Hands out the trustees that NextTrusteePath loaded for the current line; false ends the rows
// under that line, not the report.
bool TRepDirForm::NextTrustee()
{
    if (trusteeIndex_ >= trustees_.size())
        return false;
    const TRightsObject& t = trustees_[trusteeIndex_++];
    TReportBand& band = *report_.SubDetails().front();
    band.SetText(QStringLiteral("SubDetail"), t.Name);
    *trusteeKind_ = t.Kind;
    // A right the trustee lacks gets an empty text, which also clears the letter left from the
    // trustee before.
    for (const auto& [letter, bit] : FilterLetters)
        band.SetText(QStringLiteral("t") + QLatin1Char(letter), (t.Rights & bit) ? QString(QLatin1Char(letter)) : QString());
    return true;
}
