#pragma once
// The saved-reports tree: template, then day ("5, February 2024"), then
// the reports of that day by their servers; or, days first, day, then
// template, then report. Day nodes are filled when first expanded. The
// panel beside it shows the selected report's base date, servers and
// creation time. It keeps itself current by watching the Reports folder.
//
// Numbers carried by the nodes: a template its id, a day year * 512 + day
// of the year, a report k * 512 + day (k = 0 for day.pgr, k for day_k.pgr).
// Keys are ordered as text, so day 100 comes before day 36.
#include "reporter/main/DamagedFileNotices.h"
#include "reporter/main/Prompts.h"

#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class TReportsWatcher;

class TPgvReportsFrame : public QWidget {
    Q_OBJECT
public:
    enum Arrangement { ByTemplate = 0, ByDate = 1 };

    explicit TPgvReportsFrame(QWidget* parent = nullptr);

    void Refresh();
    Arrangement GetArrangement() const { return arrangement_; }
    // Rebuilds the tree in the other arrangement.
    void SetArrangement(Arrangement arrangement);
    // Empty unless a report node is selected.
    QString SelectedReportFileName() const;
    void DeleteSelectedReport();

    QTreeView* ReportTree() const { return tree_; }
    QStandardItemModel* Model() const { return model_; }
    QAction* DeleteAction() const { return acnDeleteReport_; }
    QLabel* BaseDateValue() const { return baseDate_; }
    QLabel* ServersValue() const { return servers_; }
    QLabel* CreatedValue() const { return created_; }
    // The number a node carries.
    static qint32 NodeNumber(const QModelIndex& index);
    // Fills a day node that still holds its "-" placeholder.
    void ExpandDay(QStandardItem* day);

    TAskFunction ask;
    TErrorFunction showError;

Q_SIGNALS:
    void refreshed();
    void reportChosen();

private:
    void RefreshByTemplate();
    void RefreshByDate();
    QString ReportFile(const QModelIndex& index) const;
    void ShowInfo();
    void UpdateDelete();
    // Shows the damaged reports not told before, in one message.
    void TellDamaged();

    Arrangement arrangement_ = ByTemplate;
    std::unique_ptr<TDamagedFileNotices> damaged_;
    QTreeView* tree_;
    QStandardItemModel* model_;
    QAction* acnDeleteReport_;
    QLabel* baseDate_;
    QLabel* servers_;
    QLabel* created_;
    TReportsWatcher* watcher_;
};
