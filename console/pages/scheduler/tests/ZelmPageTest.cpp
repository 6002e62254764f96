// The scheduled commands page against the simulated scheduler module on
// FS1: installing and loading it, creating events that the module runs on
// its clock, a save after the module wrote the file, the limit of 50
// events, a damaged file, the printed list, and both Tovik Tools sheets on
// the Configuration page.
#include "console/pages/config/ServerInfoForm.h"
#include "console/pages/logs/analyzer/LogAnalyzerManager.h"
#include "console/pages/scheduler/EventDlg.h"
#include "console/pages/scheduler/ScheduleText.h"
#include "console/pages/scheduler/ZelmPage.h"
#include "console/pages/scripts/ScrList.h"
#include "console/pages/scripts/TavorPage.h"
#include "shell/NWConn.h"
#include "netware/NetWareServerFiles.h"
#include "netware/ServerFiles.h"
#include "netware/ServerOperations.h"
#include "netware/client/NWClient.h"
#include "netware/client/SchedulerClock.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/ServerMgmtClient.h"
#include "testsupport/SimEnvironment.h"
#include "ui/report/Report.h"
#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zelm;

namespace {

// Initialising this constant runs the lambda before main, so the environment is registered before
// the tests start. Google Test takes ownership of the environment object. The returned value just
// gives the constant something to hold.
const bool environmentReady = [] {
    ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);
    SetServerFiles(std::make_shared<TNetWareServerFiles>());
    return true;
}();

// Reuses a connection that an earlier test left open and attaches only when there is none. A
// failed attach is recorded with EXPECT, because ASSERT can't be used in a function that returns a
// value; the caller then goes on with whatever ref holds.
nwclient::ConnRef Connection(const QString& server)
{
    nwclient::ConnRef ref = nwclient::FindServerConnection(server);
    if (!ref) {
        EXPECT_EQ(nwclient::AttachToServer(server, QStringLiteral("admin.corp"), ref), 0);
    }
    return ref;
}

// The date for both the simulated clock and the start of the events, so the expected runs follow
// from the times alone.
const QDate Day(2026, 12, 21);

// What the event dialog is given to enter: a daily event at a time.
struct Entry {
    QString description;
    QString command;
    QTime time;
};

// A page with its dialogs replaced, so that no test waits for a user: errors are collected,
// questions are answered with yes, and the event dialog is filled from next. The hooks capture
// this, so a Page must stay where it was constructed.
struct Page {
    explicit Page(const QString& server) : ref(Connection(server))
    {
        page.ShowError = [this](const QString& e) { errors << e; };
        page.Confirm = [](const QString&) { return true; };
        // Uses the real dialog without showing it, so its rules and its SaveEvent are tested too.
        // Fill next before AddEvent or EditEvent is called, since the hook reads it at that
        // moment.
        page.EditEventDialog = [this](TSchEventObj& e, const QString& caption) {
            TEventDlg dlg;
            dlg.LoadEvent(e, caption);
            dlg.Description()->setText(next.description);
            dlg.Command()->setEditText(next.command);
            dlg.StartDate()->setDate(Day);
            dlg.StartTime()->setTime(next.time);
            // Returning false here stands for a cancelled dialog, and the event isn't written to.
            if (!dlg.IsValid())
                return false;
            dlg.SaveEvent(e);
            return true;
        };
        page.resize(1000, 500);
        page.show();
    }
    // The row must exist, since the item is used without a check. The tests read the schedule in
    // column 2, the next run in column 3 and the last run in column 4.
    QString Cell(int row, int column) const { return page.List()->topLevelItem(row)->text(column); }
    // Finds the first row with this description, or -1. Look a row up again after the list may
    // have been refilled instead of keeping its number.
    int RowNamed(const QString& name) const
    {
        for (int i = 0; i < page.List()->topLevelItemCount(); ++i)
            if (Cell(i, 0) == name)
                return i;
        return -1;
    }

    ConnRef ref;
    TZelmPage page{std::make_shared<TLogAnalyzerManager>()};
    Entry next;
    QStringList errors;
};

