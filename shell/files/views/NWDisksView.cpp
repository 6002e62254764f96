/*
 * Shows the volumes and folders of a server connection as a tree. Background runs read through a
 * DiskSource made by the model, while expanding a node or searching for a path reads at once on
 * the main thread; both use the same access object and the same slow-server flag. Once a probe for
 * subfolders takes too long, the flag makes later probes answer yes without asking the server. The
 * view clears old rows only when no load is running, and reports a change of the selected folder
 * through changed().
 */
#include "shell/files/views/NWDisksView.h"

#include "netware/DirEntries.h"
#include "netware/filescore/DirectoryOps.h"
#include "netware/Volumes.h"
#include "platform/Ticks.h"
#include "ui/BusyCursor.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStyle>

namespace {

constexpr int FolderKind = 0;

// One run's reading, with the settings copied for it.
class DiskSource : public ITreeSource {
public:
    DiskSource(std::shared_ptr<TDiskTreeAccess> access, QString listVolume, std::shared_ptr<std::atomic<bool>> slow)
        : access_(std::move(access)), listVolume_(std::move(listVolume)), slow_(std::move(slow))
    {
    }

    TTreeChildren Children(ConnHandle handle, const QStringList& path, const std::atomic<bool>* breakFlag) override
    {
        QStringList names;
        // The root level lists volumes: all of them when the setting is empty or "*", else just
        // the one named. Deeper levels list subfolders.
        if (path.isEmpty())
            names = listVolume_.isEmpty() || listVolume_ == QLatin1String("*") ? access_->Volumes(handle)
                                                                                : QStringList{listVolume_};
        else
            names = access_->Subdirectories(handle, TDisksTreeModel::PathOf(path));
        TTreeChildren children;
        for (const QString& name : std::as_const(names)) {
            // Checked before each probe, since each may be a server request. After a break the
            // rows read so far are returned.
            if (*breakFlag)
                break;
            // The marks are probed here, on the worker's own handle.
            const bool has = TDisksTreeModel::Probe(*access_, *slow_, handle,
                                                    TDisksTreeModel::PathOf(QStringList(path) << name));
            children.rows.append(TTreeRow(name, FolderKind, {}, has));
        }
        return children;
    }

private:
    std::shared_ptr<TDiskTreeAccess> access_;
    QString listVolume_;
    std::shared_ptr<std::atomic<bool>> slow_;
};

} // namespace

// --- what is read ------------------------------------------------------------------

QStringList TDiskTreeAccess::Volumes(ConnHandle handle)
{
    QStringList names;
    for (const TVolumeItem& volume : GetVolumeListOfConn(handle))
        names << volume.Name;
    return names;
}

QStringList TDiskTreeAccess::Subdirectories(ConnHandle handle, const QString& path)
{
    return GetSubdirectories(handle, path, true);
}

bool TDiskTreeAccess::HasSubdirectories(ConnHandle handle, const QString& path)
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::HasSubdirectories(handle, path);
}

// --- the model ---------------------------------------------------------------------

TDisksTreeModel::TDisksTreeModel(QObject* parent)
    : TUpdateableTreeModel(QStringLiteral("Disk Tree Update Thread"), parent)
{
}

QString TDisksTreeModel::PathOf(const QStringList& texts)
{
    if (texts.isEmpty())
        return {};
    // The volume ends in a colon and the first folder follows it with no backslash: SYS, PUBLIC,
    // WIN give "SYS:PUBLIC\WIN", and SYS alone gives "SYS:".
    QString path = texts.first() + u':';
    for (qsizetype i = 1; i < texts.size(); ++i)
        path += (i > 1 ? QStringLiteral("\\") : QString()) + texts.at(i);
    return path;
}

