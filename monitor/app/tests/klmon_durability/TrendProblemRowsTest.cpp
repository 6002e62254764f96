// The server list says why a server's trends are not recorded, after its
// state and in its row's tooltip, and says nothing once they are again.
#include "monitor/app/KlServerRows.h"
#include "monitor/trenddb/TrendRecordingStatus.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>

// The failure is reported through free functions that are not handed the model, and the model is
// then asked for its data again. The status is shared within the process, so the closing success
// report also leaves FS1 without a failure.
TEST(KlmonTrendProblem, TheServerListShowsTheReasonUntilTheTrendsAreRecordedAgain)
{
    QStandardItemModel servers(2, ServerField::Count);
    servers.setData(servers.index(0, ServerField::Name), QStringLiteral("FS1"));
    servers.setData(servers.index(0, ServerField::StringState), QStringLiteral("Logged-in"));
    // The second row stands for a server without trouble and must stay as it is.
    servers.setData(servers.index(1, ServerField::Name), QStringLiteral("APPS"));
    servers.setData(servers.index(1, ServerField::StringState), QStringLiteral("Logged-in"));
    TKlServerRowsModel rows;
    rows.setSourceModel(&servers);
    const QString reason = QStringLiteral("Cannot open day file \"/x/trends/FS1/2009 6 5.TRD\" (Not a directory)");

    trendstatus::ReportFailure(QStringLiteral("fs1"), reason); // set names ignore case
    EXPECT_EQ(rows.index(0, ServerField::StringState).data().toString(),
              QStringLiteral("Logged-in - Trends not recorded: ") + reason);
    // The tooltip is read in the Utilization column here and in Name below, since it belongs to
    // the whole row.
    EXPECT_EQ(rows.index(0, ServerField::Utilization).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Trends not recorded: ") + reason);
    EXPECT_EQ(rows.index(1, ServerField::StringState).data().toString(), QStringLiteral("Logged-in"));
    // An invalid value means no tooltip at all, not an empty one.
    EXPECT_FALSE(rows.index(1, ServerField::Name).data(Qt::ToolTipRole).isValid());

    trendstatus::ReportSuccess(QStringLiteral("FS1"));
    EXPECT_EQ(rows.index(0, ServerField::StringState).data().toString(), QStringLiteral("Logged-in"));
    EXPECT_FALSE(rows.index(0, ServerField::Name).data(Qt::ToolTipRole).isValid());
}
