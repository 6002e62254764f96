/*
 * Draws a chart definition: its entries become chart series, linked through links_, and points
 * reach them from an analysis or from the values stored in the entries. RefreshChart clears the
 * series, applies the definition and lets the analysis call back BeginSerie, AddPoint and
 * EndSerie; ShowStoredValues takes the same path without an analysis. Analysis kind 4 differs
 * throughout: its entries share the single series summary_. Edits go into the definition first and
 * are then redrawn from it, while StoreSettings carries the chart's look back into the definition.
 */
#include "reporter/view/TrendChartWin.h"

#include "reporter/model/ChartTemplate.h"
#include "reporter/view/ChartValues.h"
#include "reporter/view/ToolManager.h"
#include "platform/DelphiDateTime.h"
#include "trendcommon/TrendQuery.h"
#include "trendcommon/ui/RotatedChartFrame.h"
#include "trendcommon/ui/TrendChartStyle.h"
#include "ui/BusyCursor.h"
#include "ui/Chart.h"

#include <QFileInfo>

namespace {

const char* const kShortKindNames[] = {"Avg", "Min", "Max", "Avail"};

// The style's "MultiBar" as a number or an "mb..." name; -1 when unreadable.
int MultiBarOf(const QString& text)
{
    // A number is returned as it stands, with no range check; names are tried only when the text
    // is no number.
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (ok)
        return number;
    static const TEnumNames names{"mbNone", "mbSide", "mbStacked", "mbStacked100"};
    int value = -1;
    return names.Parse(text.trimmed(), value) ? value : -1;
}

// The line style of an entry as the chart draws it: the chart is flat, so
// "clear" is drawn solid.
TChartPenStyle DrawnPenStyle(int style)
{
    const auto pen = TChartPenStyle(style);
    return pen == TChartPenStyle::psClear ? TChartPenStyle::psSolid : pen;
}

void SetChartEntry(TChartDesc& desc, const TTrendChartStyle& style)
{
    QStringList lines;
    for (int i = 0; i < style.Count(); ++i)
        lines << style.GetLine(i);
    // The old lines go first, so that entries the new style lacks do not survive beside the new
    // ones.
    desc.Style.clear();
    desc.ApplyStyleLines(lines);
}

void ReadStyle(const TChartDesc& desc, TTrendChartStyle& style)
{
    style.Clear();
    for (const QString& line : desc.Style)
        style.AddLine(line);
}

// The granularity's resolution and step, as the trend query asks for it.
std::pair<TTrendResolution, int> ResolutionOf(int granularity)
{
    // Weeks and quarters have no resolution of their own: 4 is a step of seven days and 6 a step
    // of three months. An unknown granularity counts as single days.
    switch (granularity) {
    case 0: return {trMinute, 1};
    case 1: return {trMinute, 10};
    case 2: return {trHour, 1};
    case 3: return {trDay, 1};
    case 4: return {trDay, 7};
    case 5: return {trMonth, 1};
    case 6: return {trMonth, 3};
    default: return {trDay, 1};
    }
}

} // namespace

TTrendChartWin::TTrendChartWin(QWidget* parent) : TChartViewer(parent)
{
    setWindowTitle(QStringLiteral("TTrendChartWin"));
    setFocusPolicy(Qt::StrongFocus);
    // A press on a chart that already has the focus brings no focus event, so it activates the
    // chart through this signal.
    connect(this, &TChartViewer::MousePressed, this, &TTrendChartWin::Activate);
}

void TTrendChartWin::SetTrendMessages(std::shared_ptr<TTrendMessages> messages)
{
    // A null pointer keeps the previous object, because TrendMessages() dereferences messages_
    // without a check.
    if (messages)
        messages_ = std::move(messages);
}

TTrendChartWin::~TTrendChartWin()
{
    // Unbinding happens in the destructor's body, while calls coming back from the tools still
    // reach this class's overrides; with the links gone, SeriesOf answers null to them.
    links_.clear();
    if (toolManager_)
        toolManager_->Unbind(this);
}

