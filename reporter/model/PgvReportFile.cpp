/*
 * Reads and writes template and report files as plain objects with public fields, without
 * listeners or series building. The base class handles the file, the common header and the chart
 * list, while the derived classes supply the signature and the rest of the content. Loading clears
 * the object first and again on a failure. The charts and pages belong to their lists, and a page
 * only points to charts, so a chart has to outlive its page entries.
 */
#include "reporter/model/PgvReportFile.h"

#include "reporter/model/PgvStream.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

namespace {
// A chart template record takes at least its signature's bytes; a page
// record a page view (3 bytes, an int32, a title record of three int32
// strings, a byte and two int32) and a chart count.
constexpr qint64 kMinChartBytes = 2 + 24;
// Comes to 32 bytes: 7 for the view's own fields, 21 for its title record and 4 for the chart
// count.
constexpr qint64 kMinPageBytes = 3 + 4 + (4 + 1 + 4 + 4 + 4 + 4) + 4;
} // namespace

TPgvCustomReport::TPgvCustomReport() = default;
TPgvCustomReport::~TPgvCustomReport() = default;

void TPgvCustomReport::Clear()
{
    // The pages go first, as they hold plain pointers to the charts.
    Pages.clear();
    Charts.clear();
    Name.clear();
    Description.clear();
    TemplateId = 0;
    Layout = kDefaultPageLayout;
}

TChartTemplate* TPgvCustomReport::AddChart()
{
    Charts.push_back(std::make_unique<TChartTemplate>());
    return Charts.back().get();
}

TPgvPage* TPgvCustomReport::AddPage()
{
    Pages.push_back(std::make_unique<TPgvPage>());
    return Pages.back().get();
}

void TPgvCustomReport::PutChartOnPage(TChartTemplate* chart, TPgvPage* page)
{
    // The chart is taken off all pages, the target included, so it is never listed twice. Putting
    // it on its present page again moves it to the end.
    for (const auto& other : Pages)
        std::erase(other->Charts, chart);
    page->Charts.push_back(chart);
}

void TPgvCustomReport::ReadFromStream(QIODevice& stream, bool headerOnly)
{
    if (pgvstream::ReadStreamString(stream).compare(Signature(), Qt::CaseInsensitive) != 0)
        throw EPgvReportException(QStringLiteral("Invalid report file format"));
    const qint32 version = pgvstream::ReadInt32(stream);
    TemplateId = pgvstream::ReadInt32(stream);
    Name = pgvstream::ReadStreamString(stream);
    // A version 1 file has no description, and the field keeps the empty text from Clear when
    // loading a file.
    if (version > 1)
        Description = pgvstream::ReadStreamString(stream);
    Title.ReadFromStream(stream);
    Layout = pgvstream::ReadByte(stream);
    Orientation = pgvstream::ReadByte(stream);
    DefaultStyle = pgvstream::ReadStreamString(stream);
    ReadAfterHeader(stream);
    // A header-only read of a report still gives its date and server names, but no charts or
    // pages.
    if (!headerOnly)
        ReadContent(stream);
}

void TPgvCustomReport::WriteToStream(QIODevice& stream) const
{
    // The fields carry no names in the file, so this order and that of ReadFromStream must change
    // together.
    pgvstream::WriteStreamString(stream, Signature());
    pgvstream::WriteInt32(stream, kPgvFormatVersion);
    pgvstream::WriteInt32(stream, TemplateId);
    pgvstream::WriteStreamString(stream, Name);
    pgvstream::WriteStreamString(stream, Description);
    Title.WriteToStream(stream);
    pgvstream::WriteByte(stream, Layout);
    pgvstream::WriteByte(stream, Orientation);
    pgvstream::WriteStreamString(stream, DefaultStyle);
    WriteAfterHeader(stream);
    WriteContent(stream);
}

void TPgvCustomReport::ReadCharts(QIODevice& stream)
{
    const qint32 count = pgvstream::ReadInt32(stream);
    // Has to come before the reserve, which would otherwise trust a damaged count.
    pgvstream::CheckCount(stream, count, kMinChartBytes);
    Charts.reserve(std::size_t(count));
    for (qint32 i = 0; i < count; ++i) {
        TChartTemplate* chart = AddChart();
        chart->FileName = loadingName_;
        chart->Load(stream);
        chart->FileVersion = kChartVersion;
    }
}

