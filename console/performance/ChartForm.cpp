/*
 * Shows one chart box per counter monitored on the current server, in a scrolling grid. The
 * monitor object obtained from the host holds the real list and order of counters; the form
 * follows it, so user actions such as adding, closing or moving a chart are passed to the monitor,
 * and SyncWithMonitor makes the boxes match again. RefreshValues feeds the newest values and then
 * runs that sync. The boxes report clicks, closing and drops through callbacks set in
 * CreateChartBox, and charts_ and selected_ are the state that these callbacks share. A box leaves
 * through DeleteEntry, which keeps both consistent.
 */
#include "console/performance/ChartForm.h"

#include "console/performance/ControlMgr.h"
#include "console/performance/GlobalCounterSources.h"
#include "console/performance/LineChart.h"
#include "console/performance/LinuxCounterSrc.h"
#include "shell/addcounters/AddCountersDlg.h"
#include "counters/NWCounterSrc.h"
#include "foundation/FatalError.h"
#include "foundation/SmartArray.h"

#include <QAction>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

QList<qint64> HistoryValues(const TDynSmartArray& history)
{
    QList<qint64> values;
    values.reserve(history.Count());
    for (int i = 0; i < history.Count(); ++i)
        values << history.GetItem(i);
    return values;
}

} // namespace

TChartForm::TChartForm(IChartAreaHost& host, QWidget* parent)
    : QWidget(parent)
    , host_(host)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ScrollBox1"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // Wheel events over the charts arrive at the viewport, so the filter sits there and not on the
    // scroll area.
    scroll_->viewport()->installEventFilter(this);
    layout->addWidget(scroll_);
    manager_ = new TControlMgr;
    manager_->setObjectName(QStringLiteral("ChartManager"));
    manager_->setProperty("helpContext", 25000);
    manager_->SetMargins(10, 10);
    manager_->SetSpacing(10, 10);
    // The scroll area takes ownership of the manager, which in turn is the parent of the boxes.
    scroll_->setWidget(manager_);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("ChartPopup"));
    acnAddCounter_ = popup_->addAction(QStringLiteral("Add..."), this, &TChartForm::AddCounterDialog);
    acnRemoveChart_ = popup_->addAction(QStringLiteral("Close"), this, &TChartForm::RemoveSelectedChart);
    popup_->addSeparator();
    acnTrendbook_ = popup_->addAction(QStringLiteral("Show Trendbook"), this, &TChartForm::ShowTrendbook);
    manager_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(manager_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // childAt gives the innermost widget under the mouse, so the loop climbs until it meets
        // the chart box. Over empty space there is none, and the menu then acts on the chart that
        // is already selected.
        QWidget* child = manager_->childAt(at);
        while (child && !qobject_cast<TChartPage*>(child))
            child = child->parentWidget();
        if (auto* box = qobject_cast<TChartPage*>(child))
            box->SetSelected(true);
        UpdateActions();
        popup_->popup(manager_->mapToGlobal(at));
    });
    // Needs the manager to exist, as UpdateActions needs the menu actions, so both come last.
    SetChartSize(0);
    UpdateActions();
}

// The callback is dropped first, because deleting the selected box would otherwise report a
// selection change to an owner that may itself be going away. The menu actions that DeleteEntry
// updates are children of this widget and still exist here.
TChartForm::~TChartForm()
{
    onSelectionChanged = nullptr;
    ClearCharts();
}

// Index 0, 1 or 2 picks a cell size, 1 giving 200 by 160; other values leave the present size as
// it is. Alignment is off while the size changes and on again afterwards.
void TChartForm::SetChartSize(int index)
{
    static const QSize sizes[] = {{150, 125}, {200, 160}, {250, 200}};
    if (index < 0 || index > 2)
        return;
    sizeIndex_ = index;
    manager_->DisableAlign();
    manager_->SetCellSize(sizes[index].width(), sizes[index].height());
    manager_->EnableAlign();
}

void TChartForm::SetChartStyle(TChartPageStyle style)
{
    // Remembered for boxes created later; the loop brings the present ones up to date, with the
    // colour read anew from the host.
    style_ = style;
    const TColor color = host_.ChartColor();
    for (const Entry& e : charts_) {
        e.box->SetStyle(style);
        e.box->SetSerieColor(color);
    }
}

int TChartForm::IndexOf(const TChartPage* box) const
{
    for (int i = 0; i < charts_.size(); ++i)
        if (charts_[i].box == box)
            return i;
    return -1;
}