int TTrendChartWin::AnalysisKind() const
{
    return desc_ ? desc_->Params.AnalysisKind : 0;
}

void TTrendChartWin::SetChartDesc(TChartDesc* desc)
{
    if (desc == desc_)
        return;
    // The links are keyed by the old definition's entries, so they must go before the pointer
    // changes. Nothing is drawn here; that takes RefreshChart or ShowStoredValues.
    ClearSeries();
    desc_ = desc;
    if (desc_)
        chartType_ = desc_->Params.ChartStyle;
}

void TTrendChartWin::Activate()
{
    activated_ = true;
    ToolBind();
    Q_EMIT ChartActivated(this);
}

void TTrendChartWin::focusInEvent(QFocusEvent* event)
{
    TChartViewer::focusInEvent(event);
    Activate();
}

void TTrendChartWin::Changed(int code)
{
    // A change made while the update level is raised is dropped, not sent later.
    if (updateLevel_ == 0)
        Q_EMIT ChartChanged(this, code);
}

void TTrendChartWin::NotifyChanged()
{
    Changed(0);
}

QString TTrendChartWin::SeriesTitle(const TTSerie& entry)
{
    // A kind beyond the four names is titled as Avg, which keeps the index inside the table.
    // Server "srv", counter "cpu" and kind 2 give "srv.cpu.Max".
    const int kind = entry.ValueKind < 4 ? entry.ValueKind : 0;
    return entry.Server + QLatin1Char('.') + entry.Counter + QLatin1Char('.') + QLatin1String(kShortKindNames[kind]);
}

QString TTrendChartWin::SeriesHint(TChartSeries* series) const
{
    if (const TTSerie* entry = FindSerie(series))
        return entry->Server + QLatin1Char('.') + entry->Counter;
    return TChartViewer::SeriesHint(series);
}

TChartSeries* TTrendChartWin::SeriesOf(const TTSerie* entry) const
{
    const auto it = links_.find(entry);
    return it == links_.end() ? nullptr : it->second;
}

TTSerie* TTrendChartWin::FindSerie(const TChartSeries* series) const
{
    // Without the null test, a null series would match the first entry that has no link. For the
    // summary series the first linked entry is returned, as its entries share it.
    if (!series || !desc_)
        return nullptr;
    for (int i = 0; i < desc_->SeriesCount(); ++i)
        if (SeriesOf(desc_->Series(i)) == series)
            return desc_->Series(i);
    return nullptr;
}

void TTrendChartWin::ApplyEntryLook(TTSerie& entry, TChartSeries& series)
{
    // The summary belongs to several entries at once, so no single entry may set its colour, pen
    // or visibility.
    if (&series == summary_)
        return;
    series.SetColor(entry.Color);
    const bool view3D = desc_ && desc_->Params.View3D;
    series.UpdateLook([&](TSeriesLook& l) {
        switch (series.Kind()) {
        case TSeriesKind::skBar:
        case TSeriesKind::skHorizBar:
            // Style numbers are checked before the cast; anything from 7 up falls back to 0.
            l.BarStyle = TBarStyle(entry.BarStyle < 7 ? entry.BarStyle : 0);
            l.Pen.Style = TChartPenStyle(entry.PenStyle < 7 ? entry.PenStyle : 0);
            l.Pen.Width = entry.PenWidth;
            break;
        case TSeriesKind::skLine:
            // Flat or not, the chart draws flat (see DrawnPenStyle).
            l.Pen.Style = DrawnPenStyle(entry.PenStyle < 7 ? entry.PenStyle : 0);
            Q_UNUSED(view3D);
            l.Pen.Width = entry.PenWidth;
            l.Pen.Color = entry.Color;
            break;
        default: break;
        }
        l.Visible = entry.Shown;
    });
}

