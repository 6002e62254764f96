// The XML files the simulated NetWare servers publish on their volumes:
// their layout and padding, their moving values, and the inventory the
// portal writes on request, read from the volumes' folders on disk.
#include "nwsim/PublishedFiles.h"
#include "nwsim/SimState.h"
#include "netware/client/SimProcess.h"

#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Checks the published files by reading them from the simulator's data folder, while the portal
// serves only to request an inventory and to switch a fault. volumeFile() finds the path,
// readAll() loads the bytes, and the tests parse the XML up to the first NUL, where the padding
// starts. One process and one folder serve the fixture's tests, so a fault set in one must be
// cleared there. The padding rule itself is tested without a process.
class NwsimPublished : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        sim = new nwclient::SimProcess;
        ASSERT_TRUE(sim->start(QStringLiteral(KAL_NWSIM_PATH), QStringLiteral(KAL_NWSIM_SCENARIO),
                               dir->filePath("data"), {"--reset", "--portal", "--xml-files"}))
            << sim->errorText().toStdString();
    }
    static void TearDownTestSuite()
    {
        // The process object goes first, as its data lies in the folder that is removed next.
        delete sim;
        delete dir;
    }

    // The file on disk below a volume's folder, names matched ignoring case;
    // empty when there is none.
    static QString volumeFile(const QString& server, const QString& volume, const QString& relative)
    {
        QString at = dir->filePath("data/volumes");
        // Goes down one name at a time: FS1, SYS and "SYSTEM/KLSTATS/server_stats.xml" make five
        // steps. Each step continues from the name as it is spelled on disk, so this also works
        // where the file system tells upper from lower case.
        for (const QString& part : (server + "/" + volume + "/" + relative).split('/')) {
            QString found;
            QDirIterator it(at, QDir::AllEntries | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                it.next();
                // The search does not stop at a match, so of two names differing only in case the
                // last one listed wins.
                if (it.fileName().compare(part, Qt::CaseInsensitive) == 0)
                    found = it.filePath();
            }
            if (found.isEmpty())
                return {};
            at = found;
        }
        return at;
    }
    static QByteArray readAll(const QString& path)
    {
        // A file that cannot be opened reads as empty, just like an empty file.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray get(const QByteArray& path)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), sim->portalPort("FS1", false));
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write("GET " + path + " HTTP/1.1\r\nConnection: close\r\nAuthorization: Basic " +
                     QByteArray("admin.corp:Kalmora-Admin1").toBase64() + "\r\n\r\n");
        QByteArray reply;
        // Ends when the portal closes the link, as the request asks, or after 3 s without data.
        while (socket.waitForReadyRead(3000))
            reply += socket.readAll();
        return reply;
    }

    static QTemporaryDir* dir;
    static nwclient::SimProcess* sim;
};

QTemporaryDir* NwsimPublished::dir = nullptr;
nwclient::SimProcess* NwsimPublished::sim = nullptr;

TEST(NwsimPublishedText, PaddedToWholeBlocks)
{
    struct Case {
        // The size grows to the next multiple of 4096 above the text, never equal to it: 4096
        // bytes become 8192, and 5000 become 8192 with 3192 NULs. At least one NUL thus always
        // marks the end of the text.
        qsizetype text, padded;
    } cases[] = {{0, 4096}, {1, 4096}, {4095, 4096}, {4096, 8192}, {5000, 8192}};
    for (const Case& c : cases) {
        const QByteArray padded = nwsim::padLikeServer(QByteArray(c.text, 'x'));
        EXPECT_EQ(padded.size(), c.padded) << c.text;
        EXPECT_EQ(padded.count('\0'), c.padded - c.text) << c.text;
    }
}