TChartPage* TChartForm::ChartOf(const QString& path) const
{
    for (const Entry& e : charts_)
        if (e.path == path)
            return e.box;
    return nullptr;
}

QList<TChartPage*> TChartForm::Charts() const
{
    QList<TChartPage*> boxes;
    for (const Entry& e : charts_)
        boxes << e.box;
    return boxes;
}

// The paths in the order of the layout, which can differ from charts_, where new boxes are simply
// appended.
QStringList TChartForm::LaidOutPaths() const
{
    QStringList paths;
    for (QWidget* w : manager_->Placed())
        if (auto* box = qobject_cast<TChartPage*>(w))
            paths << box->Counter();
    return paths;
}

// Builds a hidden box with its size, look and callbacks but does not enter it in charts_. The
// callbacks must be in place before AddChartBox selects the box, since selected_ is set through
// onSelect.
TChartPage* TChartForm::CreateChartBox(const QString& path)
{
    auto* box = new TChartPage(manager_);
    box->hide();
    // Placed last by the layout until it is sorted.
    box->move(manager_->width() - 1 + 100000, manager_->height() - 1 + 100000);
    box->SetCounter(path);
    box->resize(manager_->ControlWidth() - 1, manager_->ControlHeight() - 1);
    box->SetStyle(style_);
    box->onClose = [this](TChartPage& b) { ChartClosed(b); };
    box->onSelect = [this](TChartPage& b) { ChartSelected(b); };
    box->onChartMoved = [this](TChartPage& b) { ChartMoved(b); };
    box->onDropped = [this](TChartPage& dragged, TChartPage& target) { DropChart(dragged, target); };
    box->SetSerieColor(host_.ChartColor());
    return box;
}

TChartPage* TChartForm::AddChartBox(const QString& path, bool animate)
{
    TChartPage* box = CreateChartBox(path);
    box->show();
    if (chartsViewShown && animate) {
        auto* effect = new QGraphicsOpacityEffect(box);
        box->setGraphicsEffect(effect);
        auto* blend = new QPropertyAnimation(effect, "opacity", box);
        blend->setDuration(250);
        blend->setStartValue(0.0);
        blend->setEndValue(1.0);
        // The box is the context object and the animation's parent, so closing the chart during
        // the fade ends both. Clearing the effect deletes it, and the finished chart is painted
        // directly again.
        connect(blend, &QPropertyAnimation::finished, box, [box] { box->setGraphicsEffect(nullptr); });
        blend->start(QAbstractAnimation::DeleteWhenStopped);
    }
    manager_->AlignControls();
    // Entered before the box is selected or announced, so a listener that looks it up through
    // ChartOf finds it.
    charts_.append({path, box});
    if (!selected_)
        box->SetSelected(true);
    if (onChartAdded)
        onChartAdded(*box);
    return box;
}

// The entry leaves the list first, so callbacks run by the next step no longer find the box.
// Deselecting happens while onSelect is still attached, which lets ChartSelected clear selected_
// and tell the listener; only then is the callback cut and the box deleted.
void TChartForm::DeleteEntry(int index)
{
    TChartPage* box = charts_[index].box;
    charts_.removeAt(index);
    box->SetSelected(false);
    box->onSelect = nullptr;
    if (selected_ == box)
        selected_ = nullptr;
    delete box;
    manager_->AlignControls();
    UpdateActions();
}

void TChartForm::ClearCharts()
{
    // Goes from the end, so no remaining entry has to move.
    while (!charts_.isEmpty())
        DeleteEntry(int(charts_.size()) - 1);
}

// The monitor is asked first and a box is made only when it accepts the path. The next sync then
// finds the counter in both lists and adds no second box.
void TChartForm::AddCounter(qint32, const QString& path)
{
    IKlMonitorPtr monitor = host_.Monitor();
    if (monitor && monitor->AddMonitoredCounter(path)) {
        AddChartBox(path, true);
        return;
    }
    ShowMessageBox(QStringLiteral("Counter already monitored!"), QStringLiteral("Error"), MessageBoxKind::Error);
}

void TChartForm::ChartClosed(TChartPage& box)
{
    if (IKlMonitorPtr monitor = host_.Monitor())
        monitor->RemoveMonitoredCounter(box.Counter());
    const int index = IndexOf(&box);
    if (index < 0)
        return;
    DeleteEntry(index);
    // Selects the chart that moved into the closed one's place, or else the new last one. Of three
    // charts, closing index 1 selects the former index 2; closing index 2 steps back to 1; closing
    // the only chart ends at -1 and selects nothing.
    if (!selected_) {
        int next = index;
        while (next >= charts_.size() && next >= 0)
            --next;
        if (next >= 0)
            charts_[next].box->SetSelected(true);
    }
}

