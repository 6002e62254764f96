// The real klmon with a counters.idx that lost lines between two runs: the
// new counter's id is none of the lost ones, so the records kept under a
// lost id never read as the new counter's, and the damage is reported.
#include "KlmonUnderTest.h"

#include "testsupport/SimEnvironment.h"
#include "trendcommon/RemoteTrendDB.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QtEndian>

#include <functional>

namespace {

[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

const QString Set = QStringLiteral("FS1");

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ids of the records of the set's day files that hold the value.
QSet<qint32> IdsHolding(const QString& base, qint32 value)
{
    QSet<qint32> ids;
    for (QDirIterator it(base + QStringLiteral("trends/") + Set, {QStringLiteral("*.TRD")}, QDir::Files); it.hasNext();) {
        const QByteArray records = ReadAll(it.next());
        for (qsizetype at = 0; at + 16 <= records.size(); at += 16)
            if (qFromLittleEndian<qint32>(records.constData() + at + 12) == value)
                ids.insert(qFromLittleEndian<qint32>(records.constData() + at));
    }
    return ids;
}

// How often the message log reports counter ids that the index lacks.
int DamageReports()
{
    int reports = 0;
    for (QDirIterator it(qEnvironmentVariable("KALMORA_HOME"), {QStringLiteral("klmon.msg")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        reports += int(ReadAll(it.next()).count("counter ids of the day files are not listed"));
    return reports;
}

} // namespace

TEST(KlmonCounterIds, ALostLineOfTheCounterIndexNeverGivesItsIdToANewCounter)
{
    const struct {
        const char* name;
        std::function<void(const QString&)> damage;
    } cases[] = {
        {"emptied", [](const QString& index) { QFile(index).resize(0); }},
        // The first line stays, this round's lines go and the next is cut.
        {"cut short", [](const QString& index) { QFile(index).resize(ReadAll(index).indexOf('\n') + 5); }},
        {"missing", [](const QString& index) { QFile::remove(index); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString base;
        {
            KlmonUnderTest klmon;
            ASSERT_TRUE(klmon.WaitReady());
            const auto db = OpenRemoteTrendDB(klmon.SharedClient());
            base = db->GetBasePath();
            ASSERT_FALSE(base.isEmpty());
            QDir(base + QStringLiteral("trends/") + Set).removeRecursively();
            db->AddSample(Set, QStringLiteral("Memory|% Used %1").arg(c.name), 10, 1, 5501);
            db->AddSample(Set, QStringLiteral("Server|Requests %1").arg(c.name), 11, 1, 5502);
            db->GetAllCounters(); // an answer after the one-way samples
            klmon.Signal(SIGTERM);
            klmon.DropClient();
            ASSERT_TRUE(klmon.WaitEnd(10000));
        }
        const QSet<qint32> lost = IdsHolding(base, 5501) + IdsHolding(base, 5502);
        ASSERT_EQ(lost.size(), 2);
        c.damage(base + QStringLiteral("counters.idx"));
        const int reportsBefore = DamageReports();

        KlmonUnderTest klmon;
        ASSERT_TRUE(klmon.WaitReady());
        const auto db = OpenRemoteTrendDB(klmon.SharedClient());
        const QString fresh = QStringLiteral("Server|% Utilization %1").arg(c.name);
        db->AddSample(Set, fresh, 12, 1, 5503);
        EXPECT_TRUE(db->GetAllCounters().contains(fresh));
        klmon.Signal(SIGTERM);
        klmon.DropClient();
        ASSERT_TRUE(klmon.WaitEnd(10000));

        const QSet<qint32> freshIds = IdsHolding(base, 5503);
        ASSERT_EQ(freshIds.size(), 1);
        EXPECT_FALSE(lost.contains(*freshIds.begin())) << "the new counter got a lost id";
        EXPECT_EQ(DamageReports(), reportsBefore + 1) << "the damage is in the message log, once";
    }
}
