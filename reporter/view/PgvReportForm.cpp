/*
 * Shows a report as scrolled sheets beside a tree of its pages and charts, and handles paging,
 * zooming, loading, saving and printing. The form owns the report while the chart manager works on
 * it through a plain pointer, so the manager is always given the new one before the old one is
 * freed. The manager's callbacks drive the rest: a rebuild refills the tree, a zoom change updates
 * the zoom box, a selected chart moves the tree's current node. The flags updatingZoom_,
 * updatingPage_ and selectingNode_ mark changes the form makes itself, so they are not taken for
 * user input.
 */
#include "reporter/view/PgvReportForm.h"

#include "reporter/model/PgvReport.h"
#include "reporter/view/PageListDelegate.h"
#include "reporter/view/ReportChartManager.h"
#include "reporter/view/ReportPrint.h"
#include "reporter/view/TrendChartWin.h"
#include "reporter/view/ZoomActions.h"
#include "reporter/view/ZoomDialogs.h"
#include "reporter/view/ZoomSteps.h"
#include "ui/BusyCursor.h"
#include "ui/Chart.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/preview/ReportPreview.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The name becomes the action's object name, by which Action() finds it. The results are used
// without a null check, so a renamed entry must be renamed at every lookup too.
struct TActionText {
    const char* name;
    const char* caption;
    const char* hint;
    QKeySequence shortcut;
};

const TActionText kActions[] = {
    {"acnFitPage", "Fit &Page", "Fit Page", {}},
    {"acnFitWidth", "Fit &Width", "Fit Width", {}},
    {"acnZoomIn", "Zoom &In", "Zoom in", {}},
    {"acnZoomOut", "Zoom &Out", "Zoom out", {}},
    {"acnFirstPage", "First Page", "First Page", QKeySequence(Qt::Key_Home)},
    {"acnPreviousPage", "Previous Page", "Previous Page", QKeySequence(Qt::Key_Left)},
    {"acnNextPage", "Next Page", "Next Page", QKeySequence(Qt::Key_Right)},
    {"acnLastPage", "Last Page", "Last Page", QKeySequence(Qt::Key_End)},
    {"acnZoomTo", "Zoom To...", "Zoom to...", {}},
    {"acnGoToPage", "Page...", "Go To Page...", {}},
    {"acnPrint", "Print", "Print report", QKeySequence(Qt::CTRL | Qt::Key_P)},
};

// A chart node's text: its title lines without the empty ones.
QString ChartNodeText(const QStringList& lines)
{
    // The lines "CPU", "  " and "Last week" give "CPU, Last week". Blank lines are dropped, but
    // the kept ones are not trimmed.
    QStringList shown;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            shown << line;
    return shown.join(QStringLiteral(", "));
}

} // namespace