// Reads a whole server file. A read error fails the test but doesn't end it, so the checks on the
// content still run.
QByteArray Read(const QString& path)
{
    QByteArray data;
    EXPECT_EQ(nwclient::ReadServerFile(path, data), 0) << path.toStdString();
    return data;
}

} // namespace

// The steps build on each other and on the simulated clock, which starts at 8:00 and is moved past
// 9:00 and then past 12:00. The file belongs to the page and the module alike, so a save by the
// page must not undo what the module wrote.
TEST(ZelmPage, EventsRunByTheModuleKeepTheirRuns)
{
    Page p(QStringLiteral("FS1"));
    // The clock is set before the events exist, so that both the 9:00 and the 12:00 run still lie
    // ahead on the same day.
    ASSERT_EQ(nwclient::SimSetSchedulerClock(QStringLiteral("FS1"), QDateTime(Day, QTime(8, 0))), 0);
    p.page.SetConnRef(int(p.ref));
    ASSERT_EQ(p.page.CurrentSheet(), TZelmPage::Sheet::Install);
    p.page.LoadAfterInstall()->setCheckState(Qt::Checked);
    p.page.AddToAutoexec()->setCheckState(Qt::Checked);
    p.page.Install();
    ASSERT_TRUE(p.errors.isEmpty()) << p.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(p.page.CurrentSheet(), TZelmPage::Sheet::Tasks);
    EXPECT_FALSE(p.page.NotLoaded());
    EXPECT_TRUE(p.page.WarnPanel()->isHidden());
    // Exactly one load line must be in the file. Upper case makes the search independent of how
    // the line is written.
    EXPECT_EQ(Read(QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\AUTOEXEC.NCF")).toUpper().count("LOAD ZELM.NLM"), 1);

    p.next = {QStringLiteral("Morning"), QStringLiteral("CONFIG"), QTime(9, 0)};
    p.page.AddEvent();
    p.next = {QStringLiteral("Noon"), QStringLiteral("MODULES"), QTime(12, 0)};
    p.page.AddEvent();
    // The demo's four events and the two new ones.
    ASSERT_EQ(p.page.List()->topLevelItemCount(), 6);
    // A new event becomes the current row.
    EXPECT_EQ(p.page.List()->currentItem()->text(0), QStringLiteral("Noon"));
    const int first = p.RowNamed(QStringLiteral("Morning"));
    const int second = p.RowNamed(QStringLiteral("Noon"));
    ASSERT_GE(first, 0);
    // The module computed the next runs; nothing ran yet.
    EXPECT_EQ(p.Cell(first, 3), DateTimeText(QDateTime(Day, QTime(9, 0))));
    EXPECT_EQ(p.Cell(first, 4), QStringLiteral("Never"));
    EXPECT_EQ(p.Cell(second, 2), QStringLiteral("At 12:00 every day starting ") + ShortDateText(Day));

    // The clock passes 9:00: the module runs the first event.
    ASSERT_EQ(nwclient::SimAdvanceSchedulerClock(QStringLiteral("FS1"), 3600 + 60), 0);
    p.page.SetConnRef(int(p.ref)); // the periodic refresh
    EXPECT_EQ(p.Cell(first, 4), DateTimeText(QDateTime(Day, QTime(9, 0))));
    // The event is daily, so after its run the next one is the same time on the following day.
    EXPECT_EQ(p.Cell(first, 3), DateTimeText(QDateTime(Day.addDays(1), QTime(9, 0))));
    EXPECT_EQ(p.Cell(second, 4), QStringLiteral("Never"));
    EXPECT_TRUE(Read(QStringLiteral("\\\\FS1\\SYS\\ETC\\ZELM.LOG")).contains("Morning: CONFIG"));

    // The module runs the second one while the page still shows the old
    // file; the user reschedules the first: the second keeps its run.
    ASSERT_EQ(nwclient::SimAdvanceSchedulerClock(QStringLiteral("FS1"), 3 * 3600), 0);
    // EditEvent works on the current row, which was left on another event.
    p.page.List()->setCurrentItem(p.page.List()->topLevelItem(p.RowNamed(QStringLiteral("Morning"))));
    p.next = {QStringLiteral("Morning"), QStringLiteral("CONFIG"), QTime(10, 30)};
    p.page.EditEvent();
    const int noon = p.RowNamed(QStringLiteral("Noon"));
    ASSERT_GE(noon, 0);
    // Saving the old rows as they were would have put "Never" back here.
    EXPECT_EQ(p.Cell(noon, 4), DateTimeText(QDateTime(Day, QTime(12, 0))));
    const int morning = p.RowNamed(QStringLiteral("Morning"));
    EXPECT_EQ(p.Cell(morning, 2), QStringLiteral("At 10:30 every day starting ") + ShortDateText(Day));
    // Reads the file anew, to check what was saved and not just what the page shows.
    TEventsList file;
    file.Load(p.ref);
    ASSERT_EQ(file.data.events.size(), 6);
    // Rescheduling keeps the order: four events of the demo, then Morning at 4 and Noon at 5.
    EXPECT_EQ(file.data.events[5].Description(), QStringLiteral("Noon"));
    EXPECT_EQ(file.data.events[5].Stamp(at::LastRun), QDateTime(Day, QTime(12, 0)));

    // Removing asks first and leaves the other event.
    p.page.RemoveEvent();
    ASSERT_EQ(p.page.List()->topLevelItemCount(), 5);
    EXPECT_EQ(p.RowNamed(QStringLiteral("Morning")), -1);
    EXPECT_TRUE(p.errors.isEmpty()) << p.errors.join(QLatin1Char('\n')).toStdString();

    // The execution log sheet shows ZELM.LOG.
    p.page.ShowSheet(TZelmPage::Sheet::Log);
    // Saving a picture doesn't create its directory, so it must exist first.
    QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));
    p.page.ShowSheet(TZelmPage::Sheet::Tasks);
    EXPECT_TRUE(p.page.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/tovik-tools-scheduled-commands.png")));

    // The printed list: Letter paper, the event in it.
    TReport report;
    p.page.BuildListReport(report);
    EXPECT_EQ(report.page.paper.id(), QPageSize::Letter);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("events.pdf"));
    QString error;
    ASSERT_TRUE(WriteReportPdf(LayOutReport(report), pdf, &error)) << error.toStdString();
    QProcess text;
    // Needs pdftotext on the search path. The "-" sends the text to standard output, where the
    // test reads it; if the program can't be started, the wait below fails.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    EXPECT_TRUE(text.readAllStandardOutput().contains("Noon"));
}