// Handles both directions of a change. A box that was deselected clears selected_ only if it was
// the selected one; a newly selected box takes over from the previous one.
void TChartForm::ChartSelected(TChartPage& box)
{
    if (!box.Selected()) {
        if (selected_ == &box) {
            selected_ = nullptr;
            if (onSelectionChanged)
                onSelectionChanged(nullptr);
        }
    } else if (selected_ != &box) {
        TChartPage* previous = selected_;
        // Set before the previous box is deselected: that calls this method again, which then sees
        // that the previous box is no longer the selected one and reports no empty selection in
        // between.
        selected_ = &box;
        if (previous)
            previous->SetSelected(false);
        if (onSelectionChanged)
            onSelectionChanged(&box);
    }
    UpdateActions();
}

void TChartForm::SelectChart(const QString& path)
{
    if (path.isEmpty())
        return;
    if (TChartPage* box = ChartOf(path))
        box->SetSelected(true);
}

void TChartForm::RefreshValues()
{
    IKlMonitorPtr monitor = host_.Monitor();
    if (!monitor)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    for (const Entry& e : charts_) {
        // A counter without a last value gets no point in this round. All values share one time,
        // so the charts stay aligned.
        qint64 value = -1;
        if (monitor->GetCounterLastValue(e.path, value))
            e.box->AddValue(now, value);
    }
    // Must follow the loop, since it adds and deletes entries of charts_. Boxes it adds start from
    // their history.
    SyncWithMonitor();
}

void TChartForm::SyncWithMonitor()
{
    IKlMonitorPtr monitor = host_.Monitor();
    if (!monitor)
        return;
    const qint32 ref = host_.ConnRef();
    // The same path on another server is another counter, so a new connection drops all charts
    // instead of keeping those with equal names.
    if (ref != connRef_) {
        connRef_ = ref;
        ClearCharts();
    }
    QStringList order;
    monitor->GetMonitoredCounters(order);
    QStringList sorted = order;
    sorted.sort();
    // Compares the boxes with a sorted copy of the monitor's list, backwards because DeleteEntry
    // removes entries. A box whose path is missing is deleted; a match is taken out of the copy,
    // so what remains needs a new box. With charts A and D and a monitor list of C, A, B, D is
    // deleted, A stays, and B and C are added.
    for (int i = int(charts_.size()) - 1; i >= 0; --i) {
        const auto it = std::lower_bound(sorted.begin(), sorted.end(), charts_[i].path);
        if (it == sorted.end() || *it != charts_[i].path)
            DeleteEntry(i);
        else
            sorted.erase(it);
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString& path : sorted) {
        TChartPage* box = AddChartBox(path, false);
        std::unique_ptr<TDynSmartArray> history;
        if (monitor->GetCounterHistory(path, 0, history) && history)
            box->LoadHistory(HistoryValues(*history), 1, now);
    }
    // Uses the monitor's own order; the sorted copy served only for searching.
    LayoutInMonitorOrder(order);
}

void TChartForm::LayoutInMonitorOrder(const QStringList& order)
{
    // The difference of the two positions decides the order, as in a compare function: positions 0
    // and 2 give -2, so the first comes first. A widget that is no chart, or whose counter is not
    // in the list, counts as -1 and goes to the front.
    manager_->SortWith([&order](TControlMgr&, QWidget* a, QWidget* b) {
        auto* boxA = qobject_cast<TChartPage*>(a);
        auto* boxB = qobject_cast<TChartPage*>(b);
        const int ia = boxA ? int(order.indexOf(boxA->Counter())) : -1;
        const int ib = boxB ? int(order.indexOf(boxB->Counter())) : -1;
        return ia - ib;
    });
}

void TChartForm::DropChart(TChartPage& dragged, TChartPage& target)
{
    if (&dragged == &target)
        return;
    // The dragged box takes the target's place in the layout.
    QList<QWidget*> placed = manager_->Placed();
    // Taken before the dragged box is removed, so the box lands exactly where the target was. In
    // A, B, C, dropping A on C gives B, C, A, and dropping C on A gives C, A, B.
    const int to = int(placed.indexOf(&target));
    placed.removeAll(&dragged);
    placed.insert(to, &dragged);
    manager_->SortWith([&placed](TControlMgr&, QWidget* a, QWidget* b) {
        return int(placed.indexOf(a)) - int(placed.indexOf(b));
    });
    // Runs ChartMoved, which passes the new place to the monitor; without it the next sync would
    // undo the drop.
    if (dragged.onChartMoved)
        dragged.onChartMoved(dragged);
}

