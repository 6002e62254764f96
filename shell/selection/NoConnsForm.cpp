/*
 * Keeps an icon list of servers in step with the lines a monitor supplies. Showing the form or
 * activating its window runs Activate, which starts the timer and refreshes at once; hiding or
 * deactivating stops the timer. Each tick goes through RefreshList, which asks source_ for the
 * lines and merges them into the list by server id. The source and the "add a server" call are
 * replaceable functions, preset here to the monitor's own.
 */
#include "shell/selection/NoConnsForm.h"

#include "shell/parts/BuiltinImages.h"
#include "shell/parts/ImagesModule.h"
#include "shell/selection/ServerImageUtils.h"
#include "foundation/KlMonitor.h"
#include "foundation/MonitorConnection.h"
#include "ui/OfficeStyleColors.h"
#include "ui/ColorUtils.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The id is kept apart from the caption, so a server that changes its name is still matched to its
// item.
constexpr int IdRole = Qt::UserRole + 1;

bool MonitorServerList(QStringList& lines)
{
    const auto list = MonitorList();
    if (!list)
        return false;
    // True with no lines differs from false: RefreshList then removes the items, while false
    // leaves them as they are.
    list->GetServerList(lines);
    return true;
}

bool MonitorAddServer(int x, int y)
{
    const auto list = MonitorList();
    if (!list)
        return false;
    list->ShowAddServer(x, y);
    return true;
}

} // namespace

