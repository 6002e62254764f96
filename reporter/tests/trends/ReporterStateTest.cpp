// The reporter's folders: written ones under the user's data folder, the
// templates and styles also read from the shipped copies.
#include "platform/Paths.h"
#include "reporter/ReporterState.h"

#include <gtest/gtest.h>

#include <QDir>

// Paths are compared as whole strings built from the same two roots, so renaming a folder or
// moving it to another root fails here.
TEST(ReporterState, FoldersKeepTheirNamesUnderTheUsersAndTheShippedData)
{
    const QDir data(platform::paths::dataFolder());
    const QDir shipped(platform::paths::programDataFolder());
    EXPECT_TRUE(platform::paths::dataFolder().startsWith(qEnvironmentVariable("KALMORA_HOME")));
    EXPECT_EQ(reporter::ReportsFolder(), data.filePath(QStringLiteral("Reports")));
    EXPECT_EQ(reporter::TrendsFolder(), data.filePath(QStringLiteral("Trends")));
    EXPECT_EQ(reporter::ChartsFolder(), data.filePath(QStringLiteral("Charts")));
    EXPECT_EQ(reporter::DesktopsFolder(), data.filePath(QStringLiteral("Desktops")));
    // List equality is by position: the user's folder has to come first and the shipped one
    // second.
    EXPECT_EQ(reporter::TemplatesFolders(),
              (QStringList{data.filePath(QStringLiteral("Templates")), shipped.filePath(QStringLiteral("Templates"))}));
    EXPECT_EQ(reporter::StylesFolders(),
              (QStringList{data.filePath(QStringLiteral("Styles")), shipped.filePath(QStringLiteral("Styles"))}));
    // Checked after the getters above have run, so a getter that created its folder would fail
    // here.
    EXPECT_FALSE(QFileInfo::exists(reporter::ReportsFolder())) << "nothing is made at start";
    EXPECT_EQ(ReporterTitle, QStringLiteral("Performance Trend Reporter"));
    EXPECT_EQ(ReporterVersion, QStringLiteral("7.0"));

    // The monitor client is shared by the process, and the klmon fixture resets it in TearDown, so
    // it has to be empty here.
    EXPECT_FALSE(reporter::MonitorClient());
}
