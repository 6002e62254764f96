/*
 * Reads, writes and copies the record of a chart template and turns its series descriptions into
 * series. ReadHeader has to come before ReadBody, because the version it stores decides which
 * fields the body holds. The setters tell OnChange about a new value; ReadBody and Assign set the
 * same fields directly, without that call. BuildSeries works from the descriptions alone and
 * replaces whatever series the chart had.
 */
#include "reporter/model/ChartTemplate.h"

#include "reporter/model/SeriesDescription.h"
#include "reporter/model/StyleFiles.h"
#include "trendcommon/StyleFile.h"
#include "foundation/ChartPalette.h"

#include <QFileInfo>

namespace {
const QString kTemplateSignature = QStringLiteral("TovikSoft Chart Template");
}

TChartTemplate::TChartTemplate(TPeriodClock clock) : TChartDesc(std::move(clock)) {}

void TChartTemplate::SetChartCreation(quint8 value)
{
    if (creation_ == value)
        return;
    creation_ = value;
    if (OnChange)
        OnChange();
}

void TChartTemplate::SetStyleFile(const QString& value)
{
    if (styleFile_ == value)
        return;
    styleFile_ = value;
    if (OnChange)
        OnChange();
}

void TChartTemplate::SetStyleSource(quint8 value)
{
    if (styleSource_ == value)
        return;
    styleSource_ = value;
    if (OnChange)
        OnChange();
}

void TChartTemplate::ReadHeader(QIODevice& stream)
{
    const QString header = pgvstream::ReadStreamString(stream);
    // Only the start is compared, since the version text follows the signature in the same string.
    if (!header.startsWith(kTemplateSignature))
        throw ETemplateException(
            QStringLiteral("Can't recognize file %1 as template").arg(QFileInfo(FileName).fileName()));
    FileVersion = pgvstream::ParseVersionText(header.mid(kTemplateSignature.size()));
}

void TChartTemplate::WriteHeader(QIODevice& stream) const
{
    pgvstream::WriteStreamString(stream, kTemplateSignature + pgvstream::FormatVersionText(kChartVersion));
}

void TChartTemplate::ReadBody(QIODevice& stream)
{
    const int version = Version();
    creation_ = pgvstream::ReadByte(stream);
    pgvstream::ReadStreamStrings(stream, SeriesDescriptions);
    ReadBaseBody(stream);
    // Cleared first, so that a record before 1.02 does not keep the style file of an earlier load.
    styleFile_.clear();
    if (version >= 102)
        styleFile_ = pgvstream::ReadStreamString(stream);
    if (version >= 105)
        PageView.ReadFromStream(stream);
    else
        PageView.Reset();
    // Before 1.06 the source counts as ssNone, so the file below is applied only for records from
    // 1.06 on, although its name is stored from 1.02. It runs after ReadBaseBody so that the
    // file's items replace the stored ones.
    styleSource_ = version >= 106 ? pgvstream::ReadByte(stream) : quint8(ssNone);
    if (version >= 102 && styleSource_ == ssStyleFile && !styleFile_.isEmpty())
        LoadStyleFile();
}

void TChartTemplate::LoadStyleFile()
{
    const QString path = FindStyleFile(styleFile_);
    if (path.isEmpty())
        return; // a missing style: the template loads without it
    // The whole file is read before any item is applied, so one that fails halfway changes
    // nothing.
    std::vector<TStyleEntry> entries;
    try {
        entries = ReadStyleFile(path);
    } catch (const EStyleFileError&) {
        return; // a damaged style file counts as missing
    }
    for (const auto& [name, value] : entries)
        SetStyleItem(name, value);
    // These two settings follow the merged style, not the file alone: an item the file lacks still
    // counts if the chart had it. A missing or non-numeric ChartStyle gives 0, and a missing
    // View3D gives false.
    bool ok = false;
    const int chartStyle = StyleValue(QStringLiteral("ChartStyle")).trimmed().toInt(&ok);
    Params.ChartStyle = ok ? quint8(chartStyle) : 0;
    Params.View3D = StyleValue(QStringLiteral("View3D")).trimmed().compare(u"TRUE", Qt::CaseInsensitive) == 0;
}

void TChartTemplate::WriteBody(QIODevice& stream) const
{
    pgvstream::WriteByte(stream, creation_);
    pgvstream::WriteStreamStrings(stream, SeriesDescriptions);
    WriteBaseBody(stream);
    pgvstream::WriteStreamString(stream, styleFile_);
    PageView.WriteToStream(stream);
    pgvstream::WriteByte(stream, styleSource_);
}

void TChartTemplate::Assign(const TChartDesc& source)
{
    if (&source == this)
        return;
    CopyBase(source);
    if (const auto* other = dynamic_cast<const TChartTemplate*>(&source)) {
        SeriesDescriptions = other->SeriesDescriptions;
        creation_ = other->creation_;
        styleFile_ = other->styleFile_;
        styleSource_ = other->styleSource_;
        PageView.Assign(&other->PageView);
    } else {
        // A plain chart definition has no descriptions and no page placement, so both are emptied
        // here; the creation mode and the style fields stay as they were.
        SeriesDescriptions.clear();
        PageView.Reset();
    }
}

void TChartTemplate::BuildSeries(const QList<TServerEntry>& servers, ICounterSource* counters)
{
    ClearSeries();
    const int paletteLength = ChartPaletteLength();

    // The colours the descriptions use; a description without one takes
    // the one before it. The palette index starts past the descriptions'
    // own colours where they follow the palette's order.
    QList<qint32> used;
    qint32 previous = 0;
    // Counts how far the descriptions follow the palette. With the colours palette 0, palette 1, a
    // colour outside the palette and palette 2, index goes 1, 2, 2, 3, and generated colours start
    // at 3.
    int index = 0;
    for (const QString& text : SeriesDescriptions) {
        const qint32 color = TSeriesDescription::Parse(text, previous).Color;
        used.append(color);
        previous = color;
        if (index < paletteLength && color == ChartPaletteColor(index))
            ++index;
    }

    for (const QString& text : SeriesDescriptions) {
        const TSeriesDescription d = TSeriesDescription::Parse(text, 255);
        // Set per description, not per server. A server whose pattern matches nothing leaves it
        // true, so the description's own colour goes to the first series really made.
        bool first = true;
        for (const TServerEntry& server : servers) {
            QStringList paths;
            if (!d.Path.contains(u'*'))
                paths.append(d.Path);
            else if (counters)
                paths = counters->ListMatchingCounters(server.first, d.Path);
            for (const QString& path : paths) {
                TTSerie* serie = AddSeries();
                serie->Server = server.first;
                serie->ServerId = server.second;
                serie->Counter = path;
                serie->Multiplier = d.Multiplier;
                serie->ValueKind = quint8(d.ValueKind);
                serie->BarStyle = quint8(d.BarStyle);
                serie->PenStyle = quint8(d.PenStyle);
                serie->PenWidth = quint8(d.PenWidth);
                if (first) {
                    serie->Color = d.Color;
                    first = false;
                    continue;
                }
                // Further series take the next palette colour that no description uses. One
                // description in palette 0 for three servers gives palette 0, 1 and 2 when the
                // palette's colours are distinct. index is not reset between descriptions, so
                // later ones go on from there; once it reaches the palette's length nothing is
                // skipped any more.
                while (index < paletteLength && used.contains(ChartPaletteColor(index)))
                    ++index;
                serie->Color = ChartPaletteColor(index);
                ++index;
            }
        }
    }
}
