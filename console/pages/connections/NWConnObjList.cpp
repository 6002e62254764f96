/*
 * Feeds a grid with one row per server connection and keeps the rows current by scanning. Refresh
 * marks the server's rows and runs the scanner, on the caller's thread or in a job; the result
 * reaches ApplyScan on the main thread, which updates, adds and sweeps rows and then signals the
 * views. rows_ owns the row objects while index_ finds them by key, so both must change together.
 * generation_ tells a current result from an outdated one, and scanDepth_ says whether a scan
 * counts as running.
 */
#include "console/pages/connections/NWConnObjList.h"

#include "foundation/JobServer.h"
#include "netware/DiskSizes.h"
#include "ui/GridLayouts.h"

#include <QLocale>

#include <algorithm>

namespace {

// The English locale fixes the separator whatever the system's language: 1234567 gives 1,234,567.
// Zero becomes an empty text.
QString Grouped(qint64 value)
{
    return value == 0 ? QString() : QLocale(QLocale::English).toString(value);
}

QString SizeText(qint64 value)
{
    return value == 0 ? QString() : FormatDiskSize64(0, value);
}

} // namespace

TNWConnObjList::TNWConnObjList(QObject* parent) : QAbstractTableModel(parent), guard_(this) {}

TNWConnObjList::~TNWConnObjList()
{
    // The guard is dropped first because the job can still post a result while Stop waits for it.
    // The generation test could not catch such a post, as it reads a member of the list.
    guard_.Drop();
    Stop();
}

QString TNWConnObjList::Key(const QString& serverName, int connNo)
{
    // The line break keeps name and number apart: FS1 with 2 and FS with 12 would otherwise both
    // read FS12. Upper case makes the lookup agree with the case-blind comparisons in MarkServer
    // and SweepServer.
    return serverName.toUpper() + QLatin1Char('\n') + QString::number(connNo);
}

void TNWConnObjList::Refresh(int connRef, bool wait)
{
    // Another server's rows go at once, and so does a scan of it that is
    // still running: its result would land under the new server's name.
    if (connRef != connRef_)
        Clear();
    else if (IsScanning())
        return;
    connRef_ = connRef;
    if (connRef == 0 || connRef == -1)
        return;
    // The leading :: is needed, since inside the class ConnRef names the member function and hides
    // the type.
    serverName_ = GetConnServerName(::ConnRef(connRef));
    // Marking comes before the scan, so that a row the scan does not report is still marked when
    // the result is applied. It also raises the count that makes a second Refresh of the same
    // reference return.
    MarkServer(serverName_);
    // The worker gets copies, because the main thread may change the members while the scan runs.
    const auto ref = static_cast<::ConnRef>(connRef);
    const QString server = serverName_;
    const bool includeAll = includeAll_;
    if (wait) {
        ApplyScan(TNWConnScanner::Scan(ref, server, includeAll));
        return;
    }
    // Created on first use and kept for later scans.
    if (!scanServer_) {
        scanServer_ = TJobSrv::Create(QStringLiteral("Connection Scanner Thread"));
        scanServer_->SetMaxWorkThreads(1);
    }
    // A job started at generation 1 posts its result with 1; if Stop has raised the number to 2 by
    // then, the result is not applied.
    const std::uint64_t generation = generation_;
    const PostGuard guard = guard_;
    scanJob_ = TJob::Create(QStringLiteral("Connection Scanner Thread"));
    scanJob_->SetOnExecute([this, ref, server, includeAll, generation, guard](TJob& job) {
        TConnScanResult result = TNWConnScanner::Scan(ref, server, includeAll, [&job] { return job.MustStop(); });
        MainThreadDispatcher::Post(guard, [this, generation, result = std::move(result)] {
            if (generation == generation_)
                ApplyScan(result);
        });
    });
    // Without a job no result will come to lower the count, and IsScanning would stay true and
    // block later refreshes of this reference. The rows keep their marks until the next scan.
    if (!scanJob_->Start(scanServer_))
        scanDepth_ = std::max(0, scanDepth_ - 1);
}

void TNWConnObjList::Stop()
{
    // A result may be posted already but not yet applied; cancelling the job cannot call it back,
    // the new number outdates it.
    ++generation_;
    if (scanJob_) {
        scanJob_->Cancel(true);
        scanJob_.reset();
    }
    // A dropped result never reaches the code that counts its scan as ended, so the count is reset
    // here.
    scanDepth_ = 0;
}

