/*
 * Turns numbered client calls into operations on one trend database. Init opens the database for
 * the folder text given at construction, and Call then takes the arguments from the request and
 * puts results in the reply. A later TTrendsFolder::Set therefore reaches only objects made
 * afterwards.
 */
#include "monitor/core/SrvTrendDB.h"

#include "foundation/Packet.h"

#include <QStringList>

#include <algorithm>

namespace {
void SortIgnoringCaseWithoutDuplicates(QStringList& names)
{
    // std::unique drops only adjacent equals, so the sort must use the same case-blind comparison.
    // "CPU", "Disk", "cpu" leaves two names; which spelling of CPU stays is not defined.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const QString& a, const QString& b) {
                                return QString::compare(a, b, Qt::CaseInsensitive) == 0;
                            }),
                names.end());
}
} // namespace

void TTrendsFolder::Set(const QString& folder)
{
    std::lock_guard guard(lock_);
    folder_ = folder;
}

QString TTrendsFolder::Get() const
{
    std::lock_guard guard(lock_);
    return folder_;
}

TSrvTrendDB::TSrvTrendDB(const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle, QString baseFolder)
    : TCustomSrvObject(objectRegister, handle), baseFolder_(std::move(baseFolder))
{
}

void TSrvTrendDB::Init(TPacket&)
{
    if (!baseFolder_.isEmpty())
        database_ = OpenTrendDB(baseFolder_);
}

ITrendDB& TSrvTrendDB::Database() const
{
    if (!database_)
        throw Exception(QStringLiteral("Trend database is not open"));
    return *database_;
}

qint32 TSrvTrendDB::Call(qint32 method, TPacket& request, TPacket* reply)
{
    // Tested before the database is asked for, so an unknown number answers 0 even when none is
    // open.
    if (method < 1 || method > 8)
        return 0;
    ITrendDB& db = Database();
    // Method 7 is left out: without a reply it skips the write and still answers 0.
    const bool needsReply = method == 3 || method == 4 || method == 6 || method == 8;
    if (needsReply && !reply)
        return -1;
    switch (method) {
    case 1: {
        // Each read moves on through the packet, and C++ leaves the evaluation order of call
        // arguments open, so separate statements keep the fields in order.
        const QString set = request.ReadString();
        const QString counter = request.ReadString();
        const qint32 start = request.ReadInteger();
        const qint32 count = request.ReadInteger();
        const qint32 value = request.ReadInteger();
        db.AddSample(set, counter, start, count, value);
        return 0;
    }
    case 2: {
        const QString set = request.ReadString();
        db.ArchiveSet(set, request.ReadInteger());
        return 0;
    }
    case 3:
        reply->WriteStrings(db.GetSetCounters(request.ReadString()));
        return 0;
    case 4: {
        const QString set = request.ReadString();
        reply->WriteStrings(db.GetServerCounters(set, request.ReadString()));
        return 0;
    }
    case 5:
        db.ArchiveAllSets(request.ReadInteger());
        return 0;
    case 6: {
        QStringList names = db.GetAllCounters();
        SortIgnoringCaseWithoutDuplicates(names);
        reply->WriteStrings(names);
        return 0;
    }
    case 7:
        if (reply)
            reply->WriteString(db.GetBasePath());
        return 0;
    case 8:
        reply->WriteStrings(db.GetCounterSets(request.ReadString()));
        return 0;
    }
    return 0;
}

void AddTrendDBClass(TSrvObjectRegister& objects, TrendsFolderPtr folder)
{
    // The lambda holds the shared folder object, not its text, so each call of it reads the folder
    // current then.
    objects.AddClass(TrendDBClassId, FactoryOf<TSrvTrendDB>([folder = std::move(folder)] { return folder->Get(); }));
}
