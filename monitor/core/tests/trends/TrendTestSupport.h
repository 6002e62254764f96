#pragma once
// What the trend database's tests share: a private base folder, a local
// clock the test sets, the messages the code logs, and day files read
// record by record.
#include "foundation/MessageLog.h"
#include "monitor/trenddb/DayLogStream.h"
#include "monitor/trenddb/TrendDB.h"
#include "monitor/trenddb/TrendTime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <mutex>
#include <vector>

namespace trendtest {

// The trend clock stands still at the time the test sets.
using FixedClock = TFixedTrendClock;

// Collects what is logged while it lives.
class LogCapture {
public:
    LogCapture()
    {
        previous_ = SetMessageSink([this](TMessageLevel level, const QString& source, const QString& text) {
            std::lock_guard guard(lock_);
            entries_.push_back({level, source, text});
        });
    }
    ~LogCapture() { SetMessageSink(previous_); }
    struct Entry {
        TMessageLevel level;
        QString source;
        QString text;
    };
    std::vector<Entry> Entries()
    {
        std::lock_guard guard(lock_);
        return entries_;
    }
    bool Contains(const QString& part)
    {
        for (const Entry& entry : Entries()) {
            if (entry.text.contains(part))
                return true;
        }
        return false;
    }

private:
    MessageSink previous_;
    std::mutex lock_;
    std::vector<Entry> entries_;
};

inline QDateTime At(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

inline std::vector<qint32> ReadDay(ITrendDB& db, const QString& set, const QString& counter, const QDate& day)
{
    std::vector<qint32> values(MinutesPerDay);
    db.ReadDay(set, counter, DayKey(day), values.data());
    return values;
}

// The minutes that hold value and nothing else outside them.
inline void ExpectMinutes(const std::vector<qint32>& values, int first, int last, qint32 value, const char* what)
{
    for (int m = 0; m < MinutesPerDay; ++m) {
        const qint32 expected = (m >= first && m <= last) ? value : NoTrendValue;
        if (values[size_t(m)] != expected) {
            ADD_FAILURE() << what << ": minute " << m << " holds " << values[size_t(m)] << ", expected " << expected;
            return;
        }
    }
}

inline std::vector<TDayRecord> RecordsOf(const QString& path)
{
    std::vector<TDayRecord> records;
    TDayLogStream::ScanFile(path, [&](const TDayRecord& record) {
        records.push_back(record);
        return true;
    });
    return records;
}

// A database in a private folder, released and closed at the end.
class TrendDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        base = home.path() + QStringLiteral("/trendbase/");
        db = OpenTrendDB(base);
        ASSERT_TRUE(db);
    }
    void TearDown() override
    {
        ReleaseTrendDB(db);
        CloseAllTrendDBs();
    }
    QString SetFolder(const QString& set) const { return base + QStringLiteral("trends/") + set; }
    QString DayFile(const QString& set, const QDate& day) const
    {
        return SetFolder(set) + QLatin1Char('/') + QString::fromLatin1(DayKey(day)) + QStringLiteral(".TRD");
    }

    QTemporaryDir home;
    QString base;
    TrendDBPtr db;
};

} // namespace trendtest