TEST_F(NwsimPublished, StatisticsFilesMoveAndArePadded)
{
    const QString stats = volumeFile("FS1", "SYS", "SYSTEM/KLSTATS/server_stats.xml");
    ASSERT_FALSE(stats.isEmpty());
    EXPECT_FALSE(volumeFile("FS1", "SYS", "SYSTEM/KLSTATS/volumes.xml").isEmpty());
    EXPECT_FALSE(volumeFile("LEGACY", "SYS", "SYSTEM/KLSTATS/server_stats.xml").isEmpty());
    EXPECT_TRUE(volumeFile("OES1", "SYS", "SYSTEM/KLSTATS/server_stats.xml").isEmpty()); // Linux servers publish none

    auto requests = [&] {
        QByteArray bytes = readAll(stats);
        // An empty read would pass this line, as 0 % 4096 is 0; the check for a final NUL catches
        // it.
        EXPECT_EQ(bytes.size() % 4096, 0);
        EXPECT_TRUE(bytes.endsWith('\0'));
        // The XML ends at the first NUL; the parser must not be given the padding.
        const qsizetype end = bytes.indexOf('\0');
        QDomDocument doc;
        EXPECT_TRUE(bool(doc.setContent(bytes.left(end))));
        EXPECT_EQ(doc.documentElement().tagName(), "stats");
        EXPECT_EQ(doc.documentElement().firstChildElement("queues").elementsByTagName("queue").size(), 3);
        // A missing element would give an empty text and so 0 both times, which fails the strict
        // comparison at the end.
        return doc.documentElement().firstChildElement("server").firstChildElement("requests").text().toLongLong();
    };
    const qint64 first = requests();
    // One full period plus 1.5 s of slack, so that a rewrite falls between the two readings.
    QThread::msleep(nwsim::PublishedFiles::DefaultPeriodMs + 1500);
    EXPECT_GT(requests(), first);
}

TEST_F(NwsimPublished, InventoryWrittenOnRequestAndNotUnderAFault)
{
    const QByteArray ok = get("/VolumeStatus/DATA/INVENTORY1");
    EXPECT_TRUE(ok.startsWith("HTTP/1.1 200")) << ok.left(60).constData();
    const QString inventory = volumeFile("FS1", "DATA", "Volume_Inventory.xml");
    ASSERT_FALSE(inventory.isEmpty());
    const QByteArray bytes = readAll(inventory);
    EXPECT_EQ(bytes.size() % 4096, 0);
    QDomDocument doc;
    ASSERT_TRUE(bool(doc.setContent(bytes.left(bytes.indexOf('\0')))));
    const QDomElement totals = doc.documentElement().firstChildElement("totals");
    // What the volume's folder holds, the inventory itself not counted.
    qint64 files = 0;
    // Hidden files are not listed, since QDir::Hidden is not asked for.
    QDirIterator it(dir->filePath("data/volumes/FS1/DATA"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (!it.next().contains("Volume_Inventory", Qt::CaseInsensitive))
            ++files;
    EXPECT_EQ(totals.firstChildElement("files").text().toLongLong(), files);
    // Keeps the comparison above from passing as 0 equal to 0.
    EXPECT_GT(files, 0);

    EXPECT_TRUE(get("/VolumeStatus/NOVOL/INVENTORY1").startsWith("HTTP/1.1 404"));
    ASSERT_TRUE(get("/testcontrol/portal?fault=500").startsWith("HTTP/1.1 200"));
    // Without the removal, the file from the first request would still be there, and its presence
    // could not show whether the failed request wrote one.
    ASSERT_TRUE(QFile::remove(inventory));
    EXPECT_TRUE(get("/VolumeStatus/DATA/INVENTORY1").startsWith("HTTP/1.1 500"));
    EXPECT_TRUE(volumeFile("FS1", "DATA", "Volume_Inventory.xml").isEmpty());
    // The process is shared, so the fault must not outlast this test.
    ASSERT_TRUE(get("/testcontrol/portal?fault=none").startsWith("HTTP/1.1 200"));
}

} // namespace