void TNWConnObjList::MarkServer(const QString& serverName)
{
    ++scanDepth_;
    for (const auto& row : rows_) {
        if (serverName.isEmpty() || row->Server.compare(serverName, Qt::CaseInsensitive) == 0)
            row->Marked = true;
    }
}

void TNWConnObjList::SweepServer(const QString& serverName)
{
    // Collected in ascending order, which RemoveRows needs to find its runs.
    std::vector<int> gone;
    for (int r = 0; r < RowCount(); ++r) {
        const TNWConnObject& row = *rows_[size_t(r)];
        if (row.Marked && (serverName.isEmpty() || row.Server.compare(serverName, Qt::CaseInsensitive) == 0))
            gone.push_back(r);
    }
    RemoveRows(gone);
    scanDepth_ = std::max(0, scanDepth_ - 1);
}

void TNWConnObjList::RemoveRows(const std::vector<int>& rows)
{
    // From the end, one signal per run of neighbouring rows.
    for (size_t i = rows.size(); i > 0;) {
        // Rows 2, 3, 4 and 7 go as 7..7 and then 2..4. Taking the higher run first leaves the
        // lower row numbers valid.
        const int last = rows[--i];
        int first = last;
        while (i > 0 && rows[i - 1] == first - 1)
            first = rows[--i];
        beginRemoveRows({}, first, last);
        // The key is built from the row, so the index entry goes before the row is erased; a
        // pointer left in the index would dangle.
        for (int r = first; r <= last; ++r)
            index_.remove(Key(rows_[size_t(r)]->Server, rows_[size_t(r)]->ConnNo));
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
    }
}

void TNWConnObjList::ApplyScan(const TConnScanResult& result)
{
    // The inserts, removes and changes of one scan inside one layout
    // bracket: a grouping view above re-arranges once, not per signal.
    Q_EMIT layoutAboutToBeChanged();
    // New rows wait here until their number is known, as the insert signal needs the whole range
    // beforehand. Moving the pointers into rows_ later does not move the objects, so index_ may
    // point at them already.
    std::vector<std::unique_ptr<TNWConnObject>> added;
    for (const TConnScanRecord& record : result.records) {
        const QString key = Key(result.serverName, int(record.info.connNumber));
        TNWConnObject* row = index_.value(key);
        if (!row) {
            added.push_back(std::make_unique<TNWConnObject>());
            row = added.back().get();
            row->Server = result.serverName;
            // Indexed at once, so a second record with the same number updates this row instead of
            // adding another.
            index_.insert(key, row);
        }
        // Assigning also clears the mark, which saves the row from the sweep below.
        row->Assign(record);
    }
    if (!added.empty()) {
        // The last row is inclusive: 3 new rows after 10 existing ones are announced as 10..12.
        beginInsertRows({}, RowCount(), RowCount() + int(added.size()) - 1);
        for (auto& row : added)
            rows_.push_back(std::move(row));
        endInsertRows();
    }
    // An empty name marked the rows of all servers, and a sweep with it would delete each one
    // still marked. Here only the count goes down and unreported rows stay.
    if (!result.serverName.isEmpty())
        SweepServer(result.serverName);
    else
        scanDepth_ = std::max(0, scanDepth_ - 1);
    usedAgent_ = result.usedAgent;
    // Handlers see the swept rows and the new UsedAgent, but LastScanTime and the totals still
    // hold their earlier values.
    Q_EMIT scanCompleted();
    ComputeTotals();
    lastScanTime_ = result.lastScanTime;
    NotifyRowsChanged();
    Q_EMIT layoutChanged();
    Q_EMIT scanApplied();
}

void TNWConnObjList::ComputeTotals()
{
    totalReadPerSec_ = totalWritePerSec_ = totalRequestsPerSec_ = 0;
    for (const auto& row : rows_) {
        totalReadPerSec_ += row->BytesReadPerSec;
        totalWritePerSec_ += row->BytesWritePerSec;
        totalRequestsPerSec_ += row->requestsPerSec;
    }
}

void TNWConnObjList::NotifyRowsChanged()
{
    // With no rows the last index would lie at row -1, which makes no valid range.
    if (!rows_.empty())
        Q_EMIT dataChanged(index(0, 0), index(RowCount() - 1, conncol::Count - 1));
}

