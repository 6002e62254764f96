// The health details window over the simulator's real health page: the
// two tabs' rows, the focused row's detail text, and several servers at
// once with their names in the Server column.
#include "PanelEnvironment.h"
#include "counters/NWPortalHealthMonitorPageData.h"
#include "shell/health/HealthInfoForm.h"
#include "shell/parts/ImagesModule.h"
#include "ui/GridView.h"

#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

using paneltest::portalOf;

namespace {

// Lists the statuses of the visible rows in row order, so a position in the result is also a
// position in VisibleRecords(). The offset is taken off each record number before the page is
// asked; 0 fits a form that shows a single page.
QList<int> Statuses(THealthInfoForm& form, TNWPortalHealthMonitorPageData& data, int offset = 0)
{
    QList<int> statuses;
    for (int record : form.VisibleRecords())
        statuses << data.GetStatus(record - offset);
    return statuses;
}

} // namespace

// ShowHealthDetails blocks while the dialog is open, so the checks sit in a zero timer that fires
// once the dialog's event loop is running.
TEST(HealthDetails, TabsFilterTheRowsAndTheFocusedRowShowsItsDetails)
{
    auto portal = portalOf(QStringLiteral("FS1"));
    TNWPortalHealthMonitorPageData data(portal);
    ASSERT_TRUE(data.Import()) << portal->GetLastError().toStdString();

    THealthInfoForm form;
    // Shows that the timer's checks took place; without it a dialog that returned at once would
    // pass the test unchecked.
    bool ran = false;
    QTimer::singleShot(0, &form, [&] {
        ran = true;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Health Details - FS1"));
        EXPECT_EQ(form.ViewTabs()->currentIndex(), THealthInfoForm::ProblemsTab);
        EXPECT_EQ(Statuses(form, data), (QList<int>{1, 2, 3})) << "problems only: blue, red, lost";
        form.ViewTabs()->setCurrentIndex(THealthInfoForm::StatusTab);
        // Read after the tab switch, so the positions looked up in it below belong to the rows of
        // the status tab.
        QList<int> all = Statuses(form, data);
        EXPECT_EQ(all.size(), 5) << "every row but the one without a known status";
        EXPECT_FALSE(all.contains(HealthStatus::Other));
        EXPECT_FALSE(form.HealthGrid()->IsColumnVisible(THealthInfoForm::Server));
        EXPECT_FALSE(form.HealthGrid()->IsColumnVisible(THealthInfoForm::RecNo));

        EXPECT_TRUE(form.Header()->text().isEmpty()) << "no row focused yet";
        // The position of the red status serves twice: here as the row of the source model to
        // focus, and below as the place of its record in VisibleRecords(). Both agree because the
        // model's rows and the visible records share one order.
        const QModelIndex red = form.HealthGrid()->ViewIndexOf(
            form.HealthGrid()->SourceModel()->index(all.indexOf(HealthStatus::Red), THealthInfoForm::Description));
        form.HealthGrid()->setCurrentIndex(red);
        const int record = form.VisibleRecords().at(all.indexOf(HealthStatus::Red));
        // The header shows the description behind a single space.
        EXPECT_EQ(form.Header()->text(), QLatin1Char(' ') + data.GetDescription(record));
        EXPECT_TRUE(form.InfoMemo()->toPlainText().contains(QStringLiteral("Server:")))
            << form.InfoMemo()->toPlainText().toStdString();
        // Ends the dialog's event loop; without it ShowHealthDetails would not return and the test
        // would hang.
        form.reject();
    });
    form.ShowHealthDetails(QStringLiteral("FS1"), &data, true);
    EXPECT_TRUE(ran);
}

// Prepare fills the form without opening it as a dialog, so the checks can follow directly and
// need no timer.
TEST(HealthDetails, SeveralServersShowTheirNamesInTheServerColumn)
{
    auto fs1 = portalOf(QStringLiteral("FS1"));
    auto oes1 = portalOf(QStringLiteral("OES1"));
    // Declared before the form, which is handed their addresses, so they are destroyed after it.
    TNWPortalHealthMonitorPageData first(fs1), second(oes1);
    ASSERT_TRUE(first.Import() && second.Import());

    // The pictures the console hands the window: each row's status shows
    // its picture.
    TImagesModule images(32);
    THealthInfoForm form(nullptr, &images);
    form.Prepare({{QStringLiteral("FS1"), &first}, {QStringLiteral("OES1"), &second}}, true);
    EXPECT_TRUE(form.HealthGrid()->IsColumnVisible(THealthInfoForm::Server));
    const QList<int> records = form.VisibleRecords();
    // The form is prepared for problems only, so its rows are the problems of both pages added up.
    EXPECT_EQ(records.size(), first.ProblemCount() + second.ProblemCount());
    QStringList servers;
    QAbstractItemModel* shown = form.HealthGrid()->SourceModel();
    for (int row = 0; row < shown->rowCount(); ++row)
        servers << shown->index(row, THealthInfoForm::Server).data().toString();
    // removeDuplicates keeps the first of each name in its place, so the comparison also checks
    // that FS1's rows begin before those of OES1.
    servers.removeDuplicates();
    EXPECT_EQ(servers, (QStringList{"FS1", "OES1"}));
    ASSERT_GT(shown->rowCount(), 0);
    EXPECT_FALSE(shown->index(0, THealthInfoForm::Status).data(Qt::DecorationRole).value<QIcon>().isNull());
    // Without pictures handed to it, the window shows the status as text alone.
    THealthInfoForm plain;
    plain.Prepare({{QStringLiteral("FS1"), &first}}, true);
    QAbstractItemModel* plainRows = plain.HealthGrid()->SourceModel();
    ASSERT_GT(plainRows->rowCount(), 0);
    // An invalid variant means the model gives no decoration at all, which is more than an empty
    // icon.
    EXPECT_FALSE(plainRows->index(0, THealthInfoForm::Status).data(Qt::DecorationRole).isValid());

#ifdef KAL_SCREENSHOT_DIR
    // The picture is taken from the status tab, which also lists the rows that are no problem.
    form.ViewTabs()->setCurrentIndex(THealthInfoForm::StatusTab);
    form.resize(720, 420);
    QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));
    EXPECT_TRUE(form.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/health-details.png")));
#endif
}
