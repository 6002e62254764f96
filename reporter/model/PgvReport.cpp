/*
 * Builds, edits, loads and saves chart templates and the reports generated from them. The base
 * class owns the charts, the pages, the listener list and the common file header; the two derived
 * classes add their signature, their content and their kind of chart through virtual calls. Edits
 * of a template end in Notify, which raises the modified flag and calls the listeners unless an
 * update is open. Loading clears the object, reads the fields in the order they were written and
 * clears again on a failure. Generate fills a report from a template and lines up its trend
 * queries, which NotifyGenerated lends to the drawing handler and then drops.
 */
#include "reporter/model/PgvReport.h"

#include "reporter/model/ChartSerie.h"
#include "reporter/model/PgvStream.h"
#include "reporter/model/SharedAnalyzer.h"
#include "reporter/model/TrendParam.h"
#include "reporter/model/TrendSource.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {
// A chart template record takes at least its signature's bytes; a page
// record a page view (3 bytes, an int32, a title record of three int32
// strings, a byte and two int32) and a chart count.
constexpr qint64 kMinChartBytes = 2 + 24;
// Comes to 32 bytes: 7 for the view's own fields, 21 for its title record and 4 for the chart
// count.
constexpr qint64 kMinPageBytes = 3 + 4 + (4 + 1 + 4 + 4 + 4 + 4) + 4;

const QString kNewTitle = QStringLiteral("New Report");
constexpr qint32 kNewTitleSize = 16;
} // namespace

TPgvCustomReport::TPgvCustomReport(TPeriodClock clock) : clock_(std::move(clock))
{
    title_.Text = kNewTitle;
    title_.Font.size = kNewTitleSize;
    title_.Alignment = taCenter;
    // Installed once the defaults are in place. The lambda keeps this, which stays valid because a
    // report can be neither copied nor moved.
    title_.OnChange = [this] { Changed(); };
}

TPgvCustomReport::~TPgvCustomReport()
{
    // The listeners go first, so tearing down the rest can call nobody. The pages go before the
    // charts because they hold plain pointers to them.
    listeners_.clear();
    pages_.Clear();
    charts_.clear();
}

template <typename Call>
void TPgvCustomReport::Notify(Call call)
{
    // The flag is raised even while the calls are held back. Held calls are not queued: the
    // EndUpdate that reaches 0 calls Changed, so a template sends one ReportChanged in place of
    // separate chart calls.
    modified_ = true;
    if (updateCount_ > 0)
        return;
    // A listener may remove itself or another: walk a copy and skip those
    // that are gone by their turn.
    const std::vector<IPgvReportEvents*> snapshot = listeners_;
    // A listener added during the calls is not in the copy and first hears of the next change.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
        if (std::find(listeners_.begin(), listeners_.end(), *it) != listeners_.end())
            call(*it);
}

void TPgvCustomReport::ReportChangedToListeners()
{
    Notify([this](IPgvReportEvents* l) { l->ReportChanged(this); });
}

void TPgvCustomReport::NotifyChart(TPgvCustomChart* chart, int kind)
{
    Notify([&](IPgvReportEvents* l) { l->ChartChanged(this, kind, chart); });
}

