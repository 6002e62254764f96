#include "foundation/LocalZoneMemo.h"

#include "testsupport/ZoneScope.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 DayMs = 86400000;

qint64 LocalMs(const QDate& day, const QTime& time) { return day.toJulianDay() * DayMs + time.msecsSinceStartOfDay(); }

qint64 UtcOf(qint64 localMs)
{
    qint64 seconds = 0;
    TLocalZoneMemo::Process().ToUtcSeconds({&localMs, 1}, &seconds);
    return seconds;
}

qint64 LocalOf(qint64 seconds)
{
    qint64 local = 0;
    TLocalZoneMemo::Process().ToLocal({&seconds, 1}, &local);
    return local;
}

QDateTime MadeOf(qint64 localMs)
{
    QDateTime made;
    TLocalZoneMemo::Process().ToDateTimes({&localMs, 1}, &made);
    return made;
}

// What Qt makes of the same times, asked afresh.
qint64 QtUtcOf(const QDate& day, const QTime& time) { return QDateTime(day, time).toSecsSinceEpoch(); }
qint64 QtLocalOf(qint64 seconds)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds);
    return LocalMs(local.date(), local.time());
}

struct Moment {
    QDate day;
    QTime time;
};
// Around both changes of daylight saving time in Berlin and New York in
// 2024: before, in the missing hour, in the hour that comes twice, after;
// and a summer noon, where the two zones differ by six hours.
const std::vector<Moment> Moments = {
    {QDate(2024, 3, 31), QTime(1, 59)},  {QDate(2024, 3, 31), QTime(2, 30)},  {QDate(2024, 3, 31), QTime(3, 0)},
    {QDate(2024, 10, 27), QTime(2, 30)}, {QDate(2024, 10, 27), QTime(3, 0)},  {QDate(2024, 3, 10), QTime(2, 30)},
    {QDate(2024, 11, 3), QTime(1, 30)},  {QDate(2024, 7, 1), QTime(12, 0)},   {QDate(1969, 12, 31), QTime(23, 59, 59, 999)},
};

// Every moment, twice (the second time from what was remembered), both
// ways, as Qt converts it now.
void ExpectQtAnswers(const char* zone)
{
    SCOPED_TRACE(zone);
    for (int round = 0; round < 2; ++round) {
        for (const Moment& m : Moments) {
            SCOPED_TRACE(QDateTime(m.day, m.time).toString(Qt::ISODateWithMs).toStdString());
            const qint64 utc = QtUtcOf(m.day, m.time);
            EXPECT_EQ(UtcOf(LocalMs(m.day, m.time)), utc);
            EXPECT_EQ(LocalOf(utc), QtLocalOf(utc));
            EXPECT_EQ(LocalOf(utc + 3600), QtLocalOf(utc + 3600));
            const QDateTime made = MadeOf(LocalMs(m.day, m.time)), fresh(m.day, m.time);
            EXPECT_EQ(made, fresh);
            EXPECT_EQ(made.date(), fresh.date());
            EXPECT_EQ(made.time(), fresh.time());
            EXPECT_EQ(made.offsetFromUtc(), fresh.offsetFromUtc());
            EXPECT_EQ(made.timeSpec(), fresh.timeSpec());
        }
    }
}

const QDate Summer(2024, 7, 1);
const QTime Noon(12, 0);

} // namespace

TEST(LocalZoneMemo, AnswersAsQtDoesInEachZoneAcrossDaylightSaving)
{
    ZoneScope zone("Europe/Berlin");
    ExpectQtAnswers("Europe/Berlin");
    const qint64 berlin = UtcOf(LocalMs(Summer, Noon));
    zone.Set("America/New_York");
    ExpectQtAnswers("America/New_York");
    EXPECT_EQ(UtcOf(LocalMs(Summer, Noon)) - berlin, 6 * 3600) << "nothing kept from the other zone";
    EXPECT_EQ(MadeOf(LocalMs(Summer, Noon)).offsetFromUtc(), -4 * 3600) << "no date-time kept from the other zone";
    zone.Set("UTC");
    ExpectQtAnswers("UTC");
    zone.Set("CET-1CEST,M3.5.0,M10.5.0/3");
    ExpectQtAnswers("a rule text");
}

TEST(LocalZoneMemo, BatchesGiveEachTimeItsOwnRules)
{
    ZoneScope zone("Europe/Berlin");
    const qint64 local[] = {LocalMs(QDate(2024, 3, 30), QTime(12, 0)), LocalMs(Summer, Noon),
                            LocalMs(QDate(2024, 3, 30), QTime(12, 0))};
    qint64 utc[3] = {};
    TLocalZoneMemo::Process().ToUtcSeconds(local, utc);
    EXPECT_EQ(utc[0], QtUtcOf(QDate(2024, 3, 30), QTime(12, 0)));
    EXPECT_EQ(utc[1], QtUtcOf(Summer, Noon));
    EXPECT_EQ(utc[2], utc[0]);
    qint64 back[3] = {};
    TLocalZoneMemo::Process().ToLocal(utc, back);
    EXPECT_EQ(std::vector<qint64>(back, back + 3), std::vector<qint64>(local, local + 3));
}