bool TDisksTreeModel::Probe(TDiskTreeAccess& access, std::atomic<bool>& slow, ConnHandle handle, const QString& path)
{
    // The flag is atomic because the worker and the main thread both come through here.
    if (slow)
        return true;
    const platform::ticks::Tick start = platform::ticks::now();
    const bool has = access.HasSubdirectories(handle, path);
    // The slow probe still returns its true answer; the flag affects the ones after it. It stays
    // set until SetConnection clears it.
    if (platform::ticks::elapsedSince(start) > SlowProbeMs)
        slow = true;
    return has;
}

std::shared_ptr<ITreeSource> TDisksTreeModel::MakeSource()
{
    // The source gets its own copy of the volume setting, so a change counts from the next run on.
    // The access object and the flag are shared, so a slow probe in a run is known to the view at
    // once.
    return std::make_shared<DiskSource>(access, listVolume, slowServer);
}

bool TDisksTreeModel::CanHaveChildren(int, int) const
{
    // On a slow server any row may turn out to have folders below, as nobody has asked.
    return *slowServer;
}

std::optional<bool> TDisksTreeModel::ChildMark(int, const TTreeRow& row) const
{
    // No mark means the row was read without a probe, so neither yes nor no can be claimed.
    if (!row.data.isValid())
        return std::nullopt;
    // A stored "no" gives way once the server counts as slow.
    return row.data.toBool() || *slowServer;
}

QVariant TDisksTreeModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole && Kind(index) != PlaceholderKind) {
        // Built once on the first request and shared by all models. The Selected mode carries the
        // open folder, so the selected row shows it without code of its own.
        static const QIcon icon = [] {
            QStyle* style = QApplication::style();
            QIcon folders;
            const QSize size(16, 16);
            folders.addPixmap(style->standardIcon(QStyle::SP_DirClosedIcon).pixmap(size), QIcon::Normal);
            folders.addPixmap(style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(size), QIcon::Selected);
            return folders;
        }();
        return icon;
    }
    return TUpdateableTreeModel::data(index, role);
}

// --- the view ----------------------------------------------------------------------

TNWDisksView::TNWDisksView(QWidget* parent) : QTreeView(parent), model_(new TDisksTreeModel(this))
{
    setModel(model_);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    connect(this, &QTreeView::expanded, this, &TNWDisksView::Expanding);
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) { model_->SetExpanded(index, false); });
    connect(model_, &TUpdateableTreeModel::collapseRequested, this, [this](const QModelIndex& index) { collapse(index); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // Clearing the model can move the current row; ClearTree emits one changed() itself when
        // it is done.
        if (!clearing_)
            Q_EMIT changed();
    });
}

TNWDisksView::~TNWDisksView()
{
    // Ends the load before the view's parts are taken down.
    model_->StopLoad();
}

void TNWDisksView::SetConnection(ConnRef ref)
{
    if (ref == model_->GetConnRef())
        return;
    // The new connection goes in before any load starts. The slow flag is cleared with it, since
    // it was measured on the former server.
    model_->SetConnRef(ref);
    *model_->slowServer = false;
    // Both 0 and -1 stand for no connection: the load is stopped and the tree left empty.
    if (ref == ConnRef(-1) || ref == 0) {
        StopUpdate();
        ClearTree();
        return;
    }
    // The old rows belong to another connection. StartUpdate removes them, so they are not merged
    // with the new ones.
    clearFirst_ = true;
    // Waits, because the first row selected below has to exist by then.
    RefreshTree(true);
    const QModelIndex first = model_->index(0, 0);
    if (first.isValid())
        setCurrentIndex(first);
    Q_EMIT changed();
}

void TNWDisksView::RefreshTree(bool wait)
{
    StartUpdate({});
    if (wait)
        WaitForUpdate();
}

void TNWDisksView::RefreshNode(const QModelIndex& node)
{
    StartUpdate(node);
}

void TNWDisksView::StartUpdate(const QModelIndex& node)
{
    // While a load is running the clearing is put off; the request stays set for the next call.
    if (!model_->IsLoading() && clearFirst_) {
        ClearTree();
        clearFirst_ = false;
    }
    model_->Load(node);
}