// Null when the key is unknown. The list keeps ownership, so the pointer is good only until a
// sweep or Clear removes the row.
TNWConnObject* TNWConnObjList::FindRow(const QString& serverName, int connNo) const
{
    return index_.value(Key(serverName, connNo));
}

int TNWConnObjList::RowOf(const TNWConnObject* object) const
{
    for (int r = 0; r < RowCount(); ++r) {
        if (rows_[size_t(r)].get() == object)
            return r;
    }
    return -1;
}

void TNWConnObjList::Clear()
{
    // Stopping first keeps a result of the old scan from filling the emptied list again.
    Stop();
    beginResetModel();
    rows_.clear();
    index_.clear();
    totalReadPerSec_ = totalWritePerSec_ = totalRequestsPerSec_ = 0;
    endResetModel();
}

int TNWConnObjList::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : RowCount();
}

int TNWConnObjList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : conncol::Count;
}

QString TNWConnObjList::DisplayText(int column, const QVariant& value)
{
    // Counts, sizes and the utilization leave the cell empty for 0; columns that fall to the
    // default show the value as it is.
    switch (column) {
    case conncol::OpenFiles:
    case conncol::totalRequests:
    case conncol::requestsPerSec:
    case conncol::Inactive:
        return Grouped(value.toLongLong());
    case conncol::totalBytesRead:
    case conncol::totalBytesWritten:
    case conncol::BytesReadPerSec:
    case conncol::BytesWritePerSec:
    case conncol::diskUsage:
    case conncol::diskUsageDelta:
        return SizeText(value.toLongLong());
    case conncol::Utilization:
        return value.toInt() == 0 ? QString() : value.toString();
    case conncol::Address:
        return value.toString().isEmpty() ? QStringLiteral("<no address available>") : value.toString();
    default:
        return value.toString();
    }
}

QVariant TNWConnObjList::data(const QModelIndex& index, int role) const
{
    const TNWConnObject* row = index.isValid() ? Row(index.row()) : nullptr;
    if (!row)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::EditRole:
    case Qt::DisplayRole: {
        // Only the session time needs the clock, which is dear to read.
        const QDateTime now = column == conncol::SessionTime ? QDateTime::currentDateTime() : QDateTime();
        // The record number is the position in this model plus one, so it shifts when rows above
        // are removed.
        const QVariant value = row->Value(column, index.row() + 1, now);
        return role == Qt::EditRole ? value : QVariant(DisplayText(column, value));
    }
    case Qt::TextAlignmentRole:
        switch (column) {
        case conncol::ObjectName:
        case conncol::Address:
        case conncol::Server:
        case conncol::SessionTime:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        }
    default:
        return {};
    }
}

QString TNWConnObjList::ColumnCaption(int column)
{
    switch (column) {
    case conncol::ConnNo: return QStringLiteral("Conn");
    case conncol::ObjectName: return QStringLiteral("User");
    case conncol::Address: return QStringLiteral("Address");
    case conncol::OpenFiles: return QStringLiteral("Opened Files");
    case conncol::totalBytesRead: return QStringLiteral("Total Read");
    case conncol::totalBytesWritten: return QStringLiteral("Total Written");
    case conncol::totalRequests: return QStringLiteral("Total Requests");
    case conncol::BytesReadPerSec: return QStringLiteral("Read/Sec");
    case conncol::BytesWritePerSec: return QStringLiteral("Writes/Sec");
    case conncol::requestsPerSec: return QStringLiteral("Requests/Sec");
    case conncol::Utilization: return QStringLiteral("% Utilization");
    case conncol::diskUsage: return QStringLiteral("Disk Usage");
    case conncol::diskUsageDelta: return QStringLiteral("Disk Usage Delta");
    case conncol::Inactive: return QStringLiteral("Inactive (minutes)");
    case conncol::SessionTime: return QStringLiteral("Session Time");
    default: return QString::fromLatin1(conncol::Name(column));
    }
}

QVariant TNWConnObjList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= conncol::Count)
        return {};
    if (role == Qt::DisplayRole)
        return ColumnCaption(section);
    // The name stays apart from the caption: BytesReadPerSec is shown as Read/Sec, and the caption
    // can be reworded without changing the name.
    if (role == GridColumnNameRole)
        return QString::fromLatin1(conncol::Name(section));
    return {};
}