void TTrendChartWin::CreateSerie(TTSerie& entry)
{
    // Repeated calls are harmless: a linked entry keeps its series. Code that wants a fresh one
    // has to Unlink first, as UpdateSerie does.
    if (SeriesOf(&entry))
        return;
    // The first entry to arrive creates the shared series and later ones are only linked to it.
    // Points are coloured one by one, since a single series colour could not tell the entries
    // apart.
    if (AnalysisKind() == 4) {
        if (!summary_) {
            const bool pie = chartType_ == ctPie;
            summary_ = MakeSeries(pie ? ctPie : ctVertBar, QStringLiteral("Summary"), entry.Color);
            summary_->UpdateLook([pie](TSeriesLook& l) {
                l.ColorEachPoint = true;
                if (pie)
                    l.MarksStyle = TMarksStyle::smsPercent;
            });
        }
        links_[&entry] = summary_;
        return;
    }
    TChartSeries* series = MakeSeries(chartType_, SeriesTitle(entry), entry.Color);
    links_[&entry] = series;
    ApplyEntryLook(entry, *series);
}

void TTrendChartWin::BeginSerie(TTrendAnalyzer& analyzer)
{
    if (analyzer.Series())
        StartSerie(*analyzer.Series());
}

void TTrendChartWin::AddPoint(TTrendAnalyzer& analyzer, double value, double x)
{
    TTSerie* entry = analyzer.Series();
    if (!entry)
        return;
    // Only a trend's labels show a point's date and time: read as stored,
    // with no time zone looked up for each point.
    QDate date;
    QTime time;
    // For other kinds the split is not even tried, and a failed split also passes an empty
    // QDateTime on to the label.
    const bool dated = AnalysisKind() == 0 && platform::splitDelphiDateTime(x, date, time);
    AddValue(*entry, analyzer.CurrentIndex(), value, dated ? QDateTime(date, time, Qt::UTC) : QDateTime());
}

void TTrendChartWin::EndSerie(TTrendAnalyzer& analyzer)
{
    if (analyzer.Series())
        FinishSerie(*analyzer.Series());
}

TChartSeries* TTrendChartWin::StartSerie(TTSerie& entry)
{
    CreateSerie(entry);
    return SeriesOf(&entry);
}

void TTrendChartWin::AddValue(TTSerie& entry, int index, double value, const QDateTime& date)
{
    // The series is created on demand, so a point may arrive without a StartSerie before it.
    TChartSeries* series = StartSerie(entry);
    if (!series || !desc_)
        return;
    const int kind = AnalysisKind();
    const QString label =
        FormatPointLabel(kind, desc_->Params.Granularity, entry.Counter, entry.Server, index, date);
    // The marker is compared before scaling, because a multiplier would turn it into an ordinary
    // number. The null point still takes up its place, so later points keep their positions.
    if (value == double(NoValue)) {
        series->AddNull(label);
        return;
    }
    // With a multiplier of 0.001 a value of 1500 is drawn as 1.5; StoreValues reverses this.
    if (entry.Multiplier != 1.0)
        value *= entry.Multiplier;
    series->Add(value, label, kind == 4 ? TColor(entry.Color) : clDefault);
}

void TTrendChartWin::FinishSerie(TTSerie& entry)
{
    TChartSeries* series = SeriesOf(&entry);
    if (!series)
        return;
    series->UpdateLook([this](TSeriesLook& l) {
        // A pie is always marked in percent. Other charts change their marks only if these are
        // visible, with marks_ 1 meaning percent and any other number the value.
        if (chartType_ == ctPie) {
            l.MarksStyle = TMarksStyle::smsPercent;
        } else if (l.MarksVisible) {
            l.MarksStyle = marks_ == 1 ? TMarksStyle::smsPercent : TMarksStyle::smsValue;
        }
    });
    GetChart()->update();
}

void TTrendChartWin::ClearSeries()
{
    // The links and summary_ point at chart series, so they are dropped before the base class
    // clears those; CreateSerie then starts anew.
    links_.clear();
    summary_ = nullptr;
    TChartViewer::ClearSeries();
}

