#pragma once
// The statistics sub-page of the Configuration page: the statistics named
// by a tree node ("Totals", "Cache", "Garbage Collection", ...) in a
// viewer, printed as "<name> statistics of <server>" and exported as a
// table.
#include "console/pages/config/stats/StatSubPage.h"
#include "console/pages/config/stats/StatViewer.h"

#include <memory>

class TRepSetsForm;

class TStatForm : public TStatSubPage {
public:
    explicit TStatForm(QWidget* owner = nullptr, std::shared_ptr<IKLShell> shell = {},
                       std::shared_ptr<IKLConnection> connection = {});
    ~TStatForm() override;
    QString Kind() const override { return subpage::Statistics; }

    // name: a node's path or caption; the text after the last "\" names
    // the statistics.
    void SetStatistics(int connRef, const QString& name);
    void Show(const TConfigNode& node) override { SetStatistics(node.connRef, node.caption); }
    // The statistics type of a name (Custom: none).
    static TStatType TypeOfName(const QString& name);
    QString StatisticsName() const { return name_; }

    bool CanPrint() const override { return true; }
    // The printer dialog, then the report printed.
    void Print() override;
    // The report as printed (the title and the viewer's lines).
    TRepSetsForm& PrepareReport();
    bool CanExport() const override { return true; }
    void Export(bool sendTo) override;

private:
    QString name_;
    std::unique_ptr<TRepSetsForm> report_;
};
