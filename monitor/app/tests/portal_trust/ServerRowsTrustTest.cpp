// klmon's server list for a server whose portal certificate the background
// found untrusted: its health problems read "Portal certificate not
// trusted" until the certificate is trusted.
#include "counters/PortalTrust.h"
#include "monitor/app/KlServerRows.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

TEST(ServerRowsTrust, AnUntrustedPortalIsNamedInTheHealthColumnUntilTrusted)
{
    // Row 0 becomes FS1 and row 1 APPS; APPS is never marked untrusted, so it shows that the
    // store's entry touches only the named server.
    QStandardItemModel servers(0, ServerField::Count);
    for (const char* name : {"FS1", "APPS"}) {
        QList<QStandardItem*> row;
        // Every column needs its own item, because the cells are reached through row[...] below.
        for (int field = 0; field < ServerField::Count; ++field)
            row << new QStandardItem;
        row[ServerField::Name]->setData(QString::fromLatin1(name), Qt::EditRole);
        // -1 stands for no health data, the case in which the trust text may replace "N/A".
        row[ServerField::HealthProblems]->setData(-1, Qt::EditRole);
        servers.appendRow(row);
    }
    TKlServerRowsModel rows;
    rows.setSourceModel(&servers);
    const auto health = [&](int row) { return rows.index(row, ServerField::HealthProblems).data().toString(); };
    EXPECT_EQ(health(0), "N/A");

    TPortalCertificate noted;
    noted.publicKeyPin = QStringLiteral("sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    noted.fingerprint = QStringLiteral("AA:BB");
    // The store gets "fs1" while the row says "FS1", so the match has to ignore case.
    TPortalTrustStore::SetUntrusted(QStringLiteral("fs1"), noted, QStringLiteral("SSL certificate problem"));
    int changes = 0;
    // Connected after the store was changed, so the count covers what the refresh itself emits.
    QObject::connect(&rows, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    rows.RefreshPortalTrust();
    EXPECT_EQ(health(0), "Portal certificate not trusted");
    EXPECT_EQ(health(1), "N/A");
    EXPECT_EQ(changes, 1);
    rows.RefreshPortalTrust();
    EXPECT_EQ(changes, 1) << "nothing changed, nothing told";
    // With health data the count shows whatever the store says.
    servers.item(0, ServerField::HealthProblems)->setData(2, Qt::EditRole);
    EXPECT_EQ(health(0), "2");
    servers.item(0, ServerField::HealthProblems)->setData(-1, Qt::EditRole);

    // The two edits of the source cell can signal changes too, so counting restarts before the
    // acceptance.
    changes = 0;
    TPortalTrustStore::Accept(QStringLiteral("FS1"), noted);
    rows.RefreshPortalTrust();
    EXPECT_EQ(health(0), "N/A");
    EXPECT_EQ(changes, 1);
}
