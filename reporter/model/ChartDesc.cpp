/*
 * Keeps a chart's series, style lines and parameters, stores them in a binary stream and supplies
 * the variables for its texts. Loading and saving go through the header first and then the body;
 * the version found in the header decides how the body is read. ReadBaseBody and WriteBaseBody
 * must keep the same order of fields. Periods are computed from ReferenceDate, which prefers the
 * report's date to the clock.
 */
#include "reporter/model/ChartDesc.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace {
// The version text follows this directly in the header. Files already saved are recognised by it,
// so changing it would make them unreadable.
const QString kDefinitionSignature = QStringLiteral("TovikSoft Chart Definition");
// A series takes at least two empty strings, four int32, one real and
// four bytes.
constexpr qint64 kMinSeriesBytes = 2 + 2 + 4 + 4 + 4 + 1 + 8 + 4;
} // namespace

// Members are initialised in the order of their declaration, so Params must stay declared ahead of
// clock_; otherwise Now() would be called on a clock already moved from.
TChartDesc::TChartDesc(TPeriodClock clock) : Params(clock.Now()), clock_(std::move(clock)) { RegisterVariables(); }

TChartDesc::~TChartDesc() = default;

void TChartDesc::RegisterVariables()
{
    using Getter = std::function<QString(const TChartDesc&)>;
    // The handler keeps this and a copy of the getter, so a variable is worked out when a text is
    // expanded, not when it is registered. A copied Processor would go on reading this chart, and
    // CopyBase leaves it out.
    const auto add = [this](const char* name, Getter getter) {
        Processor.SetVariable(QString::fromLatin1(name),
                              [this, getter](TTextProcessor&, const QString&, QString& value) { value = getter(*this); });
    };
    const auto shortDate = [](const QDateTime& d) { return QLocale().toString(d.date(), QLocale::ShortFormat); };
    add("DateFrom", [shortDate](const TChartDesc& c) { return shortDate(c.Params.From); });
    add("DateTo", [shortDate](const TChartDesc& c) { return shortDate(c.Params.To); });
    add("MonthFrom", [](const TChartDesc& c) { return QLocale().monthName(c.Params.From.date().month()); });
    add("MonthTo", [](const TChartDesc& c) { return QLocale().monthName(c.Params.To.date().month()); });
    add("DayFrom", [](const TChartDesc& c) { return QString::number(c.Params.From.date().day()); });
    add("DayTo", [](const TChartDesc& c) { return QString::number(c.Params.To.date().day()); });
    add("Range", [shortDate](const TChartDesc& c) {
        return shortDate(c.Params.From) + QStringLiteral(" to ") + shortDate(c.Params.To);
    });
    // Only the last suffix is dropped: load.v2.dat gives load.v2.
    add("FileName", [](const TChartDesc& c) { return QFileInfo(c.FileName).completeBaseName(); });
    add("Analyze", [](const TChartDesc& c) { return AnalysisKindName(c.Params.AnalysisKind); });
}

void TChartDesc::Clear() { series_.clear(); }

void TChartDesc::ReadHeader(QIODevice& stream)
{
    const QString header = pgvstream::ReadStreamString(stream);
    if (!header.startsWith(kDefinitionSignature))
        throw Exception(QStringLiteral("Can't recognize file %1 as chart definition").arg(QFileInfo(FileName).fileName()));
    FileVersion = pgvstream::ParseVersionText(header.mid(kDefinitionSignature.size()));
}

void TChartDesc::WriteHeader(QIODevice& stream) const
{
    pgvstream::WriteStreamString(stream, kDefinitionSignature + pgvstream::FormatVersionText(kChartVersion));
}

void TChartDesc::ReadBody(QIODevice& stream) { ReadBaseBody(stream); }

void TChartDesc::WriteBody(QIODevice& stream) const { WriteBaseBody(stream); }

void TChartDesc::ReadBaseBody(QIODevice& stream)
{
    const int version = Version();
    // Older streams hold no rectangle; Rect then keeps the values it had.
    if (version >= 101)
        for (qint32& side : Rect)
            side = pgvstream::ReadInt32(stream);
    pgvstream::ReadStreamStrings(stream, Description);
    QStringList styleLines;
    pgvstream::ReadStreamStrings(stream, styleLines);
    // The lines go through SetStyleItem, so those without "=" are dropped and a repeated name
    // keeps its last value.
    Style.clear();
    ApplyStyleLines(styleLines);
    Params.Read(stream, version);
    const qint32 count = pgvstream::ReadInt32(stream);
    // The count is checked against the least size of a series, 29 bytes, before any is created:
    // ten series need at least 290.
    pgvstream::CheckCount(stream, count, kMinSeriesBytes);
    series_.clear();
    for (qint32 i = 0; i < count; ++i)
        AddSeries()->Read(stream, version);
}