void TPgvCustomReport::AddListener(IPgvReportEvents* listener)
{
    // A null or a repeated listener is ignored, so one change calls a listener once however often
    // it registers.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void TPgvCustomReport::RemoveListener(IPgvReportEvents* listener) { std::erase(listeners_, listener); }

void TPgvCustomReport::EndUpdate()
{
    // Updates nest: after two BeginUpdate calls the first EndUpdate only counts down and the
    // second calls Changed, whether or not anything was edited. An EndUpdate without a BeginUpdate
    // does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0)
        Changed();
}

void TPgvCustomReport::SetName(const QString& name)
{
    // Setting the same name again must not mark a template as modified, so it returns before
    // Changed.
    if (name == name_)
        return;
    name_ = name;
    Changed();
}

void TPgvCustomReport::SetLayout(quint8 layout)
{
    if (layout == layout_)
        return;
    layout_ = layout;
    Changed();
}

void TPgvCustomReport::SetOrientation(quint8 orientation)
{
    if (orientation == orientation_)
        return;
    orientation_ = orientation;
    Changed();
}

void TPgvCustomReport::SetDefaultStyle(const QString& style)
{
    // A text that differs only in case counts as the same, and the stored spelling stays.
    if (style.compare(defaultStyle_, Qt::CaseInsensitive) == 0)
        return;
    defaultStyle_ = style;
    Changed();
}

int TPgvCustomReport::IndexOfChart(const TPgvCustomChart* chart) const
{
    for (std::size_t i = 0; i < charts_.size(); ++i)
        if (charts_[i].get() == chart)
            return int(i);
    return -1;
}

void TPgvCustomReport::MoveChart(int from, int to)
{
    const int count = ChartCount();
    if (from < 0 || from >= count || to < 0 || to >= count)
        return;
    // The chart is moved out before its slot is erased, since erasing a slot that still owned it
    // would destroy it. The target is the position after the removal: moving 0 to 2 in A B C D
    // gives B C D, then B C A D.
    auto chart = std::move(charts_[std::size_t(from)]);
    charts_.erase(charts_.begin() + from);
    charts_.insert(charts_.begin() + to, std::move(chart));
    pages_.MovePage(from, to);
    Notify([&](IPgvReportEvents* l) { l->ChartMoved(this, from, to); });
}

TPgvCustomChart* TPgvCustomReport::AppendChart()
{
    // The list owns the chart. The returned pointer stays valid when the list grows, because the
    // vector moves its unique_ptrs and not the charts.
    charts_.push_back(NewChart());
    return charts_.back().get();
}

std::unique_ptr<TPgvCustomChart> TPgvCustomReport::TakeChart(int index)
{
    // The index must be valid, as it is not checked here. Ownership passes to the caller, and the
    // chart's page is left to the caller or to the chart's destruction.
    auto chart = std::move(charts_[std::size_t(index)]);
    charts_.erase(charts_.begin() + index);
    return chart;
}

void TPgvCustomReport::RemoveAllCharts()
{
    pages_.Clear();
    // The charts are destroyed from a local list, so code that runs during their destruction and
    // looks at the report already finds it without charts.
    auto charts = std::move(charts_);
    charts_.clear();
    charts.clear();
}

void TPgvCustomReport::Clear()
{
    // The file name, the listeners and the update count also survive a clear.
    RemoveAllCharts();
    name_.clear();
    description_.clear();
    id_ = 0;
    layout_ = kDefaultPageLayout;
}

int TPgvCustomReport::PageLayout(const TPgvReportPage* page) const
{
    const TPgvChartPageView* view = page ? page->View() : nullptr;
    // A view stores its layout plus 1, with 0 for none: 5 means layout 4, "2 x 2". A layout on a
    // view that does not break the page is ignored.
    if (view && view->PageBreak && view->Layout != 0)
        return view->Layout - 1;
    return layout_;
}

// The order of the pages matters: a break on b separates them, while a break on a counts only
// through the layout it gives a.
bool TPgvCustomReport::CanShareSheet(const TPgvReportPage* a, const TPgvReportPage* b) const
{
    // One report has one orientation: the layouts and b's break decide.
    return a && b && PageLayout(a) == PageLayout(b) && !(b->View() && b->View()->PageBreak);
}

void TPgvCustomReport::ReadFromStream(QIODevice& stream, bool headerOnly)
{
    // The signature is compared before a field is overwritten, so a file of the other kind is
    // refused at once.
    if (pgvstream::ReadStreamString(stream).compare(Signature(), Qt::CaseInsensitive) != 0)
        throw EPgvReportException(QStringLiteral("Invalid report file format"));
    const qint32 version = pgvstream::ReadInt32(stream);
    id_ = pgvstream::ReadInt32(stream);
    name_ = pgvstream::ReadStreamString(stream);
    // Version 1 has no description. The field is then left alone, and it is empty after
    // LoadFromFile because that clears first.
    if (version > 1)
        description_ = pgvstream::ReadStreamString(stream);
    title_.ReadFromStream(stream);
    layout_ = pgvstream::ReadByte(stream);
    orientation_ = pgvstream::ReadByte(stream);
    defaultStyle_ = pgvstream::ReadStreamString(stream);
    ReadAfterHeader(stream);
    // A header-only read still includes ReadAfterHeader, so a report has its date and server names
    // but no charts or pages.
    if (!headerOnly)
        ReadContent(stream);
}

void TPgvCustomReport::WriteToStream(QIODevice& stream) const
{
    // The order must match ReadFromStream field by field, as nothing in the file names the fields.
    // The current version is written whatever version was read, so the description is always
    // included.
    pgvstream::WriteStreamString(stream, Signature());
    pgvstream::WriteInt32(stream, kPgvFormatVersion);
    pgvstream::WriteInt32(stream, id_);
    pgvstream::WriteStreamString(stream, name_);
    pgvstream::WriteStreamString(stream, description_);
    title_.WriteToStream(stream);
    pgvstream::WriteByte(stream, layout_);
    pgvstream::WriteByte(stream, orientation_);
    pgvstream::WriteStreamString(stream, defaultStyle_);
    WriteAfterHeader(stream);
    WriteContent(stream);
}

void TPgvCustomReport::ReadCharts(QIODevice& stream)
{
    const qint32 count = pgvstream::ReadInt32(stream);
    // The count is checked before the reserve, so a damaged one cannot ask for a huge block of
    // memory.
    pgvstream::CheckCount(stream, count, kMinChartBytes);
    charts_.reserve(std::size_t(count));
    for (qint32 i = 0; i < count; ++i) {
        // The chart joins the list before it is loaded. If Load throws, the half-read chart is
        // removed by the Clear in LoadFromFile.
        TPgvCustomChart* chart = AppendChart();
        chart->Template().FileName = loadingName_;
        chart->Load(stream);
        chart->Template().FileVersion = kChartVersion;
    }
}

void TPgvCustomReport::WriteCharts(QIODevice& stream) const
{
    pgvstream::WriteInt32(stream, qint32(charts_.size()));
    for (const auto& chart : charts_)
        chart->Save(stream);
}

void TPgvCustomReport::LoadFromFile(const QString& fileName, bool headerOnly)
{
    // Clearing comes before opening, so a file that cannot be opened also leaves the object empty.
    // The call is virtual and drops a derived class's own data too.
    Clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EPgvReportException(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    loadingName_ = fileName;
    try {
        ReadFromStream(file, headerOnly);
    } catch (...) {
        // What was read before the error is dropped, and the caller gets the original exception.
        loadingName_.clear();
        Clear();
        modified_ = false;
        throw;
    }
    loadingName_.clear();
    // The name is taken over after a complete read; a failed load keeps the earlier one.
    fileName_ = fileName;
    modified_ = false;
}

void TPgvCustomReport::SaveToFile(const QString& fileName)
{
    // The whole file in memory first: a text too long for its field stops
    // the save before the old file is touched.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteToStream(buffer);
    QSaveFile file(fileName);
    // The steps run in order and stop at the first failure. A short write counts as one, and
    // commit, which replaces the old file, is reached only with all bytes written.
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.data().size() || !file.commit())
        throw EPgvReportException(QStringLiteral("Cannot save file \"%1\". %2").arg(fileName, file.errorString()));
    // Name and flag change only after the commit, so a failed save leaves the object as modified
    // as it was.
    fileName_ = fileName;
    modified_ = false;
}

// Templates

void TPgvReportTemplate::Changed() { ReportChangedToListeners(); }

void TPgvReportTemplate::Clear()
{
    TPgvCustomReport::Clear();
    // Changed raises the modified flag through Notify, so the flag has to be lowered after it.
    Changed();
    modified_ = false;
}

bool TPgvReportTemplate::GetReportDate(QDateTime& date) const
{
    date = Clock().Now();
    return true;
}

void TPgvReportTemplate::LoadFromFile(const QString& fileName, bool headerOnly)
{
    // The base load calls this class's Clear, which would tell the listeners of an empty template
    // before the new content is read. Holding updates back avoids that.
    BeginUpdate();
    try {
        TPgvCustomReport::LoadFromFile(fileName, headerOnly);
    } catch (...) {
        // A failed load has emptied the template, so the listeners are told here too. EndUpdate
        // can raise the flag again, hence the reset after it.
        EndUpdate();
        modified_ = false;
        throw;
    }
    EndUpdate();
    modified_ = false;
}

TPgvCustomChart* TPgvReportTemplate::AddChart(const TChartTemplate& chartTemplate)
{
    TPgvCustomChart* chart = AppendChart();
    chart->Template().Assign(chartTemplate);
    // The page is given the view inside the chart's own copy, not the caller's, so the caller's
    // template may go afterwards. The listeners are told once the chart has its page.
    chart->SetPage(Pages().AddPage(&chart->Template().PageView));
    NotifyChart(chart, ccAdded);
    return chart;
}

void TPgvReportTemplate::RemoveChart(TPgvCustomChart* chart)
{
    const int index = IndexOfChart(chart);
    if (index < 0)
        return;
    // Sent while the chart is still in the list, so a listener can look at it and let go of it.
    // With updates held back this call is not made.
    NotifyChart(chart, ccRemoving);
    // A listener may have removed it meanwhile.
    const int now = IndexOfChart(chart);
    // The second lookup compares addresses without reading the chart, so it also works for one
    // that is already destroyed.
    if (now >= 0)
        TakeChart(now).reset(); // its page goes with it
}

QString TPgvReportTemplate::Signature() const { return QStringLiteral("PGV Template"); }

void TPgvReportTemplate::ReadContent(QIODevice& stream)
{
    ReadCharts(stream);
    // A template file holds no page records. The pages are rebuilt in chart order, which gives
    // chart i page i.
    for (int i = 0; i < ChartCount(); ++i)
        Charts(i)->SetPage(Pages().AddPage(&Charts(i)->Template().PageView));
}

void TPgvReportTemplate::WriteContent(QIODevice& stream) const { WriteCharts(stream); }

std::unique_ptr<TPgvCustomChart> TPgvReportTemplate::NewChart() { return std::make_unique<TPgvChartTemplate>(this); }

// Reports

TPgvReport::TPgvReport(TPeriodClock clock)
    : TPgvCustomReport(std::move(clock)), reportDate_(QDateTime(Clock().Now().date(), QTime(0, 0)))
{
}

TPgvReport::~TPgvReport() = default;

QStringList TPgvReport::ServerNames() const
{
    // The names keep the order of the servers. The monitor's ids are left out, and this list is
    // what goes into the file.
    QStringList names;
    for (const TServerEntry& server : servers_)
        names.append(server.first);
    return names;
}

void TPgvReport::Clear()
{
    TPgvCustomReport::Clear();
    // Queries lined up for the old charts are of no use to new ones. The report date, base path,
    // messages and monitor client stay.
    prefetch_.reset();
    servers_.clear();
}

bool TPgvReport::GetReportDate(QDateTime& date) const
{
    date = reportDate_;
    return true;
}

TPgvChart* TPgvReport::AddChartOn(TPgvReportPage* page, const TChartTemplate* copyOf)
{
    // The cast holds because this class's NewChart makes a TPgvChart. No listener is told of the
    // new chart.
    auto* chart = static_cast<TPgvChart*>(AppendChart());
    if (copyOf)
        chart->Template().Assign(*copyOf);
    chart->SetPage(page);
    return chart;
}

void TPgvReport::Generate(const TPgvReportTemplate* source, const QList<TServerEntry>& servers,
                          const QDateTime& date, ICounterSource* counters)
{
    // The servers argument must not be this report's own list, since Clear empties that before it
    // is used.
    Clear();
    if (!source) {
        id_ = 0;
        return;
    }
    id_ = source->Id();
    name_ = source->Name();
    description_ = source->Description();
    title_.Assign(&source->Title());
    layout_ = source->Layout();
    orientation_ = source->Orientation();
    servers_ = servers;
    // Set before the charts are made, because GetReportDate answers it as the reference date of
    // their relative periods.
    reportDate_ = date;
    std::vector<TPgvChart*> made;
    for (int i = 0; i < source->ChartCount(); ++i) {
        const TChartTemplate& chartTemplate = source->Charts(i)->Template();
        TPgvReportPage* page = Pages().AddOwnedPage(&chartTemplate.PageView);
        // With three servers, one single-chart template and one per-server template give 1 + 3 = 4
        // charts on two pages. With no servers the second still gets its page, but without a
        // chart.
        if (chartTemplate.ChartCreation() == ccSingleChart) {
            made.push_back(AddChartOn(page, &chartTemplate));
            made.back()->Template().BuildSeries(servers, counters);
            continue;
        }
        for (const TServerEntry& server : servers) {
            made.push_back(AddChartOn(page, &chartTemplate));
            made.back()->Template().BuildSeries({server}, counters);
        }
    }
    // Set directly, as a report's Changed does nothing.
    modified_ = true;
    AskForTrends(made);
}

void TPgvReport::AskForTrends(const std::vector<TPgvChart*>& charts)
{
    // The requests the analysis will make (TTrendAnalyzer::Analyze), in the
    // order the window analyses the charts: a request worked out
    // differently later is simply asked again then.
    prefetch_ = std::make_unique<TTrendPrefetch>(monitorClient_);
    for (TPgvChart* chart : charts) {
        TChartTemplate& desc = chart->Template();
        // A copy, so working out the period here leaves the chart's own parameters alone.
        TTrendParam params = desc.Params;
        params.ComputePeriod(desc.ReferenceDate());
        for (int i = 0; i < desc.SeriesCount(); ++i) {
            const TTSerie* serie = desc.Series(i);
            // A hidden series or one that already has values needs no query.
            if (serie->Shown && serie->Values.isEmpty())
                prefetch_->Add(serie->Server, TrendQueryCounter(serie->Counter), params.Granularity, params.From,
                                params.To, params.Mask, trendsBasePath_);
        }
    }
}

void TPgvReport::SetTrendMessages(std::shared_ptr<TTrendMessages> messages)
{
    // A null is ignored and the field starts with an object of its own, so NotifyGenerated can
    // dereference it without a check.
    if (messages)
        messages_ = std::move(messages);
}

void TPgvReport::NotifyGenerated()
{
    // Drawing every chart reads many series: a missing monitor is told
    // once, and the charts are analysed on one analyzer.
    const TTrendMessages::TOnce once(*messages_);
    TSharedAnalyzerScope oneAnalyzer;
    {
        // The inner block ends this use before prefetch_ is destroyed below. Without a lined-up
        // prefetch the pointer is null.
        const TTrendPrefetch::TUse asked(prefetch_.get());
        if (OnGenerated)
            OnGenerated(this);
    }
    // Queries the handler did not read are dropped, and a second call draws without any.
    prefetch_.reset();
}

QString TPgvReport::Signature() const { return QStringLiteral("PGV Report"); }

void TPgvReport::ReadAfterHeader(QIODevice& stream)
{
    reportDate_ = pgvstream::ReadDateTime(stream);
    QStringList names;
    pgvstream::ReadStreamStrings(stream, names);
    servers_.clear();
    for (const QString& name : names)
        servers_.append({name, -1});
}

void TPgvReport::WriteAfterHeader(QIODevice& stream) const
{
    pgvstream::WriteDateTime(stream, reportDate_);
    pgvstream::WriteStreamStrings(stream, ServerNames());
}

void TPgvReport::ReadContent(QIODevice& stream)
{
    // The charts come first because the page records refer to them by their position in this list.
    ReadCharts(stream);
    const qint32 pageCount = pgvstream::ReadInt32(stream);
    pgvstream::CheckCount(stream, pageCount, kMinPageBytes);
    for (qint32 p = 0; p < pageCount; ++p) {
        TPgvReportPage* page = Pages().AddOwnedPage(nullptr);
        // The page starts without a view to copy, and its own view is filled from the file.
        page->View()->ReadFromStream(stream);
        const qint32 chartCount = pgvstream::ReadInt32(stream);
        pgvstream::CheckCount(stream, chartCount, 4);
        for (qint32 k = 0; k < chartCount; ++k) {
            const qint32 index = pgvstream::ReadInt32(stream);
            // Checked before the lookup. The exception makes LoadFromFile clear the whole report,
            // so no partly filled pages remain.
            if (index < 0 || index >= ChartCount())
                pgvstream::ThrowDamaged();
            // A chart sits on one page: a repeated index moves it.
            Charts(index)->SetPage(page);
        }
    }
}

void TPgvReport::WriteContent(QIODevice& stream) const
{
    WriteCharts(stream);
    pgvstream::WriteInt32(stream, Pages().PageCount());
    for (int p = 0; p < Pages().PageCount(); ++p) {
        const TPgvReportPage* page = Pages().Page(p);
        page->View()->WriteToStream(stream);
        pgvstream::WriteInt32(stream, page->ChartCount());
        // A page with the third and the first chart is written as 2, 2, 0: the count, then the
        // indices in page order. A chart on no page is still saved in the chart list.
        for (TPgvCustomChart* chart : page->Charts()) {
            const int index = IndexOfChart(chart);
            if (index < 0)
                throw EPgvReportException(QStringLiteral("A page holds a chart that is not in the report"));
            pgvstream::WriteInt32(stream, index);
        }
    }
}

std::unique_ptr<TPgvCustomChart> TPgvReport::NewChart() { return std::make_unique<TPgvChart>(this); }