TPgvReportForm::TPgvReportForm(QWidget* parent) : QWidget(parent)
{
    // Load, save, zoom and page errors go through these two functions instead of calling
    // QMessageBox directly, so they can be replaced where a modal box is unwanted.
    showError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
    showInformation = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };

    // Must come before any code that looks an action up, such as the UpdateZoomBox call at the end
    // of this constructor.
    BuildActions();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* splitter = new QSplitter(this);
    pnlLeft_ = new QWidget(splitter);
    pnlLeft_->setObjectName(QStringLiteral("pnlLeft"));
    auto* leftLayout = new QVBoxLayout(pnlLeft_);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    pageTree_ = new QTreeView(pnlLeft_);
    pageTree_->setObjectName(QStringLiteral("vstPageList"));
    pageModel_ = new QStandardItemModel(this);
    pageModel_->setHorizontalHeaderLabels({QStringLiteral("Page List")});
    pageTree_->setModel(pageModel_);
    // The view does not take ownership of its delegate, so the tree is given as its parent to free
    // it.
    pageTree_->setItemDelegate(new TPageListDelegate(pageTree_));
    pageTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A chart node grows with its number of series, so the tree must measure each row by itself.
    pageTree_->setUniformRowHeights(false);
    leftLayout->addWidget(pageTree_);
    // Connected after setModel, which gives the view a new selection model; a connection made
    // earlier would be to the old one.
    connect(pageTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { PageNodeFocused(current); });

    auto* chartPanel = new QWidget(splitter);
    chartPanel->setObjectName(QStringLiteral("ChartPanel"));
    auto* chartLayout = new QVBoxLayout(chartPanel);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    scrollBox_ = new QScrollArea(chartPanel);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox"));
    chartLayout->addWidget(scrollBox_);
    // Wheel events over the sheets arrive at the viewport, so the filter is set there and not on
    // the scroll area.
    scrollBox_->viewport()->installEventFilter(this);
    // Index 1 is the chart panel: it takes the extra width when the form grows, and the page list
    // keeps its own.
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    manager_ = new TPgvReportChartManager(scrollBox_);
    // The window gets a pointer to the chart's template inside the report, so it must not outlive
    // the report. It has no parent yet when it is handed to the manager.
    manager_->CreateChartWindow = [](TPgvPagePanel* sheetPanel, TPgvCustomChart* chart) {
        auto* window = new TTrendChartWin;
        window->SetChartDesc(&chart->Template());
        window->SetRotated(sheetPanel->Layout() == sheet::plSingleRotated);
        return window;
    };
    manager_->OnChartSelected = [this](TPgvChartPanel* cell) { ChartSelected(cell); };
    manager_->OnZoomChanged = [this](int) { UpdateZoomBox(); };
    // The report's own changes rebuild the sheets: the list follows.
    manager_->OnAfterRebuild = [this] {
        FillPageTree();
        UpdateNavigation();
    };
    // Each window once, when made (a rebuild makes new ones).
    manager_->OnChartWindowMade = [this](TPgvChartPanel* cell) { WatchChartWindow(cell); };
    // Charts without a window kept their values without drawing: their
    // nodes show the analysed period and series now.
    manager_->OnChartDataStored = [this] {
        // Cells with a window of their own are skipped, since WatchChartWindow already updates
        // their nodes on each refresh.
        for (int i = 0; i < manager_->SheetCount(); ++i)
            for (TPgvChartPanel* cell : manager_->Sheet(i)->Cells())
                if (!cell->MadeChartWindow())
                    ChartNodeChanged(cell);
    };
    // The current sheet depends on the scroll position, so the page box and the arrows follow
    // however the scrolling came about.
    connect(scrollBox_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateNavigation(); });

    // Comes after the callbacks are set, so they are in place for the first report. The form
    // starts with an empty report rather than none.
    ShowReport(std::make_unique<TPgvReport>());
    UpdateZoomBox();
}

// Members are destroyed before QWidget deletes the child widgets. Without the explicit delete,
// report_ would be freed while chart windows still pointed into it.
TPgvReportForm::~TPgvReportForm()
{
    // The sheets' chart windows point into the report: they go first.
    delete scrollBox_;
}

QAction* TPgvReportForm::Action(const QString& name) const
{
    return findChild<QAction*>(name);
}

