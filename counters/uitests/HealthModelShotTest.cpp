// The health rows of two simulated servers in the suite's grid; the
// picture lands in <build>/screenshots/health-model.png.
#include "PortalFixture.h"

#include "counters/NWPortalHealthMonitorPageData.h"
#include "counters/NwHealtDataSource.h"
#include "ui/GridView.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>

#include <cstdio>

using namespace portaltest;

namespace {

TEST(HealthModelShot, TwoServersInAGrid)
{
    // The model is given pointers to both page data objects, so they are declared before it and
    // outlive it; the grid comes last and goes before its model.
    TNWPortalHealthMonitorPageData fs1(importerFor("FS1", true)), oes1(importerFor("OES1", true));
    ASSERT_TRUE(fs1.Import()) << fs1.GetPageSource()->GetLastError().toStdString();
    ASSERT_TRUE(oes1.Import()) << oes1.GetPageSource()->GetLastError().toStdString();
    TNwHealtDataSource model({{"FS1", &fs1}, {"OES1", &oes1}});
    ASSERT_EQ(model.rowCount(), 12);
    // Row 9 lies in the second server's part of the 12 rows, so these checks also show that rows
    // follow the order of the sources.
    EXPECT_EQ(model.data(model.index(9, 2)).toString(), "Available Memory");
    EXPECT_EQ(model.data(model.index(9, 6)).toString(), "OES1");
    EXPECT_EQ(model.data(model.index(9, 1)).toInt(), HealthStatus::Red);

    TGridView grid;
    grid.SetSourceModel(&model);
    grid.resize(820, 360);
    grid.show();
    for (int c = 0; c < TNwHealtDataSource::ColumnCount; ++c)
        grid.resizeColumnToContents(c);
    // Lets pending show, resize and layout events run before the picture is taken.
    QApplication::processEvents();
    const QImage picture = grid.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // Relative to the test program's own folder, so the working directory does not matter.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/health-model.png");
    ASSERT_TRUE(picture.save(path)) << qPrintable(path);
    std::printf("screenshot: %s\n", qPrintable(QDir::cleanPath(path)));
}

} // namespace