void TTrendChartWin::Unlink(TTSerie* entry)
{
    links_.erase(entry);
}

void TTrendChartWin::ApplyDefinition()
{
    // Callers must have checked desc_ already, as it is dereferenced here without a test.
    TTrendChartStyle style;
    ReadStyle(*desc_, style);
    // The base version is called by name: this class's override ends in RefreshChart, which calls
    // ApplyDefinition again and would never stop.
    TChartViewer::ApplyChartStyle(style, 2, QString());
    bool ok = false;
    marks_ = desc_->StyleValue(QStringLiteral("Marks")).toInt(&ok);
    if (!ok)
        marks_ = 0;
    // Only the last suffix is cut off: "cpu.daily.xml" gives the title "cpu.daily".
    const QString file = QFileInfo(desc_->FileName).completeBaseName();
    if (!file.isEmpty())
        setWindowTitle(file);
    const bool view3D = desc_->Params.View3D;
    const QString axisTitle = desc_->Params.AxisDescription;
    const QString axisFont = desc_->Params.AxisFont;
    GetChart()->UpdateLook([&](TChartLook& l) {
        for (TChartAxis* axis : {&l.LeftAxis, &l.BottomAxis}) {
            // Only the minimum is pinned, at 0; the upper end still follows the values.
            axis->Automatic = true;
            axis->AutomaticMinimum = false;
            axis->Minimum = 0;
        }
        l.LeftAxis.TitleCaption = axisTitle;
        // An empty font text leaves the title font that the style has just set.
        if (!axisFont.isEmpty())
            StrToFont(axisFont, l.LeftAxis.TitleFont);
        l.View3D = view3D;
    });
    // The expanded lines are only shown. SetTitleLines would write them into the definition and so
    // replace the text they are expanded from.
    ShowTitleLines(ExpandedLines(*desc_, desc_->Params.Title));
    ShowFooterLines(ExpandedLines(*desc_, desc_->Params.Footer));
    ::ReadSeriesStyles(*desc_);
}

void TTrendChartWin::RefreshChart()
{
    BeginUpdate();
    BusyCursor busy;
    // The selected series is about to be cleared with the others, so the pointer must not outlive
    // it.
    selectedSeries_ = nullptr;
    try {
        if (desc_) {
            ClearSeries();
            ApplyDefinition();
            // The analysis delivers its points to this window through BeginSerie, AddPoint and
            // EndSerie before the call returns, so the titles below are expanded from the
            // definition as the analysis left it.
            desc_->AnalyzeAll(*this);
            ShowTitleLines(ExpandedLines(*desc_, desc_->Params.Title));
            ShowFooterLines(ExpandedLines(*desc_, desc_->Params.Footer));
            if (toolManager_)
                toolManager_->Notify(tnRebuilt);
        }
    } catch (...) {
        // A failed analysis goes through the same closing steps before the exception travels on;
        // otherwise the update bracket would stay open and listeners would wait for a Refreshed
        // that never comes.
        EndUpdate();
        ToolBind();
        Q_EMIT Refreshed(this);
        throw;
    }
    EndUpdate();
    ToolBind();
    Q_EMIT Refreshed(this);
}

QDateTime TTrendChartWin::StoredValueDate(const TChartDesc& desc, int index)
{
    const auto [resolution, step] = ResolutionOf(desc.Params.Granularity);
    return platform::fromDelphiDateTime(TrendPointDays(resolution, step, desc.Params.From, index));
}

