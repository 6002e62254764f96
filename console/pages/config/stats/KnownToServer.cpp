/*
 * Lists one kind of object that a server reports and, for protocol stacks and LAN boards, shows
 * the current row's statistics in the viewer below. SetKind drives it: a new kind or server clears
 * the viewer, sets the layout and reads the list page by page over one connection scope, while an
 * unchanged one can at most reload statistics. The loaders add their rows through AddRow, which
 * puts the stack or board id in a hidden column; LoadSelectedStatistics reads it back from there
 * when the current row changes. The paging loops end on a failed call, and MaxRows bounds the
 * list.
 */
#include "console/pages/config/stats/KnownToServer.h"

#include "console/pages/config/stats/StatViewer.h"
#include "counters/CounterPath.h"
#include "netware/RProcRequester.h"
#include "netware/client/ServerControlClient.h"
#include "netware/client/StatsClient.h"
#include "platform/nwwire/StatsTables.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

namespace stats = nwwire::stats;

// Columns beyond the two shown: the id of a stack or board, and the
// further texts of networks and servers.
constexpr int IdColumn = 2;
// Two shown columns plus three hidden ones; a network row fills all three hidden ones with hops,
// time and status.
constexpr int ColumnCount = 5;
constexpr int NetworkImage = 35;
constexpr int ServerImage = 8;
constexpr int BoardImage = 36;
// A hostile server cannot keep a list growing for ever.
constexpr int MaxRows = 65536;
// A known-server entry before its name: network, node, socket, hops.
constexpr int EntryFixedBytes = 4 + 6 + 2 + 2;

// Pairs the begin and end calls by scope, so the activity also ends when a loader returns early.
struct Activity {
    Activity() { BeginNetworkActivity(); }
    ~Activity() { EndNetworkActivity(); }
};

// Reverses the byte order: 0x01000000 becomes 0x00000001, which hex() then prints as "00000001".
std::uint32_t swapBytes(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// digits is a minimum width, not a limit: with 2, the value 5 gives "05" and 0x300 gives "300".
QString hex(std::uint64_t value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// Cuts a field's bytes out of a LAN configuration record. A record too short for the field yields
// zero bytes of the field's width, and an unknown field name yields an empty array, so callers
// must read the result through byteAt.
QByteArray rawField(const QByteArray& record, std::string_view name)
{
    const stats::Table* table = stats::tableOf(nwwire::Role::LanConfigInfo);
    const stats::Field* field = table ? stats::findField(*table, name) : nullptr;
    if (!field || record.size() < field->offset + field->width)
        return QByteArray(field ? field->width : 0, '\0');
    return record.mid(field->offset, field->width);
}

// Past the end it returns 0; index must not be negative. The cast keeps bytes above 0x7F positive,
// so 0xFF reads as 255.
std::uint8_t byteAt(const QByteArray& bytes, int index)
{
    return index < bytes.size() ? std::uint8_t(bytes[index]) : 0;
}

// Returns 0 for an unknown field or a short record too, so a caller cannot tell a missing value
// from a real zero.
std::uint64_t numberField(const QByteArray& record, std::string_view name)
{
    const stats::Table* table = stats::tableOf(nwwire::Role::LanConfigInfo);
    const stats::Field* field = table ? stats::findField(*table, name) : nullptr;
    if (!field || record.size() < field->offset + field->width)
        return 0;
    return stats::readUnsigned(record, *field);
}

} // namespace

TKnownToServer::TKnownToServer(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection)
    : TStatSubPage(owner, std::move(shell), std::move(connection))
{
    setObjectName(QStringLiteral("KnownToServer"));
    kView_ = new QTreeWidget(this);
    kView_->setObjectName(QStringLiteral("kView"));
    kView_->setColumnCount(ColumnCount);
    kView_->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Description")});
    for (int column = IdColumn; column < ColumnCount; ++column)
        kView_->setColumnHidden(column, true);
    kView_->setRootIsDecorated(false);
    kView_->setSortingEnabled(true);
    kView_->sortByColumn(0, Qt::AscendingOrder);
    kView_->setSelectionMode(QAbstractItemView::SingleSelection);
    kView_->header()->setStretchLastSection(true);
    AttachPopup(kView_);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("Splitter"));
    splitter_->addWidget(kView_);
    // The base constructor has already created the viewer; adding it here moves it into the
    // splitter.
    splitter_->addWidget(viewer_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    // Clearing the list can also fire this with no current row; LoadSelectedStatistics then
    // returns at once and only the chart action is updated.
    connect(kView_, &QTreeWidget::currentItemChanged, this, [this] {
        LoadSelectedStatistics();
        UpdateChartAction();
    });
    // With no kind set yet this hides the viewer. It also settles the chart action by this class's
    // ChartAllowed, which the base constructor could not reach.
    ApplyLayout();
}

bool TKnownToServer::HasData() const { return kView_->topLevelItemCount() > 0; }

bool TKnownToServer::CanExport() const { return kView_->currentItem() != nullptr; }

bool TKnownToServer::ChartAllowed() const { return statisticsShown_ && TStatSubPage::ChartAllowed(); }

void TKnownToServer::Export(bool sendTo)
{
    if (QTreeWidgetItem* item = kView_->currentItem())
        ExportList(viewer_->View(), item->text(0), sendTo);
}

void TKnownToServer::SetKind(int connRef, int kind, bool periodic)
{
    // The same kind on the same server never rereads the list, so the selection survives a
    // refresh; only a periodic call reads the statistics again.
    if (kind == kind_ && connRef == connRef_) {
        if (periodic)
            LoadSelectedStatistics();
        return;
    }
    // Another kind, or the same kind of another server (whose list the
    // shown one is not).
    kind_ = kind;
    connRef_ = connRef;
    // The old counters belong to a row about to vanish. kind_ and connRef_ must be set before the
    // calls below, which take them from the members.
    viewer_->ClearCounters();
    ApplyLayout();
    LoadList();
}

void TKnownToServer::ApplyLayout()
{
    statisticsShown_ = kind_ == Protocols || kind_ == LanDrivers;
    viewer_->setVisible(statisticsShown_);
    if (statisticsShown_) {
        // The list gets a third and the viewer the rest: 300 splits into 100 and 200. The minimum
        // of 3 keeps both shares above zero before the splitter has a real height.
        const int height = std::max(splitter_->height(), 3);
        splitter_->setSizes({height / 3, height - height / 3});
    }
    UpdateChartAction();
}

QTreeWidgetItem* TKnownToServer::AddRow(const QString& caption, const QString& description, const QStringList& more,
                                        int image)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, caption);
    item->setText(1, description);
    // Texts beyond the last hidden column are dropped.
    for (int i = 0; i < more.size() && IdColumn + i < ColumnCount; ++i)
        item->setText(IdColumn + i, more[i]);
    item->setData(0, Qt::UserRole, image);
    kView_->addTopLevelItem(item);
    return item;
}

