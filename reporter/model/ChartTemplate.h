#pragma once
// A chart inside a report template or a report: a chart definition with
// its series descriptions (what series to make for which servers), how
// charts are made per server, a style file and the placement of its page.
// Record: "TovikSoft Chart Template" and the version text, then the
// template's fields around the definition's body.
#include "reporter/model/ChartDesc.h"
#include "reporter/model/PgvChartPageView.h"

#include <QList>
#include <QPair>

class ETemplateException : public Exception {
public:
    using Exception::Exception;
};

// The counters of a server that match a pattern with "*", as the local
// server atlas lists them; tests give a fake.
class ICounterSource {
public:
    virtual ~ICounterSource() = default;
    virtual QStringList ListMatchingCounters(const QString& server, const QString& pattern) = 0;
};

// A server's name and its id in the monitor's list.
using TServerEntry = QPair<QString, qint32>;

enum TChartCreation : quint8 { ccPerServer = 1, ccSingleChart = 2 };
enum TStyleSource : quint8 { ssNone = 0, ssStyleFile = 2 };

class TChartTemplate : public TChartDesc {
public:
    explicit TChartTemplate(TPeriodClock clock = {});

    quint8 ChartCreation() const { return creation_; }
    const QString& StyleFile() const { return styleFile_; }
    quint8 StyleSource() const { return styleSource_; }
    // Each fires OnChange only when the value changes.
    void SetChartCreation(quint8 value);
    void SetStyleFile(const QString& value);
    void SetStyleSource(quint8 value);

    QStringList SeriesDescriptions;
    TPgvChartPageView PageView;

    void ReadHeader(QIODevice& stream) override;
    void ReadBody(QIODevice& stream) override;
    void WriteHeader(QIODevice& stream) const override;
    void WriteBody(QIODevice& stream) const override;
    void Assign(const TChartDesc& source) override;

    // Replaces the series by those the descriptions make for the servers,
    // description by description, server by server, counter by counter.
    // counters answers the paths holding "*" (none: they make nothing).
    void BuildSeries(const QList<TServerEntry>& servers, ICounterSource* counters);

private:
    void LoadStyleFile();

    quint8 creation_ = ccSingleChart;
    QString styleFile_;
    quint8 styleSource_ = ssNone;
};
