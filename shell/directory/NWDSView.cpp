/*
 * Lists the objects of one directory context, or of a bindery connection, as a flat sorted list
 * filled by a scanner while the scan is still running. Scanner callbacks feed addEntry, which
 * filters an object and appends it to the model. Appended entries become rows only at showAll, so
 * the model may hold more entries than the view displays. When a scan ends, the rest is shown, the
 * list is sorted and the owner is told, and only then is a context requested in the meantime
 * loaded. The header's sort arrow and the column widths are kept in the registry once a settings
 * key is set.
 */
#include "shell/directory/NWDSView.h"

#include "shell/directory/NWObjectsTree.h"
#include "shell/directory/ObjectImages.h"
#include "foundation/EAbort.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/MessageLog.h"
#include "netware/NDSContext.h"
#include "netware/NDSNames.h"
#include "platform/Registry.h"
#include "netware/client/DirectoryListing.h"

#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QMessageBox>

#include <algorithm>

namespace {

constexpr qint64 UpdateIntervalMs = 250;

// The column settings' values.
const QString SortColumnValue = QStringLiteral("SortColumn");
const QString SortOrderValue = QStringLiteral("SortOrder"); // 0 ascending, 1 descending
QString widthValue(int column)
{
    return QStringLiteral("Width%1").arg(column);
}

void messageBox(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QStringLiteral("Error"), text, QMessageBox::Ok);
}

bool isContainerClass(const QString& className)
{
    return className == QLatin1String("Country") || className == QLatin1String("Organization") ||
           className == QLatin1String("Organizational Unit");
}

} // namespace

// --- TDSObjList --------------------------------------------------------------

int TDSObjList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown_;
}

QVariant TDSObjList::data(const QModelIndex& index, int role) const
{
    // During a scan entries_ can be longer than shown_, so a row must be below both bounds before
    // it is read.
    if (!index.isValid() || index.row() >= shown_ || index.row() >= entries_.size())
        return {};
    const TDSObjInfo& e = entries_[index.row()];
    switch (role) {
    case Qt::DisplayRole: return e.name;
    case Qt::DecorationRole: return images_ ? QVariant(images_(e.kind)) : QVariant();
    case KindRole: return e.kind;
    default: return {};
    }
}

QVariant TDSObjList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Name");
    return {};
}

void TDSObjList::showAll()
{
    // append() tells the view nothing; the rows are announced here in one batch. With 40 shown and
    // 100 entries, rows 40 to 99 are inserted. With nothing new, no signal is sent.
    int total = static_cast<int>(entries_.size());
    if (total > shown_) {
        beginInsertRows({}, shown_, total - 1);
        shown_ = total;
        endInsertRows();
    }
}

void TDSObjList::clear()
{
    beginResetModel();
    entries_.clear();
    shown_ = 0;
    endResetModel();
}

