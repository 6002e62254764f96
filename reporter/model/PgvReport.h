#pragma once
// Report templates and the reports generated from them, in memory and on
// disk.
//
// A template (template.dtp, "PGV Template") is a named list of chart
// templates, each on a page of its own, with a title, a page layout, an
// orientation and a default style. A report (n.pgr, "PGV Report") is made
// from a template for a list of servers and a base date: every chart
// template becomes one chart for all servers or one per server on its
// page; the report then stands alone.
//
// Files: a common header (format version 2, template id, name,
// description, title, layout, orientation, default style), then the
// charts and, for a report, its date, servers and pages. Reading checks
// every count and length against the bytes left and every page's chart
// index against the chart list; a damaged file raises EPgvReportException
// and leaves the object cleared. Saving writes the whole file to a
// temporary one and renames it into place, so a failed save leaves the
// old file as it was.
//
// Notifications: every change of a template sets its modified flag and,
// unless BeginUpdate holds them back, reaches the listeners, last added
// first. A report's own setters only store the value.
#include "reporter/model/ChartTemplate.h"
#include "reporter/model/PeriodClock.h"
#include "reporter/model/PgvChartPageView.h"
#include "reporter/model/PgvCustomChart.h"
#include "reporter/model/PgvReportEvents.h"
#include "reporter/model/PgvReportPage.h"
#include "reporter/model/PgvReportText.h"
#include "reporter/model/TrendMessages.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

inline constexpr qint32 kPgvFormatVersion = 2;
inline constexpr quint8 kDefaultPageLayout = 4; // "2 x 2"

class TPgvCustomReport {
public:
    // clock: the present time of its charts' period arithmetic, handed on
    // to every chart it makes.
    explicit TPgvCustomReport(TPeriodClock clock = {});
    virtual ~TPgvCustomReport();
    TPgvCustomReport(const TPgvCustomReport&) = delete;
    TPgvCustomReport& operator=(const TPgvCustomReport&) = delete;

    // Tells the listeners of a change (a template) or nothing (a report).
    virtual void Changed() {}
    // Empty charts and pages, empty name and description, id 0, layout 4;
    // title, orientation and default style stay.
    virtual void Clear();
    virtual void WriteToStream(QIODevice& stream) const;
    virtual void ReadFromStream(QIODevice& stream, bool headerOnly);
    // The reference date of relative periods; false: take the present.
    virtual bool GetReportDate(QDateTime& date) const { return false; }
    // The file this object is saved as (folders made on the way).
    virtual QString GetFileName() = 0;
    virtual void LoadFromFile(const QString& fileName, bool headerOnly = false);
    // A template appends a copy of the chart template on a page of its
    // own; a report answers none.
    virtual TPgvCustomChart* AddChart(const TChartTemplate& chartTemplate) { return nullptr; }
    // Nothing for a chart that is not in the list.
    virtual void RemoveChart(TPgvCustomChart* chart) {}

    qint32 FormatVersion() const { return kPgvFormatVersion; }
    qint32 Id() const { return id_; }
    void SetId(qint32 id) { id_ = id; }
    const QString& Name() const { return name_; }
    const QString& Description() const { return description_; }
    TPgvReportText& Title() { return title_; }
    const TPgvReportText& Title() const { return title_; }
    quint8 Layout() const { return layout_; }
    quint8 Orientation() const { return orientation_; }
    const QString& DefaultStyle() const { return defaultStyle_; }
    const QString& FileName() const { return fileName_; }
    bool Modified() const { return modified_; }
    const TPeriodClock& Clock() const { return clock_; }

    // Changed when the text differs (case counts).
    void SetName(const QString& name);
    // No notification.
    void SetDescription(const QString& description) { description_ = description; }
    void SetLayout(quint8 layout);
    void SetOrientation(quint8 orientation);
    // Changed when the text differs ignoring case.
    void SetDefaultStyle(const QString& style);
    void SetModified(bool modified) { modified_ = modified; }

    int ChartCount() const { return int(charts_.size()); }
    TPgvCustomChart* Charts(int index) const { return charts_.at(std::size_t(index)).get(); }
    // -1 when absent.
    int IndexOfChart(const TPgvCustomChart* chart) const;
    TPgvReportPageList& Pages() { return pages_; }
    const TPgvReportPageList& Pages() const { return pages_; }

    // Moves chart and page at from to to (a template keeps chart i on page
    // i), sets modified and tells the listeners ChartMoved. Out-of-range
    // positions do nothing.
    void MoveChart(int from, int to);

    void AddListener(IPgvReportEvents* listener);
    void RemoveListener(IPgvReportEvents* listener);
    // Held back while above 0; the EndUpdate that reaches 0 calls Changed.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    void SaveToFile(const QString& fileName);
    void Save() { SaveToFile(GetFileName()); }

    // The page's own layout (its view's layout - 1) when the view breaks
    // the page and has a layout, else the report's.
    int PageLayout(const TPgvReportPage* page) const;
    // Pages a and b may run on one sheet: the same PageLayout (in one
    // orientation) and b does not break the page.
    bool CanShareSheet(const TPgvReportPage* a, const TPgvReportPage* b) const;

    // Sets modified and, unless held back, tells the listeners ChartChanged.
    void NotifyChart(TPgvCustomChart* chart, int kind);

protected:
    virtual QString Signature() const = 0;
    virtual void ReadAfterHeader(QIODevice& stream) {}
    virtual void WriteAfterHeader(QIODevice& stream) const {}
    virtual void ReadContent(QIODevice& stream) = 0;
    virtual void WriteContent(QIODevice& stream) const = 0;
    virtual std::unique_ptr<TPgvCustomChart> NewChart() = 0;

