#pragma once
// A chart of a template or of a report: its chart template (owned) and
// the page it lies on. Its chart template asks the report for the
// reference date of relative periods: the present for a template, the
// report date for a report.
#include "reporter/model/ChartTemplate.h"

class TPgvCustomReport;
class TPgvReportPage;

class TPgvCustomChart {
public:
    explicit TPgvCustomChart(TPgvCustomReport* report);
    // Leaves its page (which may thereby go).
    virtual ~TPgvCustomChart();
    TPgvCustomChart(const TPgvCustomChart&) = delete;
    TPgvCustomChart& operator=(const TPgvCustomChart&) = delete;

    TPgvCustomReport* Report() const { return report_; }
    TPgvReportPage* Page() const { return page_; }
    TChartTemplate& Template() { return template_; }
    const TChartTemplate& Template() const { return template_; }

    // Leaves the old page (freed when this was its last chart) and joins
    // the new one; nothing when it is the same.
    void SetPage(TPgvReportPage* page);

    virtual void Load(QIODevice& stream);
    void Save(QIODevice& stream) const;
    // A change inside the chart template: a template's chart tells the
    // listeners (notify) or only marks the template modified; a report's
    // chart ignores it.
    virtual void Changed(bool notify) {}

private:
    friend class TPgvReportPage;
    TPgvCustomReport* report_;
    TPgvReportPage* page_ = nullptr;
    TChartTemplate template_;
};

// A chart of a template.
class TPgvChartTemplate : public TPgvCustomChart {
public:
    explicit TPgvChartTemplate(TPgvCustomReport* report);
    // Works the analysis period out at once.
    void Load(QIODevice& stream) override;
    void Changed(bool notify) override;
};

// A chart of a report.
class TPgvChart : public TPgvCustomChart {
public:
    using TPgvCustomChart::TPgvCustomChart;
};