void TNWDisksView::StopUpdate()
{
    model_->StopLoad();
    WaitForUpdate();
}

void TNWDisksView::WaitForUpdate()
{
    if (!model_->IsLoading())
        return;
    QEventLoop loop;
    const QMetaObject::Connection ended = connect(model_, &TUpdateableTreeModel::loadEnded, &loop, [&] {
        // A load may end while the model is still loading, so the loop is left only when nothing
        // runs any more.
        if (!model_->IsLoading())
            loop.quit();
    });
    // Asked again after connecting, as waiting for a signal that has already come would never end.
    // User input is held back meanwhile, so clicks and keys cannot change the tree during the
    // wait.
    if (model_->IsLoading())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(ended);
}

void TNWDisksView::ClearTree()
{
    clearing_ = true;
    model_->Clear();
    clearing_ = false;
    Q_EMIT changed();
}

void TNWDisksView::SetListVolume(const QString& volume)
{
    if (volume == model_->listVolume)
        return;
    model_->listVolume = volume;
    // Without a connection the setting is just kept for the next load.
    if (model_->GetConnRef() != 0 && model_->GetConnRef() != ConnRef(-1)) {
        RefreshTree(true);
    }
}

QString TNWDisksView::NodePath(const QModelIndex& node) const
{
    return node.isValid() ? TDisksTreeModel::PathOf(model_->Path(node)) : QString();
}

QModelIndex TNWDisksView::SelectedNode() const
{
    const QModelIndex current = currentIndex();
    // A placeholder row is no folder, so it counts as no selection.
    return current.isValid() && model_->Kind(current) != TUpdateableTreeModel::PlaceholderKind ? current
                                                                                               : QModelIndex();
}

QString TNWDisksView::GetSelectedPath() const
{
    return NodePath(SelectedNode());
}

bool TNWDisksView::ProbeSubdirectories(const QString& path)
{
    // Asked before a handle is opened, so a slow server costs nothing here.
    if (*model_->slowServer)
        return true;
    // A handle of the main thread's own: the worker's is never shared.
    ConnHandleScope scope(model_->GetConnRef());
    if (!scope.isOpen())
        return false;
    return TDisksTreeModel::Probe(*model_->access, *model_->slowServer, scope.handle(), path);
}

bool TNWDisksView::HasOnlyPlaceholder(const QModelIndex& index) const
{
    return model_->HasPlaceholder(index);
}

// Reads one level on the calling thread, so the rows are there on return. With check each folder
// is also probed for subfolders, which is one more question per row.
void TNWDisksView::LoadChildren(const QModelIndex& node, bool check)
{
    ConnHandleScope scope(model_->GetConnRef());
    if (!scope.isOpen() || !node.isValid())
        return;
    const QString path = NodePath(node);
    const QStringList names = model_->access->Subdirectories(scope.handle(), path);
    QList<TTreeRow> rows;
    for (const QString& name : names) {
        // Stays invalid without check, and ChildMark then reports the row as unknown.
        QVariant mark;
        if (check)
            mark = TDisksTreeModel::Probe(*model_->access, *model_->slowServer, scope.handle(),
                                          TDisksTreeModel::PathOf(model_->Path(node) << name));
        rows.append(TTreeRow(name, FolderKind, {}, mark));
    }
    model_->MergeChildren(node, rows);
}

void TNWDisksView::Expanding(const QModelIndex& index)
{
    // SelectPath sets expanding_ while it opens parents whose rows are already loaded; nothing has
    // to be read then.
    if (expanding_ || !index.isValid())
        return;
    // A lone placeholder means the level has not been read yet. With fastExpand_ set the new rows
    // are not probed.
    if (HasOnlyPlaceholder(index)) {
        BusyCursor wait;
        LoadChildren(index, !fastExpand_);
    }
    if (model_->rowCount(index) == 0) {
        // The mark was wrong: no folder below any more.
        collapse(index);
        return;
    }
    // Reached only with real rows below, so the model does not record an empty node as expanded.
    model_->SetExpanded(index, true);
}

