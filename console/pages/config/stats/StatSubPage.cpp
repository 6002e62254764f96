/*
 * Common ground for the statistics sub-pages: it builds the viewer, the exporter and the chart
 * action, and wires them together. Menu and bar share one chart action, enabled through the
 * virtual ChartAllowed, while the menu's export entries call the page's own Export. Derived pages
 * set connRef_, which the export footer reads, and call UpdateChartAction when their state
 * changes.
 */
#include "console/pages/config/stats/StatSubPage.h"

#include "console/pages/config/stats/AddChartDlg.h"
#include "console/pages/config/stats/StatViewer.h"
#include "shell/KLShell.h"
#include "ui/ExportListView.h"
#include "ui/SendExportData.h"

#include <QAction>
#include <QDateTime>
#include <QLocale>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>

TStatSubPage::TStatSubPage(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection)
    : TConfigSubPage(owner, std::move(shell), std::move(connection))
{
    viewer_ = new TStatViewer(this);
    // The chart goes to the monitor through the page's shell.
    viewer_->OnAddChart = [this](const QString& path) {
        // The inner callback holds its own shared pointer to the shell; without a shell, OK adds
        // nothing.
        ShowAddChartDialog(path, this, [shell = Shell()](const QString& counter, bool perSec) {
            if (shell)
                shell->AddCounterToMonitor(counter, perSec);
        });
    };

    exporter_ = new TExportListView(this);
    exporter_->OptionsKey = ExportOptionsKey(Shell().get());
    exporter_->HTMLOptions.CSSFile = QStringLiteral("html.css");

    acnAddChart_ = new QAction(QStringLiteral("Add Chart to Monitor"), this);
    acnAddChart_->setObjectName(QStringLiteral("acnAddChart"));
    acnAddChart_->setToolTip(QStringLiteral("Add chart to server monitor window"));
    acnAddThreshold_ = new QAction(QStringLiteral("Add Thresholds"), this);
    acnAddThreshold_->setObjectName(QStringLiteral("acnAddThreshold"));
    acnAddThreshold_->setVisible(false);
    bar_ = new QToolBar(QStringLiteral("MergeBar"), this);
    bar_->setObjectName(QStringLiteral("MergeBar"));
    bar_->addAction(acnAddChart_);
    bar_->addAction(acnAddThreshold_);
    bar_->hide();
    // Passes the click to the viewer's own action after asking ChartAllowed again, so a page that
    // hides its viewer can refuse.
    connect(acnAddChart_, &QAction::triggered, this, [this] {
        if (ChartAllowed())
            viewer_->AddChartAction()->trigger();
    });
    // The selection model belongs to the model the view has now; giving the view another model
    // later would leave this connection on the old one.
    connect(viewer_->View()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { UpdateChartAction(); });
    AttachPopup(viewer_->View());
    // Inside this constructor the virtual call still resolves to the base ChartAllowed, so a page
    // that overrides it must update again from its own constructor.
    UpdateChartAction();
}

// Each view gets its own menu, owned by it, but the chart action is the shared one and so is
// enabled or disabled in all of them together.
void TStatSubPage::AttachPopup(QAbstractItemView* view)
{
    auto* menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("ExportPopup"));
    menu->addAction(acnAddChart_);
    QAction* sendTo = menu->addAction(QStringLiteral("Send To..."));
    QAction* exportAction = menu->addAction(QStringLiteral("Export"));
    connect(sendTo, &QAction::triggered, this, [this] { Export(true); });
    connect(exportAction, &QAction::triggered, this, [this] { Export(false); });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Item views report the position in viewport coordinates, so the viewport does the mapping to
    // the screen.
    connect(view, &QWidget::customContextMenuRequested, menu,
            [view, menu](const QPoint& at) { menu->popup(view->viewport()->mapToGlobal(at)); });
}

bool TStatSubPage::ChartAllowed() const { return viewer_->AddChartAction()->isEnabled(); }

void TStatSubPage::UpdateChartAction() { acnAddChart_->setEnabled(ChartAllowed()); }

// One exporter serves every view, so the view, header and footer are set anew before each run.
void TStatSubPage::ExportList(QAbstractItemView* view, const QString& header, bool sendTo)
{
    exporter_->ListView = view;
    exporter_->HTMLOptions.TableHeader = header;
    exporter_->HTMLOptions.Footer =
        QStringLiteral("Exported from %1 at %2")
            .arg(GetConnServerName(static_cast<ConnRef>(connRef_)),
                 QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    ExportOrSend(*exporter_, sendTo);
}
