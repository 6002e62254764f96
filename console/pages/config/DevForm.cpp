/*
 * Builds a tree of a server's media objects and exports it as HTML. Fill puts the server at the
 * root, asks for the top objects and hands each to AddObject, which reads one object and lets
 * AddChildObjects fetch what lies below it. These two call each other until an object has no
 * children or the depth limit is reached. Fill also keeps the connection reference, which Export
 * uses later to name the server in the footer, so Fill has to run first.
 */
#include "console/pages/config/DevForm.h"

#include "shell/KLShell.h"
#include "shell/parts/ImagesModule.h"
#include "netware/Connections.h"
#include "netware/client/ServerInfoClient.h"
#include "ui/ExportTreeNT.h"
#include "ui/SendExportData.h"

#include <QAction>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A media tree never nests deeper than adapter, changer, device, media,
// partition and what lies on a partition; a deeper one is a broken reply.
constexpr int MaxDepth = 12;

} // namespace

TDevForm::TDevForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection)
    : TConfigSubPage(owner, std::move(shell), std::move(connection))
{
    setObjectName(QStringLiteral("DevForm"));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("MediaTree"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);

    exporter_ = new TExportTreeNT(this);
    exporter_->OptionsKey = ExportOptionsKey(Shell().get());
    exporter_->TreeNT = tree_;
    exporter_->ExportFormat = efHTML;
    exporter_->HTMLOptions.Header = QStringLiteral("Devices List");
    exporter_->HTMLOptions.CSSFile = QStringLiteral("html.css");
    exporter_->VisibleOnly = false;
    exporter_->ExpandBeforeExport = false;

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ExportPopup"));
    QAction* sendTo = menu->addAction(QStringLiteral("Send To..."));
    sendTo->setObjectName(QStringLiteral("pm_SendTo"));
    QAction* exportAction = menu->addAction(QStringLiteral("Export"));
    exportAction->setObjectName(QStringLiteral("pm_Export"));
    connect(sendTo, &QAction::triggered, this, [this] { Export(true); });
    connect(exportAction, &QAction::triggered, this, [this] { Export(false); });
    // The tree reports the point in the coordinates of its viewport, so it is mapped from there
    // and not from the tree itself.
    connect(tree_, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint& at) { menu->popup(tree_->viewport()->mapToGlobal(at)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
}

// The bound of 16 must match the length of the table. A type past it is written as four upper-case
// hexadecimal digits, so 0x1f gives "001F".
QString TDevForm::ObjectTypeName(std::uint32_t type)
{
    static const char* const names[] = {"ADAPTER",      "CHANGER",        "DEVICE",         "?",
                                        "MEDIA",        "PARTITION",      "SLOT",           "HOTFIX",
                                        "MIRROR",       "PARITY",         "VOLUME_SEGMENT", "VOLUME_OBJECT",
                                        "CLONE_OBJECT", "MAGAZINE_OBJECT", "?",             "VIRTUAL_DEVICE_OBJECT"};
    return type < 16 ? QString::fromLatin1(names[type]) : QStringLiteral("%1").arg(type, 4, 16, QLatin1Char('0')).toUpper();
}

QString TDevForm::ObjectCaption(std::uint32_t type, const QString& name)
{
    return QStringLiteral("[%1] %2").arg(ObjectTypeName(type), name);
}

// The device type counts only for object type 2. There 0 and 3 give picture 1, while 1, 2, 4 and 5
// give picture 2; with type 2 and device type 9 the result is 3, the same as for any object type
// above 2.
int TDevForm::ObjectImage(std::uint32_t type, std::uint32_t deviceType)
{
    switch (type) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        if (deviceType == 0 || deviceType == 3)
            return 1;
        if (deviceType == 1 || deviceType == 2 || deviceType == 4 || deviceType == 5)
            return 2;
        return 3;
    default:
        return 3;
    }
}

// Adds one object and, through AddChildObjects, everything below it. When the object cannot be
// read the result is null, and its children are not asked for either, so the whole branch is
// absent. The new node belongs to its parent item.
QTreeWidgetItem* TDevForm::AddObject(std::uint32_t handle, QTreeWidgetItem* parent, std::uint32_t id, int depth)
{
    nwclient::MediaObjectInfo info;
    if (nwclient::GetMediaObjectInfo(handle, id, info) != 0)
        return nullptr; // objects that cannot be read are left out
    auto* node = new QTreeWidgetItem(parent);
    node->setText(0, ObjectCaption(info.objectType, info.name));
    // Objects directly under the server get picture 0 whatever their type.
    int image = depth == 0 ? 0 : ObjectImage(info.objectType, info.deviceType);
    // The picture's number is kept on the node even when there is no shell to supply the icon.
    node->setData(0, Qt::UserRole, image);
    if (const TImagesModule* images = Shell() ? Shell()->Images() : nullptr)
        node->setIcon(0, images->MiscImages.icon(image));
    if (info.childCount > 0)
        AddChildObjects(handle, node, id, info.childCount, depth + 1);
    return node;
}

void TDevForm::AddChildObjects(std::uint32_t handle, QTreeWidgetItem* node, std::uint32_t id, std::uint32_t childCount,
                               int depth)
{
    // Objects at depth 12 are still added, but their children would be at 13 and are not. This
    // also ends the recursion if a reply names an object as its own descendant.
    if (childCount == 0 || depth > MaxDepth)
        return;
    std::uint32_t found = 0;
    // The server is asked for one type at a time. The loop ends as soon as the announced number is
    // reached: with two children, both of type 2, the types from 3 on are never requested.
    for (std::uint32_t type = 0; type < 16 && found < childCount; ++type) {
        QList<std::uint32_t> ids;
        if (nwclient::GetMediaChildList(handle, id, type, 0, ids) != 0)
            continue;
        for (std::uint32_t child : ids) {
            AddObject(handle, node, child, depth);
            // Counted even if AddObject could not read the child. It is one of those announced,
            // and leaving it out would send the loop through all the remaining types.
            ++found;
        }
    }
}

// Replaces the whole tree. If the connection cannot be opened or the list cannot be read, the
// server's node stands there alone.
void TDevForm::Fill(int connRef)
{
    connRef_ = connRef;
    tree_->clear();
    auto* root = new QTreeWidgetItem(tree_);
    root->setText(0, GetConnServerName(static_cast<ConnRef>(connRef)));
    root->setData(0, Qt::UserRole, 5);
    if (const TImagesModule* images = Shell() ? Shell()->Images() : nullptr)
        root->setIcon(0, images->MiscImages.icon(5));
    ConnHandleScope scope(static_cast<ConnRef>(connRef));
    if (scope.isOpen()) {
        QList<std::uint32_t> adapters;
        if (nwclient::GetMediaObjectList(scope.handle(), 0xFFFFFFFFu, 0, adapters) == 0)
            for (std::uint32_t id : adapters)
                AddObject(scope.handle(), root, id, 0);
    }
    root->setExpanded(true);
}

void TDevForm::Export(bool sendTo)
{
    // Put together at each export, because it holds the current time and the name of the server
    // last filled in.
    exporter_->HTMLOptions.Footer =
        QStringLiteral("Exported from %1 at %2")
            .arg(GetConnServerName(static_cast<ConnRef>(connRef_)),
                 QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    ExportOrSend(*exporter_, sendTo);
}
