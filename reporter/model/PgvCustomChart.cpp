/*
 * Ties a chart template to its report and its page. The callbacks set here hold plain pointers to
 * the report and the chart, so the report has to outlive the chart.
 */
#include "reporter/model/PgvCustomChart.h"

#include "reporter/model/PgvReport.h"
#include "reporter/model/PgvReportPage.h"

TPgvCustomChart::TPgvCustomChart(TPgvCustomReport* report) : report_(report), template_(report->Clock())
{
    template_.ReportDate = [report](QDateTime& date) { return report->GetReportDate(date); };
    template_.OnChange = [this] { Changed(true); };
}

TPgvCustomChart::~TPgvCustomChart()
{
    // Silenced first, so that nothing calls Changed on a chart being destroyed.
    template_.OnChange = nullptr;
    SetPage(nullptr);
}

void TPgvCustomChart::SetPage(TPgvReportPage* page)
{
    if (page == page_)
        return;
    TPgvReportPage* old = page_;
    // Set before Detach, which may free the old page, so page_ does not point to a freed one.
    page_ = page;
    if (old)
        old->Detach(this);
    if (page)
        page->Attach(this);
}

void TPgvCustomChart::Load(QIODevice& stream) { template_.Load(stream); }

void TPgvCustomChart::Save(QIODevice& stream) const { template_.Save(stream); }

TPgvChartTemplate::TPgvChartTemplate(TPgvCustomReport* report) : TPgvCustomChart(report) {}

void TPgvChartTemplate::Load(QIODevice& stream)
{
    TPgvCustomChart::Load(stream);
    // The period needs the settings just loaded, so it comes after them.
    Template().ComputePeriod();
}

void TPgvChartTemplate::Changed(bool notify)
{
    if (notify)
        Report()->NotifyChart(this, ccChanged);
    else
        Report()->SetModified(true);
}