// Uses another server than the other tests, as it overwrites and deletes the event file there.
TEST(ZelmPage, FiftyEventsAtMostAndDamagedFiles)
{
    Page p(QStringLiteral("APPS"));
    const QString path = QStringLiteral("\\\\APPS\\SYS\\SYSTEM\\ZELM.DAT");
    TEventsData data;
    for (int i = 0; i < TZelmPage::MaxEvents; ++i) {
        TSchEventObj e(QDateTime(Day, QTime(1, 0)));
        e.SetDescription(QStringLiteral("E%1").arg(i));
        data.events << e;
    }
    // The file is written before the page connects, because the page reads it in SetConnRef.
    ASSERT_EQ(nwclient::WriteServerFile(path, data.ToBytes(1)), 0);
    p.page.SetConnRef(int(p.ref));
    EXPECT_EQ(p.page.List()->topLevelItemCount(), 50);
    EXPECT_FALSE(p.page.Action(QStringLiteral("AddEvent"))->isEnabled());
    // The module is not loaded here: the warning shows.
    EXPECT_TRUE(p.page.NotLoaded());
    EXPECT_FALSE(p.page.WarnPanel()->isHidden());

    // 49 events are one below the limit, so adding must be possible again.
    data.events.removeLast();
    // Writes a date that doesn't exist straight into the stamp: the year as 32 bits, then the
    // month and the day as bytes. 2007 is no leap year, so it has no February 29.
    data.events[3].SetU32(at::Start, 2007);
    data.events[3].SetU8(at::Start + 4, 2);
    data.events[3].SetU8(at::Start + 5, 29);
    // A second bad stamp, with month 13, in a later event. It must not cause a second message.
    data.events[4].SetU8(at::LastRun + 4, 13);
    ASSERT_EQ(nwclient::WriteServerFile(path, data.ToBytes(2)), 0);
    // A new page starts with an empty error list.
    Page again(QStringLiteral("APPS"));
    again.page.SetConnRef(int(again.ref));
    EXPECT_TRUE(again.page.Action(QStringLiteral("AddEvent"))->isEnabled());
    // One message for the load, of the first stamp that is no date.
    EXPECT_EQ(again.errors, QStringList({QStringLiteral("Invalid date: 2007-2-29")}));
    // The event stays in the list, but its start time of 1:00 is lost with the bad stamp and shows
    // as 0:00.
    EXPECT_TRUE(again.page.List()->topLevelItem(3)->text(2).startsWith(QStringLiteral("At  0:00")));

    // A file that is not an event file: the list stays as it was.
    TEventsList list;
    list.Load(again.ref);
    ASSERT_EQ(list.data.events.size(), 49);
    ASSERT_EQ(nwclient::WriteServerFile(path, QByteArray("XXXX").leftJustified(66, '\0')), 0);
    try {
        list.Load(again.ref);
        ADD_FAILURE() << "a damaged file was read";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Invalid data file format");
    }
    // The failed load must not have touched the events read before.
    EXPECT_EQ(list.data.events.size(), 49);

    // No file: an empty list.
    ASSERT_EQ(nwclient::DeleteServerFile(path), 0);
    list.Load(again.ref);
    EXPECT_TRUE(list.data.events.isEmpty());
}