void TTrendChartWin::ShowStoredValues()
{
    if (!desc_)
        return;
    BeginUpdate();
    ClearSeries();
    ApplyDefinition();
    const int kind = AnalysisKind();
    for (int i = 0; i < desc_->SeriesCount(); ++i) {
        TTSerie& entry = *desc_->Series(i);
        CreateSerie(entry);
        // With recreate false this reapplies the look of an entry's own series, or empties and
        // refills the summary. The refill starts from an empty series, so repeating it for the
        // next entry adds no duplicates.
        UpdateSerie(&entry, false);
        TChartSeries* series = SeriesOf(&entry);
        if (!series)
            continue;
        // The shared summary series was filled with every entry's value
        // by UpdateSerie; the others take their own values.
        if (kind != 4) {
            series->Clear();
            for (int v = 0; v < entry.Values.size(); ++v)
                AddValue(entry, v, entry.Values[v], StoredValueDate(*desc_, v));
        }
        FinishSerie(entry);
    }
    ShowTitleLines(ExpandedLines(*desc_, desc_->Params.Title));
    ShowFooterLines(ExpandedLines(*desc_, desc_->Params.Footer));
    EndUpdate();
}

void TTrendChartWin::StoreValues()
{
    if (!desc_)
        return;
    // The stored values belong to the period just shown, so the definition must no longer move to
    // another one.
    desc_->Params.PeriodMode = pmFixed;
    const bool summary = AnalysisKind() == 4;
    for (int i = 0; i < desc_->SeriesCount(); ++i) {
        TTSerie& entry = *desc_->Series(i);
        entry.Values.clear();
        // An entry without a chart series ends up with no values, since its old ones are already
        // cleared.
        TChartSeries* series = SeriesOf(&entry);
        if (!series)
            continue;
        // Redrawing goes through AddValue, which multiplies again, so the raw value is stored: 1.5
        // shown with a multiplier of 0.001 goes back to 1500. A multiplier of 0 cannot be divided
        // out and the shown value is kept.
        auto valueOf = [&](int p) {
            const TChartPoint& point = series->Point(p);
            if (point.Null)
                return double(NoValue);
            // The series shows the value times the multiplier.
            return entry.Multiplier != 1.0 && entry.Multiplier != 0 ? point.Y / entry.Multiplier : point.Y;
        };
        if (summary) {
            // In a summary an entry takes at most one value, the point at its own index.
            if (i < series->Count())
                entry.Values.append(valueOf(i));
        } else {
            for (int p = 0; p < series->Count(); ++p)
                entry.Values.append(valueOf(p));
        }
    }
}

void TTrendChartWin::UpdateSerie(TTSerie* entry, bool recreate)
{
    if (!entry)
        return;
    TChartSeries* series = SeriesOf(entry);
    // Without recreate an existing series is kept and only its look, or the summary's points, are
    // renewed. With recreate a shown entry gets a new series, while for a hidden one only the
    // change is reported.
    if (series && !recreate) {
        if (series == summary_) {
            summary_->Clear();
            BeginUpdate();
            for (int i = 0; i < desc_->SeriesCount(); ++i) {
                TTSerie& e = *desc_->Series(i);
                if (!e.Values.isEmpty())
                    AddValue(e, i, e.Values.first(), QDateTime());
            }
            EndUpdate();
        } else {
            ApplyEntryLook(*entry, *series);
        }
    } else if (recreate && entry->Shown) {
        // A series of the entry's own is deleted; the summary is just emptied, because other
        // entries are still linked to it.
        if (series && series != summary_)
            GetChart()->DeleteSeries(GetChart()->IndexOfSeries(series));
        else if (series)
            summary_->Clear();
        // CreateSerie returns at once for a linked entry, so the old link has to go first.
        Unlink(entry);
        CreateSerie(*entry);
    }
    NotifyChanged();
}

void TTrendChartWin::AddSerie(std::unique_ptr<TTSerie> entry)
{
    if (!desc_ || !entry)
        return;
    // The definition makes its own entry and the contents are copied into it. Links are keyed by
    // address, so CreateSerie must get that entry and not the one passed in, which is destroyed on
    // return.
    TTSerie* added = desc_->AddSeries();
    *added = *entry;
    CreateSerie(*added);
    NotifyChanged();
}