void TDSObjList::sortByName(Qt::SortOrder order)
{
    QCollator collator; // the user's locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The reset makes the view drop its selection, so a caller that wants to keep it must save it
    // first, as TNWDSView::Sort does.
    beginResetModel();
    // The fixed entries ("[Root]", "[Public]", "[Supervisor]") stay on top.
    auto objects = std::stable_partition(entries_.begin(), entries_.end(),
                                         [](const TDSObjInfo& e) { return e.name.startsWith(u'['); });
    // Only the part after the bracketed names is sorted, so those keep their order of arrival in
    // both directions. Names that compare equal, such as two differing only in case, also stay in
    // order of arrival.
    std::stable_sort(objects, entries_.end(), [&](const TDSObjInfo& a, const TDSObjInfo& b) {
        int c = collator.compare(a.name, b.name);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    endResetModel();
}

// --- TNWDSView ---------------------------------------------------------------

TNWDSView::TNWDSView(QWidget* parent)
    : QTreeView(parent), list_(new TDSObjList(this)), scanner_(TDSScanner::Make()), errorBox_(messageBox)
{
    setModel(list_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(0, Qt::AscendingOrder);
    // By the time this signal arrives the arrow already has the new order, so Sort passes its
    // first check and does the sorting. restoring_ keeps settings that are just being read from
    // being written back.
    connect(header(), &QHeaderView::sortIndicatorChanged, this, [this](int, Qt::SortOrder order) {
        Sort(order);
        if (!restoring_)
            SaveSettings();
    });
    scanner_->SetSynchronize(true);
    scanner_->SetOnObject([this](TDSScanner&, std::uint32_t flags, std::uint32_t subs, const QString& name,
                                 const QString& cls) { addEntry(flags, subs, name, cls); });
    scanner_->SetOnError([this](TDSScanner&, std::int32_t, const QString& text) { errorBox_(this, text); });
    scanner_->SetOnScanEnd([this](TDSScanner&) { scanEnded(); });
    lastUpdate_.start();
}

TNWDSView::~TNWDSView()
{
    // A changed column width does not trigger a save by itself, so the widths are written here,
    // while the header still exists.
    SaveSettings();
    scanner_->StopScan();
    // The callbacks capture this view and the scanner is held by a shared pointer, so they are
    // emptied to keep a scanner that lives on from calling into a destroyed view.
    scanner_->SetOnObject({});
    scanner_->SetOnError({});
    scanner_->SetOnScanEnd({});
}

void TNWDSView::SetImages(const ImageList* images)
{
    images_ = images;
    QList<QIcon> icons = objectimages::Icons(images);
    // The icons are captured by value. A kind outside the list gets an empty icon: with 5 icons,
    // kinds 0 to 4 have a picture.
    if (icons.isEmpty())
        list_->setImages({});
    else
        list_->setImages([icons](int kind) { return kind >= 0 && kind < icons.size() ? icons[kind] : QIcon(); });
    viewport()->update();
}

void TNWDSView::SetSettingsKey(const QString& keyPath)
{
    settingsKey_ = keyPath;
    RestoreSettings();
}

void TNWDSView::RestoreSettings()
{
    if (settingsKey_.isEmpty())
        return;
    restoring_ = true;
    try {
        std::optional<platform::RegistryKey> key =
            platform::RegistryKey::open(platform::RegRoot::CurrentUser, settingsKey_);
        if (key) {
            // The last column fills the view: its width is not kept.
            int columns = header()->count();
            // With a single column that stretches, this gives 1 - 1 = 0 and no width is read.
            // SaveSettings counts the same way.
            int sized = header()->stretchLastSection() ? columns - 1 : columns;
            for (int c = 0; c < sized; ++c)
                if (key->valueExists(widthValue(c))) {
                    qint32 width = key->readInteger(widthValue(c));
                    // Widths outside 1 to 9999 are ignored, so a damaged value can neither hide a
                    // column nor blow it up.
                    if (width > 0 && width < 10000)
                        header()->resizeSection(c, width);
                }
            // The current column and order serve as defaults, so a missing value changes nothing.
            // If either stored value is out of range, both are ignored.
            int column = key->readInteger(SortColumnValue, header()->sortIndicatorSection());
            qint32 order = key->readInteger(SortOrderValue, order_ == Qt::DescendingOrder ? 1 : 0);
            if (column >= 0 && column < columns && (order == 0 || order == 1))
                header()->setSortIndicator(column, order == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
        }
    } catch (const platform::RegistryError& e) {
        LogMessage(tmsWarning, QStringLiteral("TNWDSView"),
                   QStringLiteral("Column settings not restored: %1").arg(QString::fromUtf8(e.what())));
    }
    restoring_ = false;
}

void TNWDSView::SaveSettings() const
{
    if (settingsKey_.isEmpty())
        return;
    try {
        platform::RegistryKey key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, settingsKey_);
        int columns = header()->count();
        int sized = header()->stretchLastSection() ? columns - 1 : columns;
        for (int c = 0; c < sized; ++c)
            key.writeInteger(widthValue(c), header()->sectionSize(c));
        key.writeInteger(SortColumnValue, header()->sortIndicatorSection());
        key.writeInteger(SortOrderValue, order_ == Qt::DescendingOrder ? 1 : 0);
    } catch (const platform::RegistryError& e) {
        LogMessage(tmsWarning, QStringLiteral("TNWDSView"),
                   QStringLiteral("Column settings not saved: %1").arg(QString::fromUtf8(e.what())));
    }
}

void TNWDSView::SetErrorBox(ErrorBox box)
{
    errorBox_ = box ? std::move(box) : ErrorBox(messageBox);
}

void TNWDSView::SetConnRef(ConnRef ref)
{
    scanner_->StopScan();
    connRef_ = ref;
    Clear();
    // A reference of 0 just leaves the list empty. A directory connection is not scanned here
    // either; its listing starts with SetDSContext.
    if (ref != 0 && !IsNDSConnectionRef(ref))
        scanner_->ScanBindery(ref, true, &dsClasses_);
}

bool TNWDSView::IsScanning() const
{
    return scanner_->Active();
}

void TNWDSView::WaitScan(int milliseconds)
{
    if (milliseconds == -1)
        scanner_->WaitWhileActive();
    else
        scanner_->WaitActive(milliseconds);
}

void TNWDSView::StopScan()
{
    scanner_->StopScan();
}

void TNWDSView::SetDSContext(const QString& context)
{
    // Only one request is held, so the latest wins: asking for A and then B during a scan loads
    // just B. The separate flag is needed because an empty context is a valid request too, one
    // that empties the list.
    pending_ = context;
    hasPending_ = true;
    if (scanner_->Active())
        scanner_->BreakRun(true); // loaded when that scan ends
    else
        loadPending();
}

void TNWDSView::SetIncludeContainers(bool on)
{
    includeContainers_ = on;
    // Containers are filtered out as entries arrive, so the context has to be listed again for the
    // change to show.
    SetDSContext(context_);
}

void TNWDSView::loadPending()
{
    if (!hasPending_)
        return;
    context_ = pending_ == QLatin1String("*") ? QStringLiteral("[Root]") : pending_;
    pending_.clear();
    // Cleared before the scan starts, because scanEnded would otherwise load the same context
    // again.
    hasPending_ = false;
    // A linked tree overrides the name given to SetTreeName at each load.
    if (objectsTree_)
        treeName_ = objectsTree_->TreeName();
    Clear();
    QString context = context_;
    if (context.isEmpty())
        return;
    // The scanner gets the name without its leading dot, while context_ keeps it: ".Sales.Acme" is
    // scanned as "Sales.Acme".
    if (context.startsWith(u'.'))
        context = context.mid(1);
    if (context.compare(QLatin1String("[Root]"), Qt::CaseInsensitive) == 0) {
        // The fixed entries take the same path as scanned ones, so OnFilter can reject them too.
        // The scan of "[Root]" is given no class list, unlike that of other contexts.
        addEntry(0, 0, QStringLiteral("[Root]"), {});
        addEntry(0, 0, QStringLiteral("[Public]"), {});
        addEntry(0, 0, QStringLiteral("[Supervisor]"), QStringLiteral("User"));
        scanner_->ScanObjects(treeName_, QStringLiteral("[Root]"), nullptr, false);
    } else {
        scanner_->ScanObjects(treeName_, context, &dsClasses_, !IsMainThread());
    }
}

void TNWDSView::addEntry(std::uint32_t flags, std::uint32_t subordinates, const QString& name,
                         const QString& className)
{
    // Any one sign is enough to treat an object as a container: a flag, a nonzero subordinate
    // count or its class name.
    if (!includeContainers_ &&
        ((flags & (nwclient::dsentry::Container | nwclient::dsentry::ContainerAlias)) || subordinates != 0 ||
         isContainerClass(className)))
        return;
    TDSObjInfo info{name, className.isEmpty() ? 1 : GetNDSClassKind(className), false};
    if (OnFilter) {
        QString objName = name;
        QString context = scanner_->Context();
        // The filter sees the name with its context: "Anna" in "Sales.Acme" becomes
        // "Anna.Sales.Acme". Bindery objects, bracketed names and objects directly under "[Root]"
        // are passed as they are.
        if (!scanner_->IsBinderyScan() && !name.startsWith(u'[') && !context.isEmpty() &&
            context != QLatin1String("[Root]"))
            objName += u'.' + context;
        if (!OnFilter(objName, className, info.kind))
            return;
    }
    list_->append(info);
    // Entries arriving within the interval wait for a later one or for scanEnded, which shows
    // whatever is left.
    if (lastUpdate_.elapsed() >= UpdateIntervalMs) {
        list_->showAll();
        if (OnUpdate)
            OnUpdate(*this);
        lastUpdate_.restart();
    }
}

void TNWDSView::scanEnded()
{
    list_->showAll();
    Sort(order_);
    // Called before the pending context is loaded, so the handler still finds the finished listing
    // and its context in the view.
    if (OnScanEnd)
        OnScanEnd(*this);
    if (hasPending_)
        loadPending();
}

void TNWDSView::Sort(Qt::SortOrder order)
{
    // The header's arrow leads: changing it sorts (and keeps the setting).
    if (header()->sortIndicatorOrder() != order) {
        // Moving the arrow emits sortIndicatorChanged, whose handler calls Sort again with the
        // orders now equal. Returning here avoids sorting twice. The section can be -1 when no
        // column carries the arrow, hence the lower bound of 0.
        header()->setSortIndicator(std::max(0, header()->sortIndicatorSection()), order);
        return;
    }
    order_ = order;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<TDSObjInfo>& entries = list_->entries();
    // Row numbers mean nothing after the sort, so the selection is stored in the entries and
    // travels with them. If "Bob" is selected in row 2 and sorts to row 0, row 0 is selected
    // afterwards.
    QSet<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.insert(index.row());
    // Each flag is overwritten, which also clears those left from an earlier sort.
    for (int i = 0; i < entries.size(); ++i)
        entries[i].selected = rows.contains(i);
    list_->sortByName(order);
    if (!rows.isEmpty()) {
        QItemSelection selection;
        for (int i = 0; i < list_->rowCount(); ++i)
            if (entries[i].selected)
                selection.select(list_->index(i), list_->index(i));
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QApplication::restoreOverrideCursor();
}

void TNWDSView::SelectAll()
{
    selectAll();
}

void TNWDSView::ClearSelection()
{
    if (selectionModel()->hasSelection())
        clearSelection();
}

void TNWDSView::InvertSelection()
{
    QItemSelection all(list_->index(0), list_->index(list_->rowCount() - 1));
    // On an empty list both indexes above are invalid, and this check keeps them from being used.
    if (list_->rowCount() > 0)
        selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

void TNWDSView::SelectByName(const QString& name)
{
    // Only rows already shown are searched, and the first match is added to the existing
    // selection. Without a match nothing changes.
    for (int i = 0; i < list_->rowCount(); ++i)
        if (list_->entries()[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            QModelIndex index = list_->index(i);
            selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            scrollTo(index);
            return;
        }
}

void TNWDSView::Clear()
{
    list_->clear();
}

QStringList TNWDSView::ItemNames() const
{
    QStringList names;
    for (int i = 0; i < list_->rowCount(); ++i)
        names << list_->entries()[i].name;
    return names;
}

QStringList TNWDSView::SelectedNames() const
{
    QStringList names;
    QModelIndexList rows = selectionModel()->selectedRows();
    // Qt does not promise an order for the selected rows; sorting them returns the names from top
    // to bottom.
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex& index : rows)
        names << list_->entries()[index.row()].name;
    return names;
}

int TNWDSView::SelectedCount() const
{
    return static_cast<int>(selectionModel()->selectedRows().size());
}