// End to end on the Configuration page of the demo's FS1: both Tovik Tools
// sheets as the console shows them.
TEST(ZelmPage, TovikToolsOnTheConfigurationPage)
{
    // Declared before the form that is given it, so it is destroyed after the form. The pages are
    // registered before the form builds its tree.
    TConfigSubPages subPages;
    RegisterTovikToolsPages(subPages, std::make_shared<TLogAnalyzerManager>());
    const ConnRef ref = Connection(QStringLiteral("FS1"));
    auto connection = std::make_shared<TNWConn>(int(ref));
    TServerInfoForm page(nullptr, nullptr, connection, subPages);
    page.resize(1200, 650);
    page.RefreshSubPageTree();
    page.show();
    page.Refresh(false);
    QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));

    ASSERT_TRUE(page.SelectNodeByPath(QStringLiteral("Tovik Tools\\Keyboard Scripts")));
    auto* scripts = dynamic_cast<TTavorPage*>(page.CurrentSubPage());
    ASSERT_NE(scripts, nullptr);
    // The scripts module may be installed already or not, so the test installs it just when the
    // page asks for that.
    if (scripts->CurrentSheet() == TTavorPage::Sheet::Install) {
        scripts->LoadAfterInstall()->setChecked(true);
        scripts->Install();
    }
    ASSERT_EQ(scripts->CurrentSheet(), TTavorPage::Sheet::Ctrl);
    QStringList names;
    for (int i = 0; i < scripts->Scripts()->count(); ++i)
        names << scripts->Scripts()->item(i)->text();
    EXPECT_TRUE(names.contains(QStringLiteral("LOCKED.ACE")));
    EXPECT_TRUE(names.contains(QStringLiteral("MONITOR.ACE")));
    ASSERT_TRUE(scripts->SelectScript(QStringLiteral("MONITOR.ACE")));
    EXPECT_EQ(scripts->Steps()->StepCount(), 7);
    EXPECT_TRUE(page.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/configuration-keyboard-scripts.png")));
    ASSERT_TRUE(scripts->SelectScript(QStringLiteral("LOCKED.ACE")));
    // A locked script offers the unlock button.
    EXPECT_FALSE(scripts->UnlockButton()->isHidden());
    EXPECT_TRUE(page.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/configuration-keyboard-scripts-encoded.png")));

    ASSERT_TRUE(page.SelectNodeByPath(QStringLiteral("Tovik Tools\\Scheduled Commands")));
    auto* events = dynamic_cast<TZelmPage*>(page.CurrentSubPage());
    ASSERT_NE(events, nullptr);
    // The demo has four events, and an earlier test in the same run may have left one more, so the
    // count is a lower limit.
    EXPECT_GE(events->List()->topLevelItemCount(), 4);
    EXPECT_TRUE(page.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/configuration-scheduled-commands.png")));
}