void TPgvReportForm::BuildActions()
{
    for (const TActionText& a : kActions) {
        auto* action = new QAction(QLatin1String(a.caption), this);
        action->setObjectName(QLatin1String(a.name));
        action->setToolTip(QLatin1String(a.hint));
        action->setStatusTip(QLatin1String(a.hint));
        if (!a.shortcut.isEmpty()) {
            action->setShortcut(a.shortcut);
            // The shortcut works only while the focus is in this form or its children, so Home,
            // End and the arrow keys stay free for other windows.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        // An action's shortcut is tied to the widgets it has been added to, so this is needed even
        // for actions that also stand on a tool bar.
        addAction(action);
    }
    // The manager is passed as a function because it does not exist yet: the constructor builds
    // the actions first.
    ConnectZoomActions([this] { return manager_; }, ZoomActions(), [this] { UpdateZoomBox(); });
    connect(Action(QStringLiteral("acnFirstPage")), &QAction::triggered, this, [this] { GoToSheet(1); });
    // On the first sheet this asks for sheet 0, which GoToSheet ignores, so no range check is
    // needed here.
    connect(Action(QStringLiteral("acnPreviousPage")), &QAction::triggered, this,
            [this] { GoToSheet(manager_->CurrentSheet() - 1); });
    connect(Action(QStringLiteral("acnNextPage")), &QAction::triggered, this,
            [this] { GoToSheet(manager_->CurrentSheet() + 1); });
    connect(Action(QStringLiteral("acnLastPage")), &QAction::triggered, this,
            [this] { GoToSheet(manager_->SheetCount()); });
    connect(Action(QStringLiteral("acnZoomTo")), &QAction::triggered, this, [this] { ZoomTo(); });
    connect(Action(QStringLiteral("acnGoToPage")), &QAction::triggered, this, [this] { GoToPage(); });
    connect(Action(QStringLiteral("acnPrint")), &QAction::triggered, this, [this] { Print(); });
}

bool TPgvReportForm::event(QEvent* event)
{
    // Polished just before it is first shown: the tool bars are made then.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Polish)
        BuildToolBars();
    return handled;
}

void TPgvReportForm::BuildToolBars()
{
    // Reached from the polish event and from each accessor; whichever comes first makes the bars,
    // and later calls return here.
    if (mainToolBar_)
        return;
    mainToolBar_ = new QToolBar(QStringLiteral("MainToolBar"), this);
    mainToolBar_->setObjectName(QStringLiteral("MainToolBar"));
    mainToolBar_->addAction(Action(QStringLiteral("acnFitPage")));
    mainToolBar_->addAction(Action(QStringLiteral("acnFitWidth")));
    mainToolBar_->addAction(Action(QStringLiteral("acnZoomOut")));
    zoomBox_ = new QComboBox(mainToolBar_);
    zoomBox_->setObjectName(QStringLiteral("ZoomBox"));
    zoomBox_->setEditable(true);
    // A zoom typed by hand must not be added to the fixed list of entries.
    zoomBox_->setInsertPolicy(QComboBox::NoInsert);
    zoomBox_->addItems(ZoomEntries());
    mainToolBar_->addWidget(zoomBox_);
    mainToolBar_->addAction(Action(QStringLiteral("acnZoomIn")));
    // This bar stays hidden and out of the form's layout; only the bottom bar is placed in the
    // form itself.
    mainToolBar_->hide();
    connect(zoomBox_, &QComboBox::textActivated, this, [this](const QString& text) {
        if (!updatingZoom_)
            ApplyZoomText(text);
    });

    bottomToolBar_ = new QToolBar(QStringLiteral("BottomToolBar"), this);
    bottomToolBar_->setObjectName(QStringLiteral("BottomToolBar"));
    auto* spacer = new QWidget(bottomToolBar_);
    // The expanding spacer pushes the page buttons to the right end of the bar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bottomToolBar_->addWidget(spacer);
    bottomToolBar_->addAction(Action(QStringLiteral("acnFirstPage")));
    bottomToolBar_->addAction(Action(QStringLiteral("acnPreviousPage")));
    pageBox_ = new QLineEdit(bottomToolBar_);
    pageBox_->setObjectName(QStringLiteral("PageBox"));
    pageBox_->setMaximumWidth(90);
    bottomToolBar_->addWidget(pageBox_);
    bottomToolBar_->addAction(Action(QStringLiteral("acnNextPage")));
    bottomToolBar_->addAction(Action(QStringLiteral("acnLastPage")));
    connect(pageBox_, &QLineEdit::returnPressed, this, [this] {
        if (!updatingPage_)
            ApplyPageText(pageBox_->text());
    });
    layout()->addWidget(bottomToolBar_);

    // Updates made before the bars existed had no boxes to write to, so both are filled now.
    UpdateZoomBox();
    UpdateNavigation();
}

QComboBox* TPgvReportForm::ZoomBox()
{
    BuildToolBars();
    return zoomBox_;
}

QLineEdit* TPgvReportForm::PageBox()
{
    BuildToolBars();
    return pageBox_;
}

QToolBar* TPgvReportForm::MainToolBar()
{
    BuildToolBars();
    return mainToolBar_;
}

QToolBar* TPgvReportForm::BottomToolBar()
{
    BuildToolBars();
    return bottomToolBar_;
}

QString TPgvReportForm::GetToolbarName() const
{
    // The main window looks the bar up by this name next.
    const_cast<TPgvReportForm*>(this)->BuildToolBars();
    return QStringLiteral("MainToolBar");
}

QWidget* TPgvReportForm::GetLeftPane()
{
    return pnlLeft_;
}

bool TPgvReportForm::GetModified() const
{
    return report_ && report_->Modified();
}

TPgvCustomReport* TPgvReportForm::GetReport()
{
    return report_.get();
}

void TPgvReportForm::Changed()
{
    if (OnChange)
        OnChange();
}

// Null is accepted and leaves the form without a report: GetModified and SaveAs then return false.
void TPgvReportForm::ShowReport(std::unique_ptr<TPgvReport> report)
{
    if (report && report.get() == report_.get())
        return;
    // The manager lets go of the old report before it is freed.
    manager_->SetReport(report.get());
    report_ = std::move(report);
}

// Takes over the report it is given. One that is not a TPgvReport is deleted, and the form is left
// with none.
void TPgvReportForm::SetReport(TPgvCustomReport* report)
{
    // Must be checked before the pointer is wrapped: a second unique_ptr on the report the form
    // already owns would free it twice.
    if (report == report_.get())
        return;
    auto* asReport = dynamic_cast<TPgvReport*>(report);
    if (!asReport) {
        // Null also comes this way, as the cast gives null for it; deleting null does nothing.
        delete report;
        ShowReport(nullptr);
        return;
    }
    ShowReport(std::unique_ptr<TPgvReport>(asReport));
}

void TPgvReportForm::SetTrendsBasePath(const QString& path)
{
    manager_->SetTrendsBasePath(path);
}

void TPgvReportForm::SetTrendMessages(std::shared_ptr<TTrendMessages> messages)
{
    manager_->SetTrendMessages(std::move(messages));
}

void TPgvReportForm::SetMonitorClient(std::shared_ptr<IRemoteClient> client)
{
    manager_->SetMonitorClient(std::move(client));
}

void TPgvReportForm::LoadFromFile(const QString& fileName)
{
    // Asking again for the file already held does nothing, not even a Changed call.
    if (fileName == fileName_)
        return;
    {
        BusyCursor busy;
        // Loaded into a new report first, so when reading fails the report on show and fileName_
        // both stay as they were.
        auto report = std::make_unique<TPgvReport>();
        try {
            report->LoadFromFile(fileName);
            ShowReport(std::move(report));
            fileName_ = fileName;
        } catch (const std::exception& e) {
            showError(QStringLiteral("Can't load file \"%1\". %2").arg(fileName, QString::fromUtf8(e.what())));
        }
    }
    // Called after a failed load as well, once the error has been shown.
    Changed();
}

// An empty name makes SaveAs write to the report's own file name.
bool TPgvReportForm::Save()
{
    return SaveAs(QString());
}

bool TPgvReportForm::SaveAs(const QString& fileName)
{
    if (!report_)
        return false;
    QString target = fileName;
    try {
        // Declared inside the try block, so it is gone before the handler opens the error message.
        BusyCursor busy;
        if (target.isEmpty())
            target = report_->GetFileName();
        // fileName_ is set only after this has returned, so a failed save leaves the old name. By
        // now target holds the resolved name, which the error message shows.
        report_->SaveToFile(target);
        fileName_ = target;
    } catch (const std::exception& e) {
        showError(QStringLiteral("Can't save file \"%1\". %2").arg(target, QString::fromUtf8(e.what())));
        return false;
    }
    Changed();
    return true;
}

void TPgvReportForm::Print()
{
    // Shared with the layout function given to the preview, so the printed report lives as long as
    // the preview may need to lay it out again.
    auto report = std::make_shared<TReport>();
    BuildReportPrint(*manager_, *report);
    if (!manager_->Report() || manager_->SheetCount() == 0)
        return;
    TReportPreview* preview = TReportPreview::Open([report] { return LayOutReport(*report); }, window());
    // With onPreview set, the caller gets the preview and Print returns at once; otherwise Print
    // waits until the preview is closed.
    if (onPreview)
        onPreview(preview);
    else
        preview->WaitClosed();
}

void TPgvReportForm::FillPageTree()
{
    // The map holds plain pointers to items that removeRows deletes, so it is emptied first.
    chartNodes_.clear();
    // Rows are removed instead of clearing the model, which would also take away the "Page List"
    // header.
    pageModel_->removeRows(0, pageModel_->rowCount());
    for (int i = 0; i < manager_->SheetCount(); ++i) {
        TPgvPagePanel* sheetPanel = manager_->Sheet(i);
        // A sheet without a visible text is listed by its number, as in "Page 3".
        const QString pageText = sheetPanel->PageTextVisible() ? sheetPanel->PageText().Text : QString();
        auto* node = new QStandardItem(pageText.isEmpty() ? QStringLiteral("Page %1").arg(sheetPanel->Number()) : pageText);
        node->setData(sheetPanel->Number(), plrSheet);
        node->setData(false, plrIsChart);
        for (TPgvChartPanel* cell : sheetPanel->Cells()) {
            auto* child = new QStandardItem;
            child->setData(sheetPanel->Number(), plrSheet);
            child->setData(true, plrIsChart);
            // Filled before it joins the model, so ShowChartNode sets its text and series directly
            // and no change signal is sent.
            ShowChartNode(*child, *cell);
            node->appendRow(child);
            chartNodes_[cell] = child;
        }
        pageModel_->appendRow(node);
    }
    // Expanded when the list is next laid out, not now: the chart nodes
    // change as the charts' values come, and the list measures them once.
    for (int row = 0; row < pageModel_->rowCount(); ++row)
        pageTree_->setExpanded(pageModel_->index(row, 0), true);
}

void TPgvReportForm::ShowChartNode(QStandardItem& node, const TPgvChartPanel& cell)
{
    // The lines as the chart shows them, their variables filled in. Title
    // and series change together: one change of the item, so the list
    // measures the node once.
    const QString text = ChartNodeText(cell.ShownTitleLines());
    const QStringList series = cell.ShownSeriesTitles();
    // Leaving early when nothing differs spares the list another measurement, as a chart can
    // refresh many times with the same title and series.
    if (node.text() == text && node.data(plrSeries).toStringList() == series)
        return;
    if (!node.model()) {
        node.setText(text);
        node.setData(series, plrSeries);
        return;
    }
    // Starts from the node's present roles, so that the sheet number and the chart flag go back in
    // with the new text and series.
    QMap<int, QVariant> roles = node.model()->itemData(node.index());
    roles[Qt::DisplayRole] = text;
    roles[plrSeries] = series;
    node.model()->setItemData(node.index(), roles);
}

// A cell whose window has not been made is passed over; OnChartDataStored keeps its node up to
// date instead.
void TPgvReportForm::WatchChartWindow(TPgvChartPanel* cell)
{
    // A chart analysed later (the report's generation) shows its period in
    // its title and its series only then.
    if (TTrendChartWin* window = cell->MadeChartWindow())
        connect(window, &TTrendChartWin::Refreshed, this, [this, cell] { ChartNodeChanged(cell); });
}

void TPgvReportForm::ChartNodeChanged(TPgvChartPanel* cell)
{
    // The lookup is by the cell's address; a cell that has no node in the present tree is left
    // alone.
    if (const auto it = chartNodes_.find(cell); it != chartNodes_.end())
        ShowChartNode(*it->second, *cell);
}

void TPgvReportForm::PageNodeFocused(const QModelIndex& index)
{
    // The index is invalid when the tree has no current node. With selectingNode_ set, the move
    // follows a chart selected on a sheet, and scrolling would shift that sheet under the user.
    if (!index.isValid() || selectingNode_)
        return;
    // Chart nodes carry the number of their sheet, so a click on a chart's node goes to the sheet
    // that holds it.
    GoToSheet(index.data(plrSheet).toInt());
}

void TPgvReportForm::ChartSelected(TPgvChartPanel* cell)
{
    if (!cell)
        return;
    if (const auto it = chartNodes_.find(cell); it != chartNodes_.end()) {
        // currentChanged is sent from within setCurrentIndex, so setting the flag around this one
        // call is enough.
        selectingNode_ = true;
        pageTree_->setCurrentIndex(it->second->index());
        selectingNode_ = false;
    }
}

TZoomActions TPgvReportForm::ZoomActions() const
{
    return {Action(QStringLiteral("acnFitPage")), Action(QStringLiteral("acnFitWidth")),
            Action(QStringLiteral("acnZoomIn")), Action(QStringLiteral("acnZoomOut"))};
}

// Can run before the tool bars are made, when there is no zoom box yet; the zoom actions are
// passed along in either case.
void TPgvReportForm::UpdateZoomBox()
{
    updatingZoom_ = true;
    ShowZoom(*manager_, ZoomActions(), zoomBox_);
    updatingZoom_ = false;
}

void TPgvReportForm::ApplyZoomText(const QString& text)
{
    ::ApplyZoomText(*manager_, ZoomActions(), text, showError);
    // Shows the zoom now in force, so a text that was not accepted does not stay in the box.
    UpdateZoomBox();
}

void TPgvReportForm::ApplyPageText(const QString& text)
{
    // The first word is the page; the rest ("of 5") is the box's own.
    const QString word = text.trimmed().section(QLatin1Char(' '), 0, 0);
    // From "3 of 5" only "3" is passed on. A result of 0 stands for a text that names no sheet.
    const int page = PageOfText(word, manager_->SheetCount());
    if (page == 0)
        showInformation(NoPageMessage(word));
    else
        GoToSheet(page);
    // Runs in both cases, so after a wrong entry the box returns to the real position, such as "2
    // of 5".
    UpdateNavigation();
}

// Sheets are numbered from 1. A number outside the report is ignored, which also covers a report
// without sheets.
void TPgvReportForm::GoToSheet(int number)
{
    if (number < 1 || number > manager_->SheetCount())
        return;
    manager_->ScrollToSheet(number);
    UpdateNavigation();
}

void TPgvReportForm::UpdateNavigation()
{
    // On sheet 1 of 5 the box reads "1 of 5", First and Previous are off, and Next and Last are
    // on.
    const int current = manager_->CurrentSheet();
    const int count = manager_->SheetCount();
    if (pageBox_) {
        updatingPage_ = true;
        pageBox_->setText(QStringLiteral("%1 of %2").arg(current).arg(count));
        updatingPage_ = false;
    }
    Action(QStringLiteral("acnFirstPage"))->setEnabled(current > 1);
    Action(QStringLiteral("acnPreviousPage"))->setEnabled(current > 1);
    Action(QStringLiteral("acnNextPage"))->setEnabled(current < count);
    Action(QStringLiteral("acnLastPage"))->setEnabled(current < count);
}

void TPgvReportForm::ZoomTo()
{
    TPgvZoomToForm dialog(this);
    // Relies on the order of ZoomEntries: the last entry is the width fit and the one before it
    // the page fit. A new entry must go in front of these two.
    if (manager_->FitMode() == fmFitWidth)
        dialog.ZoomBox()->setCurrentText(ZoomEntries().last());
    else if (manager_->FitMode() == fmFitPage)
        dialog.ZoomBox()->setCurrentText(ZoomEntries().at(ZoomEntries().size() - 2));
    else
        dialog.ZoomBox()->setCurrentText(ZoomText(manager_->Zoom()));
    if (dialog.Execute())
        ApplyZoomText(dialog.ZoomBox()->currentText());
}

void TPgvReportForm::GoToPage()
{
    TPgvGoToPageForm dialog(this);
    dialog.PageEdit()->setText(QString::number(manager_->CurrentSheet()));
    // The sheet count goes to the dialog, and the chosen page is read only after Execute has
    // returned true.
    if (dialog.Execute(manager_->SheetCount()))
        GoToSheet(dialog.ChosenPage());
}

bool TPgvReportForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrollBox_->viewport() && event->type() == QEvent::Wheel) {
        // One scroll-bar step per notch of 120 units.
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = scrollBox_->verticalScrollBar();
        // The delta is positive when the wheel turns away from the user, hence the minus: 120
        // moves the bar up one step, -240 moves it down two.
        bar->setValue(bar->value() - wheel->angleDelta().y() / 120 * bar->singleStep());
        // Marked as handled, so the scroll area does not scroll a second time for the same event.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
