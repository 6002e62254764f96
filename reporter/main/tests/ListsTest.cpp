// The template list and the saved-reports tree against a real store on
// disk: what they list, how they delete, and the folder watch.
#include "StoreFixture.h"

#include "reporter/main/ReportTemplateFrame.h"
#include "reporter/main/ReportsFrame.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QStandardItemModel>
#include <QTreeView>

using namespace storetest;

namespace {

// Each test starts from an empty store and leaves one behind, so files written by one test cannot
// turn up in the lists of another.
class Lists : public ::testing::Test {
protected:
    void SetUp() override { ClearStore(); }
    void TearDown() override { ClearStore(); }
};

QStandardItem* Child(QStandardItemModel* model, int row) { return model->item(row); }

} // namespace

// One store is taken through the template list, the tree by template, the filling of a day, the
// selection, the tree by date and a deletion. Later steps use the nodes and the selection left by
// earlier ones, so their order matters.
TEST_F(Lists, TemplatesAndReportsAsTheStoreHoldsThem)
{
    // The folder name is no number although the file holds id 7: the template list shows this
    // template, the tree does not. The unnamed 102 below brings up the "< no name >" text.
    WriteTemplate(QStringLiteral("abc"), 7, QStringLiteral("Loose"));
    WriteTemplate(QStringLiteral("101"), 101, QStringLiteral("Daily"), QStringLiteral("Every day"));
    WriteTemplate(QStringLiteral("102"), 102, QString());
    WriteReport(101, QDate(2024, 2, 5), QStringLiteral("36.pgr"), {QStringLiteral("FS1")});
    // The stray blanks tell two displays apart: the tree node trims each server name, while the
    // panel shows the names as stored. In file names 36 is 5 February (31 + 5), and 100 is 9 April
    // in a leap year (31 + 29 + 31 + 9).
    WriteReport(101, QDate(2024, 2, 5), QStringLiteral("36_1.pgr"), {QStringLiteral(" FS1"), QStringLiteral("OES1 ")});
    WriteReport(101, QDate(2024, 4, 9), QStringLiteral("100.pgr"), {QStringLiteral("APPS")});

    TPgvReportTemplateFrame templates;
    EXPECT_EQ(templates.Names(), QStringList({QStringLiteral("< no name >"), QStringLiteral("Daily"), QStringLiteral("Loose")}));
    ASSERT_TRUE(templates.SelectId(101));
    EXPECT_EQ(templates.SelectedDescription(), QStringLiteral("Every day"));
    EXPECT_TRUE(templates.DeleteAction()->isEnabled());

    // Only numbered folders make template nodes; days are in text order.
    TPgvReportsFrame reports;
    QStandardItemModel* model = reports.Model();
    // Asserted rather than expected, because item() gives null for a missing row and the lines
    // below use the nodes at once.
    ASSERT_EQ(model->rowCount(), 2);
    QStandardItem* daily = Child(model, 0);
    EXPECT_EQ(daily->text(), QStringLiteral("Daily"));
    EXPECT_EQ(TPgvReportsFrame::NodeNumber(daily->index()), 101);
    EXPECT_EQ(Child(model, 1)->rowCount(), 0) << "a template without reports has no days";
    ASSERT_EQ(daily->rowCount(), 2);
    EXPECT_EQ(daily->child(0)->text(), QStringLiteral("9, April 2024")) << "day 100 before day 36";
    QStandardItem* day = daily->child(1);
    EXPECT_EQ(day->text(), QStringLiteral("5, February 2024"));
    // 2024 * 512 + 36 = 1036324. A day of the year is at most 366, below 512, so the year and the
    // day can both be read back from the sum.
    EXPECT_EQ(TPgvReportsFrame::NodeNumber(day->index()), 2024 * 512 + 36);
    ASSERT_EQ(day->rowCount(), 1);
    EXPECT_EQ(day->child(0)->text(), QStringLiteral("-")) << "filled when expanded";

    // Expanding replaces the "-" row instead of adding to it, so two reports give two rows, not
    // three.
    reports.ReportTree()->expand(day->index());
    ASSERT_EQ(day->rowCount(), 2);
    EXPECT_EQ(day->child(0)->text(), QStringLiteral("FS1"));
    EXPECT_EQ(day->child(1)->text(), QStringLiteral("FS1, OES1"));
    EXPECT_EQ(TPgvReportsFrame::NodeNumber(day->child(0)->index()), 36);
    // 548 / 512 gives 1 and leaves 36, which names 36_1.pgr; the plain 36 above names 36.pgr.
    EXPECT_EQ(TPgvReportsFrame::NodeNumber(day->child(1)->index()), 1 * 512 + 36);

    // A day node also carries a number, but it is not a report: no file name, no deletion and an
    // empty panel.
    reports.ReportTree()->setCurrentIndex(day->index());
    EXPECT_TRUE(reports.SelectedReportFileName().isEmpty());
    EXPECT_FALSE(reports.DeleteAction()->isEnabled());
    EXPECT_TRUE(reports.ServersValue()->text().isEmpty());
    reports.ReportTree()->setCurrentIndex(day->child(1)->index());
    // The node's own 548 holds neither year nor template; those numbers sit on the day and
    // template nodes above it.
    EXPECT_EQ(reports.SelectedReportFileName(), QDir(TemplateFolder(101)).filePath(QStringLiteral("2024/36_1.pgr")));
    EXPECT_EQ(reports.ServersValue()->text(), QStringLiteral(" FS1, OES1 "));
    EXPECT_FALSE(reports.BaseDateValue()->text().isEmpty());
    EXPECT_FALSE(reports.CreatedValue()->text().isEmpty());

    // Days first: the day, the templates holding it, their reports.
    reports.SetArrangement(TPgvReportsFrame::ByDate);
    // Two days hold reports. Text order puts day 100 in row 0, so 5 February is row 1.
    ASSERT_EQ(model->rowCount(), 2);
    QStandardItem* byDay = Child(model, 1);
    EXPECT_EQ(byDay->text(), QStringLiteral("5, February 2024"));
    ASSERT_EQ(byDay->rowCount(), 1);
    EXPECT_EQ(byDay->child(0)->text(), QStringLiteral("Daily"));
    // Nothing is expanded in this arrangement, so the reports have to be under their template as
    // soon as the tree is rebuilt.
    EXPECT_EQ(byDay->child(0)->rowCount(), 2);
    reports.ReportTree()->setCurrentIndex(byDay->child(0)->child(0)->index());
    EXPECT_EQ(QFileInfo(reports.SelectedReportFileName()).fileName(), QStringLiteral("36.pgr"));

    // Deleting the selected report: asked, then the file and the node go.
    reports.ask = [](const QString& text, QMessageBox::StandardButtons) {
        EXPECT_EQ(text, QStringLiteral("Do you want to delete selected report?"));
        return QMessageBox::Yes;
    };
    // Read before the deletion, since the name comes from the selected node, which goes with the
    // report.
    const QString file = reports.SelectedReportFileName();
    reports.DeleteSelectedReport();
    EXPECT_FALSE(QFileInfo::exists(file));
    // byDay is used again here, so the deletion has to take out the one row and leave the day node
    // alive, not rebuild the tree.
    EXPECT_EQ(byDay->child(0)->rowCount(), 1);
}