void TKnownToServer::LoadList()
{
    // Cleared before the checks, so no kind, no server or a connection that does not open leaves
    // an empty list rather than the former server's rows.
    kView_->clear();
    if (kind_ == None || connRef_ == 0)
        return;
    ConnHandleScope scope(static_cast<ConnRef>(connRef_));
    if (!scope.isOpen())
        return;
    ++listLoads_;
    Activity activity;
    // Rows are appended unsorted and ordered once when sorting is switched on again, instead of
    // being placed one by one while the list grows.
    kView_->setSortingEnabled(false);
    switch (kind_) {
    case Networks: LoadNetworks(scope.handle()); break;
    case Servers: LoadServers(scope.handle()); break;
    case Protocols: LoadProtocols(scope.handle()); break;
    case LanDrivers: LoadLanDrivers(scope.handle()); break;
    default: break;
    }
    kView_->setSortingEnabled(true);
}

void TKnownToServer::LoadNetworks(ConnHandle handle)
{
    std::uint32_t index = 0;
    // The cap is tested between replies, so the last reply may carry the list somewhat past it.
    while (kView_->topLevelItemCount() < MaxRows) {
        QList<nwclient::KnownNetworkEntry> entries;
        if (nwclient::ScanKnownNetworks(handle, index, entries) != 0 || entries.isEmpty())
            return;
        for (const nwclient::KnownNetworkEntry& e : std::as_const(entries))
            AddRow(hex(swapBytes(e.network), 8), QString(),
                   {QStringLiteral("Number of hops|%1").arg(e.hops), QStringLiteral("Time to Net|%1").arg(e.ticks),
                    QStringLiteral("Status|%1").arg(e.status)},
                   NetworkImage);
        // The next scan starts after all entries received so far: replies of 20 and 15 entries
        // move the index to 20, then 35.
        index += std::uint32_t(entries.size());
    }
}

// Walks entries of 14 fixed bytes followed by a name ending in a zero byte. The name "FS1" makes
// an entry of 14 + 3 + 1 = 18 bytes, so the next one starts at 18. count is only an upper limit;
// the length of packed decides how far reading goes.
QList<TKnownServerEntry> TKnownToServer::ParseKnownServers(const QByteArray& packed, std::uint32_t count,
                                                           bool& complete)
{
    QList<TKnownServerEntry> list;
    complete = true;
    qsizetype at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // At least one byte must follow the fixed part, if only the terminator of an empty name.
        // This test also guards the fixed offsets read below.
        const qsizetype nul = packed.size() - at > EntryFixedBytes ? packed.indexOf('\0', at + EntryFixedBytes) : -1;
        if (nul < 0) {
            complete = false; // the reply ends inside this entry
            break;
        }
        TKnownServerEntry e;
        e.network = packed.mid(at, 4);
        e.node = packed.mid(at + 4, 6);
        e.socket = packed.mid(at + 10, 2);
        // Low byte first: the bytes 02 01 give 0x0102, or 258 hops.
        e.hops = std::uint8_t(packed[at + 12]) | (std::uint8_t(packed[at + 13]) << 8);
        e.name = QString::fromLatin1(packed.mid(at + EntryFixedBytes, nul - at - EntryFixedBytes));
        list << e;
        at = nul + 1;
    }
    return list;
}