void TPgvCustomReport::WriteCharts(QIODevice& stream) const
{
    pgvstream::WriteInt32(stream, qint32(Charts.size()));
    for (const auto& chart : Charts)
        chart->Save(stream);
}

void TPgvCustomReport::LoadFromFile(const QString& fileName, bool headerOnly)
{
    Clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EPgvReportException(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    loadingName_ = fileName;
    try {
        ReadFromStream(file, headerOnly);
    } catch (...) {
        // Charts and pages read before the error are dropped, and FileName keeps its earlier
        // value.
        loadingName_.clear();
        Clear();
        throw;
    }
    loadingName_.clear();
    FileName = fileName;
    Modified = false;
}

void TPgvCustomReport::SaveToFile(const QString& fileName)
{
    // The whole file in memory first: a text too long for its field stops
    // the save before the old file is touched.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteToStream(buffer);
    QSaveFile file(fileName);
    // Commit is reached only when all bytes were written, and FileName and Modified change only
    // after it succeeds.
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.data().size() || !file.commit())
        throw EPgvReportException(QStringLiteral("Cannot save file \"%1\". %2").arg(fileName, file.errorString()));
    FileName = fileName;
    Modified = false;
}

QString TPgvTemplate::Signature() const { return QStringLiteral("PGV Template"); }

void TPgvTemplate::ReadContent(QIODevice& stream)
{
    ReadCharts(stream);
    for (const auto& chart : Charts) {
        chart->ComputePeriod();
        TPgvPage* page = AddPage();
        // The page gets a copy of the view, so a later change to the chart's PageView does not
        // show on the page.
        page->View.Assign(&chart->PageView);
        page->Charts.push_back(chart.get());
    }
}

// Only the charts are written, so the page copies of the views are not saved.
void TPgvTemplate::WriteContent(QIODevice& stream) const { WriteCharts(stream); }

void TPgvReport::Clear()
{
    TPgvCustomReport::Clear();
    ReportDate = QDateTime();
    Servers.clear();
}

QString TPgvReport::Signature() const { return QStringLiteral("PGV Report"); }

void TPgvReport::ReadAfterHeader(QIODevice& stream)
{
    ReportDate = pgvstream::ReadDateTime(stream);
    // Servers are kept by name alone, in file order.
    pgvstream::ReadStreamStrings(stream, Servers);
}

void TPgvReport::WriteAfterHeader(QIODevice& stream) const
{
    pgvstream::WriteDateTime(stream, ReportDate);
    pgvstream::WriteStreamStrings(stream, Servers);
}

void TPgvReport::ReadContent(QIODevice& stream)
{
    ReadCharts(stream);
    const qint32 pageCount = pgvstream::ReadInt32(stream);
    pgvstream::CheckCount(stream, pageCount, kMinPageBytes);
    Pages.reserve(std::size_t(pageCount));
    for (qint32 p = 0; p < pageCount; ++p) {
        TPgvPage* page = AddPage();
        page->View.ReadFromStream(stream);
        const qint32 chartCount = pgvstream::ReadInt32(stream);
        pgvstream::CheckCount(stream, chartCount, 4);
        for (qint32 k = 0; k < chartCount; ++k) {
            const qint32 index = pgvstream::ReadInt32(stream);
            // Valid indices run from 0 to the chart count less 1; with three charts, 3 already
            // counts as damage.
            if (index < 0 || index >= qint32(Charts.size()))
                pgvstream::ThrowDamaged();
            // An index that appears again moves the chart to the later page.
            PutChartOnPage(Charts[std::size_t(index)].get(), page);
        }
    }
}

void TPgvReport::WriteContent(QIODevice& stream) const
{
    WriteCharts(stream);
    pgvstream::WriteInt32(stream, qint32(Pages.size()));
    for (const auto& page : Pages) {
        page->View.WriteToStream(stream);
        pgvstream::WriteInt32(stream, qint32(page->Charts.size()));
        for (TChartTemplate* chart : page->Charts) {
            // Pages store positions in the chart list, so the pointer is searched there. A chart
            // not found stops SaveToFile while the data is still in memory, before the old file is
            // touched.
            qint32 index = -1;
            for (std::size_t i = 0; i < Charts.size(); ++i)
                if (Charts[i].get() == chart)
                    index = qint32(i);
            if (index < 0)
                throw EPgvReportException(QStringLiteral("A page holds a chart that is not in the report"));
            pgvstream::WriteInt32(stream, index);
        }
    }
}