// Deleting a template: what goes, what stays, what the user is told.
TEST_F(Lists, DeletingATemplate)
{
    struct Case {
        const char* name;
        bool lockYear;      // the year folder cannot be changed
        bool linkInside;    // a link in the year folder to a file outside
        bool folderGone;
        bool rowKept;
    };
    // With the year folder locked, 36.pgr cannot be unlinked, so the deletion stops before it
    // reaches template.dtp and the row stays. In the other two cases everything goes, and the link
    // is removed without touching its target.
    const Case cases[] = {
        {"whole folder", false, false, true, false},
        {"locked year folder", true, false, false, true},
        {"link inside", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearStore();
        const QString templateFile = WriteTemplate(QStringLiteral("101"), 101, QStringLiteral("Daily"));
        const QString report = WriteReport(101, QDate(2024, 2, 5), QStringLiteral("36.pgr"), {QStringLiteral("FS1")});
        // Lies beside the Reports folder, so ClearStore does not reach it and the case removes it
        // itself at its end. Opening it for writing creates it empty.
        const QString outside = QDir(Reports()).filePath(QStringLiteral("../kept.txt"));
        QFile(outside).open(QIODevice::WriteOnly);
        if (c.linkInside)
            ASSERT_TRUE(QFile::link(outside, QFileInfo(report).absolutePath() + QStringLiteral("/link.pgr")));
        const QString year = QFileInfo(report).absolutePath();
        if (c.lockYear && Chattr({QStringLiteral("+i"), year}) != 0) {
            // Not root, or no file system support: a folder without write access does the same.
            ASSERT_TRUE(QFile::setPermissions(year, QFile::ReadOwner | QFile::ExeOwner));
        }

        TPgvReportTemplateFrame frame;
        QStringList errors;
        frame.ask = [](const QString& text, QMessageBox::StandardButtons) {
            EXPECT_TRUE(text.startsWith(QStringLiteral("You have chosen to delete report template.")));
            return QMessageBox::Yes;
        };
        frame.showError = [&](const QString& text) { errors << text; };
        ASSERT_TRUE(frame.SelectId(101));
        frame.DeleteSelected();

        // The lock has done its work once DeleteSelected returns; left on, it would keep the
        // folder from being removed later.
        if (c.lockYear)
            Chattr({QStringLiteral("-i"), year});
        EXPECT_EQ(QFileInfo::exists(TemplateFolder(101)), !c.folderGone);
        EXPECT_EQ(frame.Names().contains(QStringLiteral("Daily")), c.rowKept);
        if (c.rowKept) {
            EXPECT_TRUE(QFileInfo::exists(templateFile)) << "the template goes last";
            // Asserted so that errors[0] below exists; exactly one message also shows that the
            // deletion stopped at its first failure.
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error deleting template. "))) << qPrintable(errors[0]);
        } else {
            EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
        }
        EXPECT_TRUE(QFileInfo::exists(outside)) << "a link's target is never deleted";
        // Undoes the fallback lock, without which the next ClearStore could not empty the folder.
        // Where the folder is already gone the call just fails, and its result is not used.
        QFile::setPermissions(year, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(outside);
    }
}

// The lists follow the store without any user action.
TEST_F(Lists, FollowTheFolder)
{
    WriteTemplate(QStringLiteral("101"), 101, QStringLiteral("Daily"));
    TPgvReportTemplateFrame templates;
    TPgvReportsFrame reports;
    // Made after the frames, so the spies do not count the first fill. WaitFor tests its condition
    // before it waits, so a refresh that came early is not missed.
    QSignalSpy templatesRefreshed(&templates, &TPgvReportTemplateFrame::refreshed);
    QSignalSpy reportsRefreshed(&reports, &TPgvReportsFrame::refreshed);
    ASSERT_EQ(templates.Names(), QStringList({QStringLiteral("Daily")}));

    // A template copied into a new folder by hand.
    const QString made = WriteTemplate(QStringLiteral("abc-source"), 102, QStringLiteral("Weekly"));
    ASSERT_TRUE(WaitFor(templatesRefreshed, [&] { return templates.Names().contains(QStringLiteral("Weekly")); }));
    QDir().mkpath(TemplateFolder(102));
    // The store now holds Weekly twice, in abc-source and in the folder of 102. The tree takes
    // only the numbered one, so it grows from one row to two, while the template list shows both.
    ASSERT_TRUE(QFile::copy(made, QDir(TemplateFolder(102)).filePath(QStringLiteral("template.dtp"))));
    ASSERT_TRUE(WaitFor(reportsRefreshed, [&] { return reports.Model()->rowCount() == 2; }));
    EXPECT_EQ(reports.Model()->item(1)->text(), QStringLiteral("Weekly"));

    // A report written into a year folder made after the first look.
    WriteReport(102, QDate(2024, 2, 5), QStringLiteral("36.pgr"), {QStringLiteral("FS1")});
    // The item is fetched from the model at each check, because a refresh may have replaced the
    // nodes. One row is the one day that has a report.
    ASSERT_TRUE(WaitFor(reportsRefreshed, [&] { return reports.Model()->item(1)->rowCount() == 1; }));

    // Removed by hand: the row goes.
    QDir(QDir(Reports()).filePath(QStringLiteral("abc-source"))).removeRecursively();
    // The count falls to 1, not 0, because the copy in the folder of 102 has the same name and
    // stays.
    ASSERT_TRUE(WaitFor(templatesRefreshed, [&] { return templates.Names().count(QStringLiteral("Weekly")) == 1; }));
}
