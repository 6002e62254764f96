#pragma once
// Report templates (template.dtp, "PGV Template") and generated reports
// (n.pgr, "PGV Report"): a common header (format version 2, template id,
// name, description, title, layout, orientation, default style), then the
// charts and, for a report, its date, servers and pages.
//
// Reading checks every count and length against the bytes left and every
// page's chart index against the chart list; a damaged file raises
// EPgvReportException and leaves the object cleared. Saving writes the
// whole file to a temporary one and renames it into place, so a failed
// save leaves the old file as it was.
#include "reporter/model/ChartTemplate.h"
#include "reporter/model/PgvChartPageView.h"
#include "reporter/model/PgvReportText.h"

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <vector>

inline constexpr qint32 kPgvFormatVersion = 2;
inline constexpr quint8 kDefaultPageLayout = 4; // "2 x 2"

// One page of a report: its placement and the charts on it (owned by the
// report's chart list).
struct TPgvPage {
    TPgvChartPageView View;
    std::vector<TChartTemplate*> Charts;
};

class TPgvCustomReport {
public:
    TPgvCustomReport();
    virtual ~TPgvCustomReport();
    TPgvCustomReport(const TPgvCustomReport&) = delete;
    TPgvCustomReport& operator=(const TPgvCustomReport&) = delete;

    qint32 TemplateId = 0;
    QString Name;
    QString Description;
    TPgvReportText Title;
    quint8 Layout = kDefaultPageLayout;
    quint8 Orientation = 0;
    QString DefaultStyle;

    std::vector<std::unique_ptr<TChartTemplate>> Charts;
    std::vector<std::unique_ptr<TPgvPage>> Pages;

    QString FileName;
    bool Modified = false;

    // Empty charts and pages, empty name and description, id 0, layout 4;
    // title, orientation and default style stay.
    virtual void Clear();

    void ReadFromStream(QIODevice& stream, bool headerOnly);
    void WriteToStream(QIODevice& stream) const;
    void LoadFromFile(const QString& fileName, bool headerOnly = false);
    void SaveToFile(const QString& fileName);
    // The file this object is saved as (folders made on the way).
    virtual QString GetFileName() = 0;
    void Save() { SaveToFile(GetFileName()); }

    TChartTemplate* AddChart();
    TPgvPage* AddPage();
    // Moves the chart onto the page (a chart sits on at most one page).
    void PutChartOnPage(TChartTemplate* chart, TPgvPage* page);

protected:
    virtual QString Signature() const = 0;
    virtual void ReadAfterHeader(QIODevice& stream) {}
    virtual void WriteAfterHeader(QIODevice& stream) const {}
    virtual void ReadContent(QIODevice& stream) = 0;
    virtual void WriteContent(QIODevice& stream) const = 0;
    void ReadCharts(QIODevice& stream);
    void WriteCharts(QIODevice& stream) const;

private:
    // The file being read, named in the chart records' errors.
    QString loadingName_;
};

class TPgvTemplate : public TPgvCustomReport {
public:
    // Reports\<id>\template.dtp; an id of 0 first takes NewTemplateId.
    QString GetFileName() override;

protected:
    QString Signature() const override;
    // Every chart gets a page of its own with a copy of its page view.
    void ReadContent(QIODevice& stream) override;
    void WriteContent(QIODevice& stream) const override;
};

class TPgvReport : public TPgvCustomReport {
public:
    QDateTime ReportDate;
    QStringList Servers;

    void Clear() override;
    // Reports\<id>\<year>\<day of year>.pgr, or <day>_<k>.pgr for the first
    // k that is free.
    QString GetFileName() override;

protected:
    QString Signature() const override;
    void ReadAfterHeader(QIODevice& stream) override;
    void WriteAfterHeader(QIODevice& stream) const override;
    void ReadContent(QIODevice& stream) override;
    void WriteContent(QIODevice& stream) const override;
};