QModelIndex TNWDisksView::FindChildIgnoringCase(const QModelIndex& parent, const QString& text) const
{
    for (int row = 0; row < model_->rowCount(parent); ++row) {
        const QModelIndex child = model_->index(row, 0, parent);
        if (model_->Kind(child) != TUpdateableTreeModel::PlaceholderKind &&
            model_->Text(child).compare(text, Qt::CaseInsensitive) == 0)
            return child;
    }
    return {};
}

QModelIndex TNWDisksView::FindNodeByPath(const QString& pathText)
{
    QString path = pathText;
    // A path starting with two backslashes is first resolved, as the tree is searched by volume
    // and folder names.
    if (path.startsWith(QLatin1String("\\\\")))
        path = ResolveNetWarePath(path);
    path = path.toUpper();
    if (model_->rowCount() == 0)
        return {};
    // "SYS:PUBLIC\WIN" splits into SYS, PUBLIC and WIN, one per tree level. Empty parts are
    // skipped, so a closing backslash does no harm; an empty path gives an invalid node.
    const QStringList parts = path.split(QRegularExpression(QStringLiteral("[:\\\\]")), Qt::SkipEmptyParts);
    QModelIndex node;
    for (const QString& part : parts) {
        const QModelIndex child = FindChildIgnoringCase(node, part);
        if (!child.isValid())
            return {};
        node = child;
        // Loads levels not read yet, so the next part can be found. Probes are left out, since
        // only the names matter here.
        if (model_->rowCount(node) == 0 || HasOnlyPlaceholder(node))
            LoadChildren(node, false);
    }
    return node;
}

bool TNWDisksView::SelectPath(const QString& path)
{
    const QModelIndex node = FindNodeByPath(path);
    if (!node.isValid())
        return false;
    // Opens just the closed parents, from the nearest one up to the volume.
    for (QModelIndex up = node.parent(); up.isValid(); up = up.parent())
        if (!isExpanded(up)) {
            expanding_ = true;
            expand(up);
            expanding_ = false;
            // Expanding returned early because of the flag, so the model is told here.
            model_->SetExpanded(up, true);
        }
    setCurrentIndex(node);
    scrollTo(node);
    // Background reads probe their rows, which the search above did not. There is no wait, so the
    // selection is shown at once.
    RefreshTree(false);
    return true;
}

void TNWDisksView::ExpandAll(const QModelIndex& index)
{
    // Has to come first: the expanded signal runs Expanding, which loads the rows the loop then
    // counts.
    expand(index);
    for (int row = 0; row < model_->rowCount(index); ++row) {
        const QModelIndex child = model_->index(row, 0, index);
        if (model_->Kind(child) != TUpdateableTreeModel::PlaceholderKind && model_->rowCount(child) > 0)
            ExpandAll(child);
    }
}

void TNWDisksView::keyPressEvent(QKeyEvent* event)
{
    // Takes only the plain star of the keypad; with Shift, Ctrl or Alt the key goes to the base
    // class.
    if (event->key() == Qt::Key_Asterisk && (event->modifiers() & Qt::KeypadModifier) &&
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        const QModelIndex node = SelectedNode();
        if (node.isValid()) {
            const bool fast = fastExpand_;
            // Probing is switched on for the whole descent, so folders without subfolders can be
            // told apart; the former setting is put back afterwards.
            fastExpand_ = false;
            ExpandAll(node);
            fastExpand_ = fast;
        }
        // The key is used up even without a selected node, which keeps QTreeView's own expand-all
        // on this key from running.
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TNWDisksView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    Q_EMIT killFocus();
}
