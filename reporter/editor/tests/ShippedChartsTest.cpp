// The shipped style and chart definitions the build wrote read back with
// the reporter's own readers.
#include "reporter/editor/ShippedCharts.h"

#include "reporter/model/ChartTemplate.h"
#include "reporter/model/SeriesDescription.h"
#include "trendcommon/ui/TrendChartStyle.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

TEST(ShippedCharts, EveryShippedFileReadsBack)
{
    // The folder comes from a macro set by the build, so the test reads the files on disk and not
    // data compiled into it.
    const QDir share(QStringLiteral(KAL_SHARE_DIR));
    TTrendChartStyle style;
    ASSERT_NO_THROW(style.LoadFromFile(share.filePath(QStringLiteral("Styles/Default.sty"))));
    EXPECT_GT(style.Count(), 20);
    EXPECT_EQ(style.GetValue(QStringLiteral("ChartStyle")), QStringLiteral("0"));

    const QStringList names = shippedcharts::DefinitionNames();
    ASSERT_EQ(names.size(), 6);
    for (const QString& name : names) {
        // Puts the definition's name into failure messages. An ASSERT below leaves the whole test,
        // so definitions after a broken one are not looked at.
        SCOPED_TRACE(name.toStdString());
        const QString file = share.filePath(QStringLiteral("Templates/%1.ctm").arg(name));
        ASSERT_TRUE(QFileInfo::exists(file));
        TChartTemplate definition;
        ASSERT_NO_THROW(definition.LoadFromFile(file));
        // Must hold before the first description is parsed. Each definition has one series, whose
        // path separates its parts with a bar, unlike the backslash in the paths of the other
        // editor tests.
        ASSERT_EQ(definition.SeriesDescriptions.size(), 1);
        const TSeriesDescription series = TSeriesDescription::Parse(definition.SeriesDescriptions[0], 0);
        EXPECT_TRUE(series.Path.startsWith(QStringLiteral("Server|%"))) << series.Path.toStdString();
        EXPECT_EQ(series.BarStyle, 0);
        EXPECT_EQ(series.PenWidth, 1);
        EXPECT_EQ(definition.Params.PeriodMode, pmCurrent);
        EXPECT_FALSE(definition.Description.isEmpty());
    }
}

} // namespace
