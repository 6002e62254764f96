#pragma once
// What the two statistics sub-pages share: the statistics viewer, the
// table export and mailing of a list view, the pop-up menu ("Add Chart To
// Monitor", "Send To...", "Export") and the bar merged into the page with
// "Add Chart to Monitor" (and the hidden "Add Thresholds").
#include "shell/ConfigSubPage.h"
#include "netware/Connections.h"

class QAction;
class QAbstractItemView;
class QToolBar;
class TExportListView;
class TStatViewer;

class TStatSubPage : public TConfigSubPage {
public:
    explicit TStatSubPage(QWidget* owner = nullptr, std::shared_ptr<IKLShell> shell = {},
                          std::shared_ptr<IKLConnection> connection = {});

    TStatViewer* Viewer() const { return viewer_; }
    QAction* AddChartAction() const { return acnAddChart_; }
    TExportListView* Exporter() const { return exporter_; }
    int CurrentConnRef() const { return connRef_; }

protected:
    // The export of a list view under a header, with the footer naming the
    // server and the time; sendTo mails it.
    void ExportList(QAbstractItemView* view, const QString& header, bool sendTo);
    // The pop-up menu on a view.
    void AttachPopup(QAbstractItemView* view);
    // Whether "Add Chart to Monitor" may run (the viewer shown, a counter
    // selected).
    virtual bool ChartAllowed() const;
    void UpdateChartAction();

    TStatViewer* viewer_ = nullptr;
    int connRef_ = 0;

private:
    TExportListView* exporter_ = nullptr;
    QToolBar* bar_ = nullptr;
    QAction* acnAddChart_ = nullptr;
    QAction* acnAddThreshold_ = nullptr;
};