void TChartForm::ChartMoved(TChartPage& box)
{
    IKlMonitorPtr monitor = host_.Monitor();
    if (!monitor)
        return;
    // The place is read from the layout, so the box must already stand at its new position when
    // this runs.
    monitor->MoveMonitoredCounter(box.Counter(), manager_->PlaceOf(&box));
    // The monitor keeps its own order (it exchanges the two counters):
    // show that order now, not only at the next refresh.
    QStringList order;
    monitor->GetMonitoredCounters(order);
    LayoutInMonitorOrder(order);
}

void TChartForm::AddCounterDialog()
{
    TAddCountersDlg dlg(this);
    TLinuxCounterSrc* linuxSource = nullptr;
    ICounterSource* source = nullptr;
    if (host_.IsLinuxServer()) {
        linuxSource = &GlobalLinuxCounterSource();
        linuxSource->SetInstanceCallback(
            [this](TLinuxCounterSrc&, const QString& server, QStringList& list, const QString& object) {
                LinuxInstances(server, list, object);
            });
        source = linuxSource;
    } else {
        source = &GlobalNWCounterSource();
    }
    // The counter sources are global and outlive the dialog, and the instance callback holds this
    // form. The guard detaches both on every way out; being declared after the dialog, it runs
    // while the dialog still exists.
    struct Cleanup {
        TAddCountersDlg& dlg;
        TLinuxCounterSrc* linuxSource;
        ~Cleanup()
        {
            dlg.SetCounterSource(nullptr);
            if (linuxSource)
                linuxSource->SetInstanceCallback({});
        }
    } cleanup{dlg, linuxSource};
    dlg.SetMultiSelect(false);
    dlg.SetShowSource(false);
    dlg.SetShowSample(false);
    dlg.SetKeepOpen(true);
    dlg.SetShowPerSec(true);
    // The source has to know its server before the dialog gets it, since the dialog may ask it for
    // counters at once.
    source->SetServerName(host_.ServerName());
    try {
        dlg.SetCounterSource(source);
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromStdString(e.what()), QStringLiteral("Error"), MessageBoxKind::Error);
    }
    dlg.Execute(false, this);
}

// Objects whose name begins with "OES.", in any case, get their instances from the monitor.
// Others, and all of them when there is no monitor, are asked of the NetWare source, which is
// first pointed at the given server.
void TChartForm::LinuxInstances(const QString& server, QStringList& list, const QString& object)
{
    IKlMonitorPtr monitor = host_.Monitor();
    if (object.startsWith(QLatin1String("OES."), Qt::CaseInsensitive) && monitor) {
        monitor->GetLinuxCounterInstances(object, list);
        return;
    }
    TNWCounterSrc& nw = GlobalNWCounterSource();
    nw.SetServerName(server);
    nw.GetInstances(object, list, 1);
}

void TChartForm::RemoveSelectedChart()
{
    // Presses the box's own button, so closing from the menu takes the same path as closing with
    // the mouse.
    if (selected_)
        selected_->CloseButton()->click();
}

void TChartForm::ShowTrendbook()
{
    if (selected_)
        host_.LaunchTrendViewer(host_.ServerName(), selected_->Counter());
}

void TChartForm::UpdateActions()
{
    acnRemoveChart_->setEnabled(selected_ != nullptr);
    acnTrendbook_->setEnabled(selected_ != nullptr);
}

// Takes over the wheel: one notch is an angle of 120, so it moves the bar by 4 single steps, or by
// 12 with Ctrl held. Turning up gives a positive angle and lowers the bar's value. Returning true
// keeps the scroll area from scrolling a second time.
bool TChartForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int lines = (wheel->modifiers() & Qt::ControlModifier) ? 12 : 4;
        QScrollBar* bar = scroll_->verticalScrollBar();
        bar->setValue(bar->value() - lines * (wheel->angleDelta().y() / 120) * bar->singleStep());
        scroll_->viewport()->update();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Draws the whole chart area, including what is scrolled out of sight, since the manager is
// rendered and not the viewport. The size is at least 1 by 1 because a painter cannot work on an
// empty image, and the white fill gives the new image a defined background.
QImage TChartForm::RenderArea()
{
    QImage image(manager_->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    manager_->render(&painter);
    return image;
}
