/*
 * Reads the trend retention setting from the registry and passes it, with a cancel test, to the
 * database's compaction; two free functions put that job into a pool and take it out. The database
 * is asked for on each run, so a run that finds none ends before the registry is read. Abort
 * reaches a run only through the atomic cancel flag.
 */
#include "monitor/polling/KlTrendCompressor.h"

#include "foundation/Exception.h"
#include "foundation/MessageLog.h"
#include "platform/Registry.h"

#include <optional>

namespace {

const QString OptionsKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Options");

// A value read as text, whatever type it was stored with.
QString ValueText(const platform::RegistryKey& key, const QString& name)
{
    switch (key.valueType(name)) {
    case platform::RegType::String:
        return key.readString(name);
    case platform::RegType::Integer:
        return QString::number(key.readInteger(name));
    default:
        return {};
    }
}

} // namespace

qint32 ReadTrendKeepDays()
{
    using namespace platform;
    try {
        const std::optional<RegistryKey> options = RegistryKey::open(RegRoot::CurrentUser, OptionsKey);
        if (!options)
            return 90;
        // Text of any value type other than string or integer comes back empty, so it counts as
        // not "True" and gives 0.
        if (ValueText(*options, QStringLiteral("cb_AutoDeleteTrends.Checked")).compare(QLatin1String("True"),
                                                                                       Qt::CaseInsensitive) != 0)
            return 0;
        bool ok = false;
        // " 30 " gives 30, while "30 days", "-5" or a number too large for 32 bits gives 0, which
        // deletes nothing.
        const qint32 days = ValueText(*options, QStringLiteral("edRemoveTrendsOlder.Value")).trimmed().toInt(&ok);
        return ok && days > 0 ? days : 0;
    } catch (const std::exception& e) {
        // An unreadable registry keeps the most.
        LogMessage(tmsWarning, TrendCompressorName, ExceptionMessage(e));
        return 90;
    }
}

void TKlTrendCompressor::Execute()
{
    // An Abort during an earlier run leaves the flag set; without this reset the next run would be
    // cancelled too.
    cancel_ = false;
    const TrendDBPtr db = trendDB_ ? trendDB_() : nullptr;
    if (!db)
        return;
    keepDays_ = ReadTrendKeepDays();
    db->CompactAll(keepDays_, [this](ITrendDB&) { return cancel_.load(); });
}

std::shared_ptr<TKlTrendCompressor> AddTrendCompressor(IMonitorJobServer& pool,
                                                       TrendDBSource trendDB)
{
    try {
        auto job = std::make_shared<TKlTrendCompressor>(std::move(trendDB));
        pool.AddJob(job, TrendCompressorName, 0, 0);
        return job;
    } catch (const std::exception& e) {
        LogMessage(tmsWarning, TrendCompressorName, ExceptionMessage(e));
        return nullptr;
    }
}

void RemoveTrendCompressor(IMonitorJobServer& pool, const std::shared_ptr<TKlTrendCompressor>& compressor)
{
    if (!compressor)
        return;
    // Removal goes by the job's address, and the caller's shared pointer keeps the job alive
    // during the call. An exception is logged and goes no further.
    try {
        pool.RemoveJob(compressor.get());
    } catch (const std::exception& e) {
        LogMessage(tmsMessage, TrendCompressorName, ExceptionMessage(e));
    }
}