    // A new chart of this report's kind, appended to the list.
    TPgvCustomChart* AppendChart();
    void ReadCharts(QIODevice& stream);
    void WriteCharts(QIODevice& stream) const;
    // Sets modified; with no updates held back, calls each listener
    // registered at the start that is still registered, last added first.
    template <typename Call>
    void Notify(Call call);
    void ReportChangedToListeners();
    // The charts without notifications (Clear and reading).
    void RemoveAllCharts();
    std::unique_ptr<TPgvCustomChart> TakeChart(int index);

    qint32 id_ = 0;
    QString name_;
    QString description_;
    TPgvReportText title_;
    quint8 layout_ = kDefaultPageLayout;
    quint8 orientation_ = 0;
    QString defaultStyle_;
    QString fileName_;
    bool modified_ = false;
    int updateCount_ = 0;

private:
    TPeriodClock clock_;
    std::vector<std::unique_ptr<TPgvCustomChart>> charts_;
    TPgvReportPageList pages_{this};
    std::vector<IPgvReportEvents*> listeners_;
    // The file being read, named in the chart records' errors.
    QString loadingName_;
};

class TPgvReportTemplate : public TPgvCustomReport {
public:
    using TPgvCustomReport::TPgvCustomReport;
    void Changed() override;
    // Clear, then ReportChanged and modified cleared.
    void Clear() override;
    // The clock's present time, true.
    bool GetReportDate(QDateTime& date) const override;
    // Reports/<id>/template.dtp; an id of 0 first takes NewTemplateId.
    QString GetFileName() override;
    // Notifications are held back while the charts are read and sent once.
    void LoadFromFile(const QString& fileName, bool headerOnly = false) override;
    TPgvCustomChart* AddChart(const TChartTemplate& chartTemplate) override;
    // ChartChanged(removing) first, then the chart and its page go.
    void RemoveChart(TPgvCustomChart* chart) override;

protected:
    QString Signature() const override;
    // Every chart gets a page of its own showing its page view.
    void ReadContent(QIODevice& stream) override;
    void WriteContent(QIODevice& stream) const override;
    std::unique_ptr<TPgvCustomChart> NewChart() override;
};

class IRemoteClient;
class TTrendPrefetch;

class TPgvReport : public TPgvCustomReport {
public:
    explicit TPgvReport(TPeriodClock clock = {});
    ~TPgvReport() override;

    // The clock's today at 00:00 for a new report.
    const QDateTime& ReportDate() const { return reportDate_; }
    void SetReportDate(const QDateTime& date) { reportDate_ = date; }
    // Names with the monitor's ids (-1 when read from a file).
    const QList<TServerEntry>& Servers() const { return servers_; }
    QStringList ServerNames() const;
    void SetServers(const QList<TServerEntry>& servers) { servers_ = servers; }
    // The trend database's base path the queries Generate asks ahead are
    // for: the one the report's window analyses with (empty: no monitor).
    const QString& TrendsBasePath() const { return trendsBasePath_; }
    void SetTrendsBasePath(const QString& path) { trendsBasePath_ = path; }
    // Who shows the messages of its charts' analyses while NotifyGenerated
    // draws them: the one its window's charts report through.
    const std::shared_ptr<TTrendMessages>& TrendMessages() const { return messages_; }
    void SetTrendMessages(std::shared_ptr<TTrendMessages> messages);
    // The monitor connection the queries Generate asks ahead go through:
    // its window's (none: the process's).
    const std::shared_ptr<IRemoteClient>& MonitorClient() const { return monitorClient_; }
    void SetMonitorClient(std::shared_ptr<IRemoteClient> client) { monitorClient_ = std::move(client); }

    void Clear() override;
    // The report date, true.
    bool GetReportDate(QDateTime& date) const override;
    // Reports/<id>/<year>/<day of year>.pgr, or <day>_<k>.pgr for the first
    // k that is free.
    QString GetFileName() override;

    // A chart on the page (appended to the list), a copy of the chart
    // template given or a new one.
    TPgvChart* AddChartOn(TPgvReportPage* page, const TChartTemplate* copyOf = nullptr);

    // Clears the report, then, from a template: its id, name, description,
    // title, layout and orientation, the servers and the date, and for
    // every chart template a page with a copy of its view holding one
    // chart for all servers ("on single chart") or one chart per server,
    // each with its series built. No template: an empty report with id 0.
    // counters answers the paths holding "*" (none: they make nothing).
    // The series' trend queries are asked of the monitor ahead of the
    // analysis, two at a time, the first at once: the monitor works on them
    // while the report's window is built.
    void Generate(const TPgvReportTemplate* source, const QList<TServerEntry>& servers, const QDateTime& date,
                  ICounterSource* counters = nullptr);
    // Fired by NotifyGenerated (the report window draws the charts then,
    // reading the queries Generate lined up; the unread ones go after).
    std::function<void(TPgvReport* report)> OnGenerated;
    void NotifyGenerated();

protected:
    QString Signature() const override;
    void ReadAfterHeader(QIODevice& stream) override;
    void WriteAfterHeader(QIODevice& stream) const override;
    void ReadContent(QIODevice& stream) override;
    void WriteContent(QIODevice& stream) const override;
    std::unique_ptr<TPgvCustomChart> NewChart() override;

private:
    void AskForTrends(const std::vector<TPgvChart*>& charts);

    QDateTime reportDate_;
    QList<TServerEntry> servers_;
    QString trendsBasePath_;
    std::shared_ptr<TTrendMessages> messages_ = std::make_shared<TTrendMessages>();
    std::shared_ptr<IRemoteClient> monitorClient_;
    std::unique_ptr<TTrendPrefetch> prefetch_;
};