void TKnownToServer::LoadServers(ConnHandle handle)
{
    std::uint32_t index = 0;
    while (kView_->topLevelItemCount() < MaxRows) {
        std::uint32_t count = 0;
        QByteArray packed;
        if (nwclient::ScanKnownServers(handle, index, nwclient::AllServerTypes, count, packed) != 0 || count == 0)
            return;
        bool complete = true;
        const QList<TKnownServerEntry> entries = ParseKnownServers(packed, count, complete);
        for (const TKnownServerEntry& e : entries)
            AddRow(e.name,
                   QStringList{QString::fromLatin1(e.network.toHex().toUpper()),
                               QString::fromLatin1(e.node.toHex().toUpper()),
                               QString::fromLatin1(e.socket.toHex().toUpper())}
                       .join(QLatin1Char(':')),
                   {QStringLiteral("Hops to server|%1").arg(e.hops)}, ServerImage);
        if (!complete)
            return; // a broken reply ends the list with the rows read
        // Reached only when every entry was read whole, so count equals the rows just added.
        index += count;
    }
}

void TKnownToServer::LoadProtocols(ConnHandle handle)
{
    std::uint32_t start = 0;
    while (kView_->topLevelItemCount() < MaxRows) {
        QList<nwclient::ProtocolStackEntry> stacks;
        std::uint32_t next = 0;
        if (nwclient::GetProtocolStackList(handle, start, stacks, next) != 0)
            return;
        for (const nwclient::ProtocolStackEntry& stack : std::as_const(stacks)) {
            QString config;
            // A stack whose configuration cannot be read keeps its row, with an empty description.
            if (nwclient::GetProtocolStackConfigInfo(handle, stack.id, config) != 0)
                config.clear();
            AddRow(stack.name, config, {QString::number(stack.id)}, NetworkImage);
        }
        // The start must grow with each reply; a server that repeats or lowers it would otherwise
        // keep the loop asking for the same stacks.
        if (next <= start)
            return;
        start = next;
    }
}

// Version bytes 4 and 2 print as "v4.02", the second padded to two decimal digits; interrupt 10
// prints as "A". Missing fields show as zeros.
QString TKnownToServer::DriverDescription(const QByteArray& record)
{
    const QByteArray version = rawField(record, "DriverVersion");
    const QByteArray interrupt = rawField(record, "DriverInterrupt");
    const std::uint64_t port = numberField(record, "DriverIOPort0");
    const std::uint64_t length = numberField(record, "DriverIOLength0");
    // The range is inclusive: port 0x300 with length 0x20 ends at 0x31F. Length 0 shows the port
    // itself as the end, as subtracting 1 would put the end before the start.
    const std::uint64_t last = length > 0 ? port + length - 1 : port;
    return QStringLiteral("DRIVER v%1.%2 INT=%3 PORT=%4-%5")
        .arg(byteAt(version, 0))
        .arg(byteAt(version, 1), 2, 10, QLatin1Char('0'))
        .arg(QString::number(byteAt(interrupt, 0), 16).toUpper())
        .arg(hex(port, 2), hex(last, 2));
}

void TKnownToServer::LoadLanDrivers(ConnHandle handle)
{
    std::uint32_t start = 0;
    while (kView_->topLevelItemCount() < MaxRows) {
        QList<std::uint32_t> boards;
        if (nwclient::GetActiveLANBoardList(handle, start, boards) != 0)
            return;
        for (std::uint32_t board : std::as_const(boards)) {
            QByteArray record;
            QStringList texts;
            // One unreadable board is left out and the rest are still listed, unlike a failed
            // board list, which ends the loading.
            if (nwclient::GetStatisticsRecord(handle, nwwire::Role::LanConfigInfo, board, record, &texts) != 0)
                continue;
            AddRow(texts.value(0), DriverDescription(record), {QString::number(board)}, BoardImage);
        }
        // A reply that is not full is the last page.
        if (boards.size() < nwclient::ActiveLanBoardsPerReply)
            return;
        // The next page starts after the last board of this one.
        const std::uint32_t next = boards.last() + 1;
        // Also ends the loop when the last board is 0xFFFFFFFF, where adding 1 wraps to 0.
        if (next <= start)
            return;
        start = next;
    }
}

void TKnownToServer::LoadSelectedStatistics()
{
    QTreeWidgetItem* item = kView_->currentItem();
    if (!item || !statisticsShown_)
        return;
    bool ok = false;
    int id = item->text(IdColumn).toInt(&ok);
    if (!ok)
        id = 0;
    // Load gets only the handle, so the type and the id must be in the viewer before it runs.
    viewer_->SetStatType(kind_ == Protocols ? TStatType::Protocols : TStatType::LAN);
    viewer_->SetStatParam(id);
    ConnHandleScope scope(static_cast<ConnRef>(connRef_));
    if (scope.isOpen())
        viewer_->Load(scope.handle());
}