void TTrendChartWin::DeleteSerie(int index)
{
    if (!desc_ || index < 0 || index >= desc_->SeriesCount())
        return;
    TTSerie* entry = desc_->Series(index);
    if (TChartSeries* series = SeriesOf(entry)) {
        if (series == selectedSeries_)
            selectedSeries_ = nullptr;
        if (series == summary_)
            summary_->Clear();
        else
            GetChart()->DeleteSeries(GetChart()->IndexOfSeries(series));
    }
    // The link goes before the entry does; a key left behind could match a later entry at the same
    // address.
    Unlink(entry);
    desc_->RemoveSeries(entry);
    NotifyChanged();
}

void TTrendChartWin::SelectSerie(int index)
{
    if (!desc_ || index < 0 || index >= desc_->SeriesCount())
        return;
    // For a summary chart this selects the shared series, whichever index was given.
    selectedSeries_ = SeriesOf(desc_->Series(index));
    ToolNotify(tnSeriesSelected);
}

void TTrendChartWin::ExchangeSeries(int a, int b)
{
    if (!desc_ || a < 0 || b < 0 || a >= desc_->SeriesCount() || b >= desc_->SeriesCount() || a == b)
        return;
    TTSerie* ea = desc_->Series(a);
    TTSerie* eb = desc_->Series(b);
    // The contents trade places while both entries keep their addresses. The links are therefore
    // swapped too, so that each chart series stays with the server and counter it shows. An entry
    // without a link gets a null one here, which SeriesOf reports just like a missing one.
    std::swap(*ea, *eb);
    std::swap(links_[ea], links_[eb]);
    // Style items are named by series index, so they are written again for the new order.
    StoreSettings(false);
}

bool TTrendChartWin::HasData() const
{
    return desc_ && HasStoredValues(*desc_);
}

int TTrendChartWin::GetMultiBar() const
{
    return desc_ ? desc_->Params.MultiBar : 0;
}

void TTrendChartWin::SetMultiBar(int value)
{
    if (!desc_)
        return;
    desc_->Params.MultiBar = quint8(value);
    // The chart itself is touched only if its first series is a vertical bar; otherwise the number
    // just waits in the definition. A value outside 0 to 3 is drawn as 1.
    if (desc_->SeriesCount() > 0)
        if (TChartSeries* first = SeriesOf(desc_->Series(0)); first && first->Kind() == TSeriesKind::skBar)
            GetChart()->UpdateLook([value](TChartLook& l) { l.MultiBar = TMultiBar(value >= 0 && value < 4 ? value : 1); });
}

void TTrendChartWin::ApplyChartStyle(TTrendChartStyle& style, int mode, const QString& file)
{
    if (!desc_) {
        TChartViewer::ApplyChartStyle(style, mode, file);
        return;
    }
    const int multiBar = MultiBarOf(style.GetValue(QStringLiteral("MultiBar")));
    // A style without a readable MultiBar leaves the definition's setting alone.
    if (multiBar >= 0)
        desc_->Params.MultiBar = quint8(multiBar);
    // View3D goes into the parameters before the redraw, because ApplyDefinition lets them
    // override the style. Any text but TRUE, in whatever case, switches it off.
    if (style.IndexOf(QStringLiteral("View3D")) >= 0)
        desc_->Params.View3D = style.GetValue(QStringLiteral("View3D")).trimmed().toUpper() == QLatin1String("TRUE");
    SetChartEntry(*desc_, style);
    if (auto* chartTemplate = dynamic_cast<TChartTemplate*>(desc_)) {
        chartTemplate->SetStyleFile(file);
        chartTemplate->SetStyleSource(quint8(mode));
    }
    RefreshChart();
    // Sent after the refresh has closed its own update bracket. Code 1 tells a new style from the
    // 0 of NotifyChanged.
    Changed(1);
}

void TTrendChartWin::StoreChartStyle(TTrendChartStyle& style)
{
    TChartViewer::StoreChartStyle(style);
    if (!desc_)
        return;
    // These two come from the definition and replace whatever the base class wrote for them.
    style.SetText(QStringLiteral("Bitmap"), desc_->StyleValue(QStringLiteral("Bitmap")));
    style.SetInt(QStringLiteral("MultiBar"), desc_->Params.MultiBar);
}