// The zone file replaced (as a change of the system's zone replaces it) or
// rewritten in place while TZ names the same zone: once the C library has
// read the new rules, the times remembered from the old ones are not used.
TEST(LocalZoneMemo, AChangedZoneFileIsReadAgain)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("zone"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"), path));
    const QByteArray named = ":" + QFile::encodeName(path);
    ZoneScope zone(named);
    const qint64 berlin = UtcOf(LocalMs(Summer, Noon));
    EXPECT_EQ(berlin, QtUtcOf(Summer, Noon));
    EXPECT_EQ(MadeOf(LocalMs(Summer, Noon)).toSecsSinceEpoch(), berlin);
    const qint64 berlinLocal = LocalOf(berlin);
    // The C library reads a named file again only when TZ changed.
    const auto reread = [&] {
        zone.Set("UTC");
        zone.Set(named);
    };

    const QString next = folder.filePath(QStringLiteral("next"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/zoneinfo/America/New_York"), next));
    ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);
    reread();
    const qint64 newYork = UtcOf(LocalMs(Summer, Noon));
    EXPECT_EQ(newYork, QtUtcOf(Summer, Noon));
    EXPECT_EQ(newYork - berlin, 6 * 3600);
    EXPECT_EQ(MadeOf(LocalMs(Summer, Noon)).toSecsSinceEpoch(), newYork);
    EXPECT_EQ(LocalOf(berlin), QtLocalOf(berlin));
    EXPECT_NE(LocalOf(berlin), berlinLocal);

    // The first rules written over the same file: its size changes.
    QFile rules(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"));
    ASSERT_TRUE(rules.open(QIODevice::ReadOnly));
    const QByteArray bytes = rules.readAll();
    QFile same(path);
    ASSERT_TRUE(same.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(same.write(bytes), bytes.size());
    same.close();
    reread();
    EXPECT_EQ(UtcOf(LocalMs(Summer, Noon)), berlin);
    EXPECT_EQ(LocalOf(berlin), berlinLocal);
}

// The zone folder named by TZDIR holds the rules of a TZ name.
TEST(LocalZoneMemo, TheZoneFolderIsPartOfTheZone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/zoneinfo/America/New_York"), folder.filePath(QStringLiteral("Here"))));
    const QByteArray previousDir = qgetenv("TZDIR");
    const bool hadDir = qEnvironmentVariableIsSet("TZDIR");
    ZoneScope zone("Europe/Berlin");
    const qint64 berlin = UtcOf(LocalMs(Summer, Noon));
    qputenv("TZDIR", QFile::encodeName(folder.path()));
    zone.Set("Here");
    EXPECT_EQ(UtcOf(LocalMs(Summer, Noon)), QtUtcOf(Summer, Noon));
    EXPECT_EQ(UtcOf(LocalMs(Summer, Noon)) - berlin, 6 * 3600);
    if (hadDir)
        qputenv("TZDIR", previousDir);
    else
        qunsetenv("TZDIR");
    tzset();
}

// The zone named through a link, as /etc/localtime is: the link pointed at
// another zone's rules, or the rules it points at replaced, and the next
// conversion follows them.
TEST(LocalZoneMemo, AZoneLinkPointedElsewhereOrItsRulesReplacedIsReadAgain)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"), folder.filePath(QStringLiteral("berlin"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/zoneinfo/America/New_York"), folder.filePath(QStringLiteral("newyork"))));
    const QString link = folder.filePath(QStringLiteral("localtime"));
    ASSERT_EQ(::symlink("berlin", QFile::encodeName(link).constData()), 0);
    const QByteArray named = ":" + QFile::encodeName(link);
    ZoneScope zone(named);
    const auto reread = [&] {
        zone.Set("UTC");
        zone.Set(named);
    };
    const qint64 berlin = UtcOf(LocalMs(Summer, Noon));
    EXPECT_EQ(berlin, QtUtcOf(Summer, Noon));
    EXPECT_EQ(UtcOf(LocalMs(Summer, Noon)), berlin);

    // Pointed elsewhere, as a change of the system's zone does.
    const QString next = folder.filePath(QStringLiteral("next"));
    ASSERT_EQ(::symlink("newyork", QFile::encodeName(next).constData()), 0);
    ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(link).constData()), 0);
    reread();
    EXPECT_EQ(UtcOf(LocalMs(Summer, Noon)), QtUtcOf(Summer, Noon));
    EXPECT_EQ(UtcOf(LocalMs(Summer, Noon)) - berlin, 6 * 3600);

    // The rules it points at replaced, as an update of the zone rules does.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("newyork"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"), folder.filePath(QStringLiteral("newyork"))));
    reread();
    EXPECT_EQ(UtcOf(LocalMs(Summer, Noon)), QtUtcOf(Summer, Noon));
    EXPECT_EQ(UtcOf(LocalMs(Summer, Noon)), berlin);
}