void TChartDesc::WriteBaseBody(QIODevice& stream) const
{
    // Written without a condition, so kChartVersion must be at least 101 for the reader to expect
    // it.
    for (qint32 side : Rect)
        pgvstream::WriteInt32(stream, side);
    pgvstream::WriteStreamStrings(stream, Description);
    pgvstream::WriteStreamStrings(stream, Style);
    Params.Write(stream);
    pgvstream::WriteInt32(stream, qint32(series_.size()));
    for (const auto& serie : series_)
        serie->Write(stream);
}

void TChartDesc::Load(QIODevice& stream)
{
    ReadHeader(stream);
    ReadBody(stream);
}

void TChartDesc::Save(QIODevice& stream) const
{
    WriteHeader(stream);
    WriteBody(stream);
}

void TChartDesc::LoadFromFile(const QString& fileName)
{
    // Set before reading, because ReadHeader names the file in its message.
    FileName = fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EPgvReportException(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    // FileVersion holds the file's own version only while it is read; the destructor puts the
    // current one back, also when Load throws.
    struct VersionBack {
        double& version;
        ~VersionBack() { version = kChartVersion; }
    } back{FileVersion};
    Load(file);
}

void TChartDesc::SaveToFile(const QString& fileName)
{
    FileName = fileName;
    FileVersion = kChartVersion;
    // Written whole in memory first: a failure leaves the old file as it was.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Save(buffer);
    QSaveFile file(fileName);
    // Evaluated left to right, so commit() replaces the old file only after every byte was
    // accepted.
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.data().size() || !file.commit())
        throw EPgvReportException(QStringLiteral("Cannot save file \"%1\". %2").arg(fileName, file.errorString()));
}

void TChartDesc::CopyBase(const TChartDesc& source)
{
    // The series are cleared before the source is read, so the source must not be this chart;
    // Assign checks that. FileName, Rect and the clock are not copied.
    series_.clear();
    Description = source.Description;
    Style = source.Style;
    Params = source.Params;
    for (const auto& serie : source.series_)
        series_.push_back(std::make_unique<TTSerie>(*serie));
}

void TChartDesc::Assign(const TChartDesc& source)
{
    if (&source != this)
        CopyBase(source);
}

TTSerie* TChartDesc::AddSeries()
{
    // The series are held by pointer, so the returned address stays valid while others are added,
    // until this one is removed or the list is cleared.
    series_.push_back(std::make_unique<TTSerie>());
    return series_.back().get();
}

void TChartDesc::RemoveSeries(TTSerie* serie)
{
    // Compared by address: null or a foreign series removes nothing, and a removed one is
    // destroyed.
    std::erase_if(series_, [serie](const auto& s) { return s.get() == serie; });
}

QDateTime TChartDesc::ReferenceDate() const
{
    QDateTime date;
    if (ReportDate && ReportDate(date) && date.isValid())
        return date;
    return clock_.Now();
}

void TChartDesc::ComputePeriod() { Params.ComputePeriod(ReferenceDate()); }

QString TChartDesc::StyleValue(const QString& name) const
{
    for (const QString& item : Style) {
        const qsizetype eq = item.indexOf(u'=');
        // Only the first "=" separates, so the value may contain more of them: "A=b=c" gives
        // "b=c".
        if (eq >= 0 && QStringView(item).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1);
    }
    return {};
}

void TChartDesc::SetStyleItem(const QString& name, const QString& value)
{
    const QString item = name + u'=' + value;
    for (QString& existing : Style) {
        const qsizetype eq = existing.indexOf(u'=');
        // Replaced in place, so the item keeps its position but takes the new spelling of the
        // name.
        if (eq >= 0 && QStringView(existing).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            existing = item;
            return;
        }
    }
    Style.append(item);
}

void TChartDesc::ApplyStyleLines(const QStringList& lines)
{
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0)
            SetStyleItem(line.left(eq), line.mid(eq + 1));
    }
}