void TTrendChartWin::SetChartType(int type)
{
    if (!desc_) {
        TChartViewer::SetChartType(type);
        return;
    }
    if (desc_->Params.ChartStyle == type)
        return;
    // Both copies are set before the refresh: CreateSerie builds the new series from chartType_,
    // while GetChartType and the next SetChartDesc read the definition.
    desc_->Params.ChartStyle = quint8(type);
    chartType_ = type;
    RefreshChart();
}

int TTrendChartWin::GetChartType() const
{
    return desc_ ? desc_->Params.ChartStyle : 0;
}

void TTrendChartWin::SetTitleLines(const QStringList& lines)
{
    if (desc_)
        desc_->Params.Title = lines;
    TChartViewer::SetTitleLines(lines);
}

QStringList TTrendChartWin::GetTitleLines() const
{
    // These are the unexpanded lines, so a panel that reads and writes them back does not fix the
    // expanded text in the definition.
    return desc_ ? desc_->Params.Title : TChartViewer::GetTitleLines();
}

void TTrendChartWin::SetFooterLines(const QStringList& lines)
{
    if (desc_)
        desc_->Params.Footer = lines;
    TChartViewer::SetFooterLines(lines);
}

QStringList TTrendChartWin::GetFooterLines() const
{
    return desc_ ? desc_->Params.Footer : TChartViewer::GetFooterLines();
}

void TTrendChartWin::StoreSettings(bool toTemplate)
{
    if (!desc_)
        return;
    const bool summary = AnalysisKind() == 4;
    // The style is read from the chart below, so changes made in the entries have to reach their
    // series first.
    for (int i = 0; i < desc_->SeriesCount(); ++i) {
        TTSerie* entry = desc_->Series(i);
        if (TChartSeries* series = SeriesOf(entry); series && series != summary_)
            ApplyEntryLook(*entry, *series);
        if (summary)
            break;
    }
    TTrendChartStyle style;
    // Starting from the present style keeps those items that the chart does not write itself.
    ReadStyle(*desc_, style);
    StoreChartStyle(style);
    style.SetInt(QStringLiteral("ChartStyle"), chartType_);
    // The chart draws a clear line solid; the entry's own style is kept.
    for (int i = 0; i < desc_->SeriesCount(); ++i) {
        const TTSerie* entry = desc_->Series(i);
        if (const TChartSeries* series = SeriesOf(entry); series && series->Kind() == TSeriesKind::skLine)
            style.SetText(QStringLiteral("Series[%1].LineStyle").arg(i), LineStyleNames().Text(entry->PenStyle));
    }
    SetChartEntry(*desc_, style);
    const TChartLook& look = GetChart()->Look();
    // ApplyDefinition takes these three from the parameters, not from the style, so they must be
    // copied back or the next refresh would undo them.
    desc_->Params.View3D = look.View3D;
    desc_->Params.AxisDescription = look.LeftAxis.TitleCaption;
    desc_->Params.AxisFont = FontToStr(look.LeftAxis.TitleFont);
    if (toTemplate)
        if (auto* chartTemplate = dynamic_cast<TChartTemplate*>(desc_))
            chartTemplate->SetStyleSource(1);
}

QString TTrendChartWin::GetBackgroundImage() const
{
    return desc_ ? desc_->StyleValue(QStringLiteral("Bitmap")) : QString();
}

void TTrendChartWin::SetBackgroundImage(const QString& name)
{
    if (!desc_)
        return;
    // The order matters: the present look is stored first, because the redraw at the end starts
    // from the definition. Storing writes the old Bitmap again, so the new name is set only
    // afterwards.
    StoreSettings(false);
    desc_->SetStyleItem(QStringLiteral("Bitmap"), name);
    TTrendChartStyle style;
    ReadStyle(*desc_, style);
    ApplyChartStyle(style, 1, QString());
}