TNoConnsForm::TNoConnsForm(QWidget* parent, const TImagesModule* images)
    : QWidget(parent), images_(images), source_(MonitorServerList), addServer_(MonitorAddServer)
{
    setObjectName(QStringLiteral("NoConnsForm"));
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("MainPanel"));
    panel->setAutoFillBackground(true);
    layout->addWidget(panel);
    auto* panelLayout = new QVBoxLayout(panel);
    text_ = new QLabel(QStringLiteral("Kalmora can't connect to selected NetWare server or no server has been "
                                      "selected.\r\nPlease choose the server or click button below to add another "
                                      "server."),
                       panel);
    text_->setObjectName(QStringLiteral("lbInfo"));
    text_->setWordWrap(true);
    panelLayout->addWidget(text_);
    auto* caption = new QLabel(QStringLiteral("Monitored Servers:"), panel);
    caption->setObjectName(QStringLiteral("lbMonitored"));
    panelLayout->addWidget(caption);
    list_ = new QListWidget(panel);
    list_->setObjectName(QStringLiteral("lvServerList"));
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(serverIcons_.pictureSize());
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setGridSize(QSize(96, 64));
    panelLayout->addWidget(list_, 1);
    addButton_ = new QPushButton(QStringLiteral("Add Server..."), panel);
    addButton_->setObjectName(QStringLiteral("btnAddServer"));
    addButton_->setToolTip(QStringLiteral("Add new server to monitored server list"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton_);
    buttons->addStretch(1);
    panelLayout->addLayout(buttons);
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(RefreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, [this] { RefreshList(); });
    connect(addButton_, &QPushButton::clicked, this, [this] { AddServer(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        if (OnSelect)
            OnSelect(*this);
    });
    // Image indexes start at 0, so the count is the highest index plus one. The drawings are in
    // place before the first refresh asks for icons, and LoadIcons may replace them later.
    builtinimages::FillGeneric(serverIcons_, MaxServerImageIndex + 1);
}

QString TNoConnsForm::GetSelectedServer() const
{
    // A preset name wins over the selection until Activate clears it, so it counts only from one
    // activation to the next.
    if (!presetServer_.isEmpty())
        return presetServer_;
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

bool TNoConnsForm::RefreshRunning() const { return refreshTimer_->isActive(); }

QList<int> TNoConnsForm::ItemIds() const
{
    QList<int> ids;
    for (int row = 0; row < list_->count(); ++row)
        ids << list_->item(row)->data(IdRole).toInt();
    return ids;
}

// Merges instead of rebuilding, so items that remain keep their place and the selection survives
// each tick. With ids 1, 2 and 3 in the list and lines for 2, 3 and 4, item 1 is deleted, 2 and 3
// are updated in place and 4 is appended.
void TNoConnsForm::RefreshList()
{
    QStringList lines;
    if (!source_ || !source_(lines))
        return; // no monitor: the list stays
    QList<TServerListLine> pending;
    for (const QString& line : lines)
        pending << ParseServerListLine(line);
    QListWidgetItem* selected = list_->currentItem();
    // The current item may be current without being selected; in that case no selection is put
    // back at the end.
    if (selected && !selected->isSelected())
        selected = nullptr;
    list_->setUpdatesEnabled(false);
    // Keeps the list's signals from reaching listeners while rows come and go and the selection is
    // put back.
    const QSignalBlocker quiet(list_);
    // Runs from the last row up, because taking a row out moves the later ones, which have been
    // visited by then.
    for (int row = list_->count() - 1; row >= 0; --row) {
        QListWidgetItem* item = list_->item(row);
        const int id = item->data(IdRole).toInt();
        const auto found = std::find_if(pending.begin(), pending.end(),
                                        [id](const TServerListLine& line) { return line.id == id; });
        if (found == pending.end()) {
            // The pointer must be dropped before the item is deleted, or the code after the loops
            // would select freed memory. takeItem hands the item to the caller, hence the delete.
            if (item == selected)
                selected = nullptr;
            delete list_->takeItem(row);
            continue;
        }
        item->setText(found->name);
        item->setIcon(serverIcons_.icon(GetServerImageIndex(found->info, found->connState)));
        item->setData(IdRole, found->id);
        // Matched lines leave pending, so what remains after this loop is exactly the servers that
        // need a new item.
        pending.erase(found);
    }
    for (const TServerListLine& line : pending) {
        auto* item = new QListWidgetItem(serverIcons_.icon(GetServerImageIndex(line.info, line.connState)), line.name);
        item->setData(IdRole, line.id);
        list_->addItem(item);
    }
    // Removing the current row makes the view move on to a neighbour. The selection is therefore
    // set anew: the remembered item if it still exists, otherwise nothing.
    list_->clearSelection();
    if (selected) {
        list_->setCurrentItem(selected);
        selected->setSelected(true);
    } else {
        list_->setCurrentItem(nullptr);
    }
    list_->setUpdatesEnabled(true);
}

void TNoConnsForm::AddServer()
{
    // The call expects screen coordinates, so the form's centre is converted from its own ones.
    const QPoint centre = mapToGlobal(rect().center());
    if (addServer_)
        addServer_(centre.x(), centre.y());
}

void TNoConnsForm::LoadIcons()
{
    if (images_)
        images_->LoadImageList(serverIcons_);
}

void TNoConnsForm::Activate()
{
    // Starting a running timer begins its interval again. The direct refresh below fills the list
    // without waiting for the first tick, one second later.
    refreshTimer_->start();
    presetServer_.clear();
    RefreshList();
    LoadIcons();
}

void TNoConnsForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The scheme's second panel colour behind, its base colour on the panel.
    QPalette back = palette();
    // The colours are asked for at each show rather than once in the constructor. The inner panel
    // is found by the object name given there, so the two names must stay the same.
    back.setColor(QPalette::Window, ColorToQColor(OfficeBackColor2()));
    setPalette(back);
    setAutoFillBackground(true);
    if (auto* panel = findChild<QWidget*>(QStringLiteral("MainPanel"))) {
        QPalette base = panel->palette();
        base.setColor(QPalette::Window, ColorToQColor(OfficeBackColor1()));
        panel->setPalette(base);
    }
    // Shown in the page area, the form counts as activated.
    Activate();
}

void TNoConnsForm::hideEvent(QHideEvent* event)
{
    refreshTimer_->stop();
    QWidget::hideEvent(event);
}

void TNoConnsForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        // Activation can change while the form is hidden, and the visibility test keeps the timer
        // from starting then. When the window loses activation the polling stops until it returns.
        if (isActiveWindow() && isVisible())
            Activate();
        else
            refreshTimer_->stop();
    }
    QWidget::changeEvent(event);
}
