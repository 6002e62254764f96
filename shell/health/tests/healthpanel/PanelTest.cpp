// The "Health Monitor" panel against the real simulator (versions, volumes,
// the agent's extension, the health page of its portal) with the shell of
// the console and a monitor object whose answers the test sets.
#include "PanelEnvironment.h"
#include "RecordingMonitor.h"
#include "counters/NWPortalHealthMonitorPageData.h"
#include "shell/KLConnection.h"
#include "shell/KLViewPlugin.h"
#include "shell/health/MonitorForm.h"
#include "shell/health/PanelLists.h"
#include "shell/health/StatusPanelBar.h"
#include "shell/parts/ImagesModule.h"
#include "netware/NCPExtensionCache.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using paneltest::connectionTo;
using paneltest::portalOf;

namespace {

// Stands in for the console's window: it hands out the monitor the test has set, null meaning that
// no server is selected, and counts the refreshes asked for.
class TestMainWindow : public IKLShellExt {
public:
    void CheckServer(bool) override {}
    void RefreshServer() override { ++refreshes; }
    // Without a monitor the server counts as not Linux.
    bool IsLinuxServer() const override { return monitor && monitor->isLinux; }
    bool GetLogonTexts(QString& user, QString& password) const override
    {
        user.clear();
        password.clear();
        return false;
    }
    std::shared_ptr<IKlMonitor> GetMonitor() const override { return monitor; }

    std::shared_ptr<TRecordingMonitor> monitor;
    int refreshes = 0;
};

// Keeps the rows of the health page whose status picture is one of keep.
QString KeepRows(const QString& page, const QStringList& keep)
{
    // Works line by line, so it relies on each row of the page holding its status picture and its
    // info.gif link on one line.
    QStringList lines = page.split(QLatin1Char('\n'));
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const QString& line) {
                                   // A line lacking either mark is not a status row but part of
                                   // the page around them, and stays.
                                   if (!line.contains(QLatin1String("/images/")) ||
                                       line.contains(QLatin1String("info.gif")) == false)
                                       return false;
                                   // One match is enough to keep the row: "red" fits a line with
                                   // /images/red.gif. A row that matches none of the words is
                                   // erased.
                                   for (const QString& word : keep)
                                       if (line.contains(QStringLiteral("/images/%1.gif").arg(word)))
                                           return false;
                                   return true;
                               }),
                lines.end());
    return lines.join(QLatin1Char('\n'));
}

// Gives each test a plugin tied to the test window, a form on it and a log of the shell events. No
// server is selected until the test calls Select, and the panel shows it after the next Update.
class Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = TKlViewPlugin::Create();
        plugin->SetMainWindow(&main);
        events.clear();
        // Installed before the form is made, so events sent during its construction are logged
        // too.
        plugin->SetOnShellEvent([this](std::uint8_t code, QVariant& data) { events.append({code, data}); });
        form = std::make_unique<TMonitorForm>(plugin, nullptr, &images);
    }
    void TearDown() override
    {
        // The order matters: the form works on the plugin and goes first, then the plugin lets go
        // of the window, and last the fixture's reference to it is dropped.
        form.reset();
        plugin->SetMainWindow(nullptr);
        plugin.reset();
    }

    // Makes the server current, with a monitor that reads its portal.
    std::shared_ptr<TRecordingMonitor> Select(const QString& server, bool isLinux = false)
    {
        // A new monitor for each call, so counters, answers and recorded calls of an earlier
        // selection do not carry over.
        auto monitor = std::make_shared<TRecordingMonitor>();
        monitor->name = server;
        monitor->isLinux = isLinux;
        monitor->connRef = qint32(connectionTo(server));
        // Port 0 means that the simulator runs no portal for this server; the monitor's portal
        // then stays empty.
        if (paneltest::env().sim.portalPort(server, false) != 0)
            monitor->portal = portalOf(server);
        main.monitor = monitor;
        // The panel learns of its server in two ways, from the window's monitor and from the
        // plugin's own connection, so both are moved together.
        plugin->GetOwnConnection()->SetConnRef(monitor->connRef);
        return monitor;
    }

    TestMainWindow main;
    // The test's own pictures, as the console hands its own to the panel.
    TImagesModule images{32};
    // Plugin and form come after main and images, whose addresses they are given, so members
    // destroyed in reverse order end the users first.
    std::shared_ptr<TKlViewPlugin> plugin;
    std::unique_ptr<TMonitorForm> form;
    // Codes and data in order of arrival, so last() is the newest event.
    QList<std::pair<int, QVariant>> events;
};

} // namespace

// Feeds the form edited copies of FS1's health page and compares caption, rows, height and
// picture, then checks the bullet pixel by pixel.
TEST_F(Panel, HealthListShowsOnlyProblemsWithTheirBulletsCaptionsAndHeights)
{
    struct Case {
        QStringList keep; // status pictures of the rows kept on the page
        QString caption;
        QList<int> statuses;
    };
    // In the statuses blue is 1, red is 2 and lost is 3. Green and unknown rows stay on the page
    // in each case and must not be counted; the second case also checks the singular caption.
    const QList<Case> cases = {
        {{"green", "blue", "red", "lost", "unknown"}, "3 Health Problems", {1, 2, 3}},
        {{"green", "red", "unknown"}, "1 Health Problem", {2}},
        {{"green", "unknown"}, "No Health Problems", {}},
    };
    auto monitor = Select(QStringLiteral("FS1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        // The words are copied into the lambda, which stays in the monitor after this pass of the
        // loop, until the next one replaces it.
        monitor->editPage = [keep = c.keep](const QString& page) { return KeepRows(page, keep); };
        form->Update();
        form.reset(new TMonitorForm(plugin, nullptr, &images)); // a fresh panel reads the page at once
        form->Update();
        TStatusPanelBar* bar = form->NavBar();
        ASSERT_TRUE(bar->GroupVisible(TMonitorForm::Health));
        EXPECT_EQ(bar->GroupCaption(TMonitorForm::Health), c.caption);
        const QStringList lines = form->HealthProblemList()->Lines();
        QList<int> statuses;
        // The status number is the first field of a line, before the first comma.
        for (const QString& line : lines)
            statuses << line.section(QLatin1Char(','), 0, 0).toInt();
        EXPECT_EQ(statuses, c.statuses);
        // Three problems give three rows plus 19, and none gives 19 alone: the group stays on show
        // with its caption while the list in it is hidden.
        EXPECT_EQ(bar->GroupHeight(TMonitorForm::Health), int(c.statuses.size()) * PanelItemHeight + 19);
        EXPECT_EQ(bar->GroupHasImage(TMonitorForm::Health), !c.statuses.isEmpty());
        // isHidden() looks at the widget's own flag. The test does not show the form, so
        // isVisible() would be false for its children whatever the panel decided.
        EXPECT_EQ(form->HealthProblemList()->isHidden(), c.statuses.isEmpty());
    }

    // The lost row is drawn with the third bullet.
    monitor->editPage = nullptr;
    // With the editor cleared the page comes unedited again, with its three problems.
    form.reset(new TMonitorForm(plugin, nullptr, &images));
    form->Update();
    const QStringList lines = form->HealthProblemList()->Lines();
    ASSERT_EQ(lines.size(), 3);
    // The bullet lies one below the status: status 3 gives index 2, and status 0 gives -1, for
    // which there is no bullet.
    EXPECT_EQ(TPanelLineDelegate::BulletIndex(lines[2]), 2);
    EXPECT_EQ(TPanelLineDelegate::BulletIndex(QStringLiteral("0,fine,1")), -1);
    // The third line drawn by the list's own painter.
    TPanelList* list = form->HealthProblemList();
    QImage drawn(180, PanelItemHeight, QImage::Format_RGB32);
    // Red makes unpainted pixels stand out: where the delegate leaves the background alone, the
    // comparison with white fails.
    drawn.fill(Qt::red);
    {
        QPainter painter(&drawn);
        // initFrom copies the palette and state of the list; the rectangle is set by hand because
        // the line is drawn into an image and not at its place in the list.
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = drawn.rect();
        option.font = list->font();
        list->itemDelegate()->paint(&painter, option, list->model()->index(2, 0));
    }
    // A bullet as the list draws it: over the white of the list.
    auto onWhite = [this](int index) {
        const QPixmap bullet = images.HealthBullets.pixmap(index);
        // The format has no alpha, so the bullet's transparent parts are blended into the white
        // and the two images can be compared directly.
        QImage image(bullet.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.drawPixmap(0, 0, bullet);
        return image;
    };
    const QImage third = onWhite(2);
    // Cuts out the place where the bullet belongs: 2 pixels from the left and centred in height.
    // In a row of 20 a bullet 12 high would start at 4.
    const QImage cell = drawn.copy(2, (PanelItemHeight - third.height()) / 2, third.width(), third.height());
    EXPECT_EQ(cell, third) << "the third line's bullet";
    // Rules out that the bullets look alike, in which case the match above would prove nothing.
    EXPECT_NE(cell, onWhite(0));
    EXPECT_NE(cell, onWhite(1));

    // A page that cannot be read hides the group.
    monitor->portal.reset();
    form.reset(new TMonitorForm(plugin, nullptr, &images));
    form->Update();
    EXPECT_FALSE(form->NavBar()->GroupVisible(TMonitorForm::Health));
}

// FS1 has ten volumes in the scenario, and the two administrative ones are left out, so eight
// lines remain.
TEST_F(Panel, VolumesLeaveTheAdminVolumesOutAndShowSixLinesOfHeight)
{
    Select(QStringLiteral("FS1"));
    form->Update();
    const QStringList lines = form->VolList()->Lines();
    QStringList names;
    // A line reads "DATA, 40%", so the part before the comma is the volume's name.
    for (const QString& line : lines)
        names << line.section(QLatin1Char(','), 0, 0);
    EXPECT_EQ(names, (QStringList{"SYS", "DATA", "USERS", "MAIL", "ARCHIVE", "TEMP", "PRINT", "NOSIZE"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("NOSIZE, 0%"))) << "a volume without a size shows 0 %";
    EXPECT_TRUE(lines.contains(QStringLiteral("TEMP, 0%")) || lines.contains(QStringLiteral("TEMP, 1%")));
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(QLatin1Char('%'))) << line.toStdString();
    // Eight lines are listed, but the height stops at six rows plus 8.
    EXPECT_EQ(form->NavBar()->GroupHeight(TMonitorForm::VolInfo), 6 * PanelItemHeight + 8);

    // The volume window gets the volume's name with its colon.
    QString shown;
    form->OnShowVolume = [&](int, const QString& volume) { shown = volume; };
    // Row 1 is DATA, the second name in the list above.
    form->VolList()->setCurrentRow(1);
    form->VolumeDoubleClicked();
    EXPECT_EQ(shown, QStringLiteral("DATA:"));
}

// Moves one form from FS1 to APPS, then to no server and back to APPS, checking at each step that
// nothing of the state before is left.
TEST_F(Panel, AServerSwitchReadsTheNewServerAtOnceAndNoServerBlanksThePanel)
{
    auto fs1 = Select(QStringLiteral("FS1"));
    // Counters are keyed by object and counter name with a bar between them. One without an entry
    // counts as unavailable, which is how APPS is tested below.
    fs1->counters = {{"Server|% Utilization", 42}, {"Server|% Memory used", 63}, {"Server|Open Files", 120},
                     {"Connections|Licensed", 5}, {"Connections|Inactive", 1}, {"Connections|Total", 7}};
    form->Update();
    EXPECT_EQ(form->ServerNameLabel()->text(), QStringLiteral("FS1"));
    EXPECT_EQ(form->VersionLabel()->text(), QStringLiteral("OS ver 6.50 rev 8"));
    EXPECT_EQ(form->AddressLabel()->text(), QStringLiteral("127.0.0.5"));
    EXPECT_EQ(form->ProcessorBar()->value(), 42);
    EXPECT_EQ(form->MemoryBar()->value(), 63);
    EXPECT_EQ(form->OpenFilesLabel()->text(), QStringLiteral("120"));
    EXPECT_EQ(form->TotalLabel()->text(), QStringLiteral("7"));
    EXPECT_EQ(form->LicensedLabel()->text(), QStringLiteral("5"));
    EXPECT_FALSE(form->ConnGroup()->isHidden());
    EXPECT_EQ(form->HealthProblemList()->count(), 3);
    ASSERT_EQ(form->VolList()->count(), 8);
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last().first, shellevent::StatusCounters);
    // The event carries the total of connections, the processor load and the memory load: 7, 42
    // and 63 from the counters above.
    EXPECT_EQ(events.last().second.toList(), (QVariantList{7, 42, 63}));

    // APPS: another version, its own two volumes, no portal found; long
    // intervals would keep FS1's lists if the switch did not read at once.
    auto apps = Select(QStringLiteral("APPS"));
    // Dropped by hand, so the health group has no page to read whatever Select found.
    apps->portal.reset();
    apps->address = QStringLiteral("127.0.0.10");
    apps->statusCheckTime = 3600;
    form->Update();
    EXPECT_EQ(form->ServerNameLabel()->text(), QStringLiteral("APPS"));
    EXPECT_EQ(form->VersionLabel()->text(), QStringLiteral("OS ver 4.11 rev 0"));
    // FS1's list of eight would still stand here if the switch had waited for the interval.
    EXPECT_EQ(form->VolList()->Lines().size(), 2);
    // value() gives an empty string for a missing line, so a short list fails the check and does
    // not stop the program.
    EXPECT_TRUE(form->VolList()->Lines().value(1).startsWith(QStringLiteral("APPS, ")));
    EXPECT_FALSE(form->NavBar()->GroupVisible(TMonitorForm::Health)) << "APPS has no portal";
    // Its counters are all unavailable: their labels stay empty.
    EXPECT_TRUE(form->OpenFilesLabel()->text().isEmpty());
    EXPECT_TRUE(form->OpenFilesLabel()->isHidden());
    EXPECT_TRUE(form->TotalLabel()->text().isEmpty());
    EXPECT_TRUE(form->ConnGroup()->isHidden()) << "no total, no Connections box";
    EXPECT_EQ(form->ProcessorBar()->value(), 0);

    // An empty monitor is how the window says that no server is selected.
    main.monitor.reset();
    form->Update();
    for (QLabel* label : {form->ServerNameLabel(), form->VersionLabel(), form->AddressLabel(), form->DateLabel(),
                          form->TotalLabel(), form->OpenFilesLabel()})
        EXPECT_TRUE(label->text().isEmpty()) << label->objectName().toStdString();
    EXPECT_EQ(form->ProcessorBar()->value(), 0);
    EXPECT_EQ(form->MemoryBar()->value(), 0);
    EXPECT_TRUE(form->LinuxGraphics()->isHidden());
    EXPECT_EQ(form->VolList()->count(), 0);

    // The same server coming back is read again in full.
    main.monitor = apps;
    // This is the same monitor object with its interval of 3600 seconds. The label was blanked
    // above, so its text proves that the panel did not take the server for one it had just read.
    form->Update();
    EXPECT_EQ(form->ServerNameLabel()->text(), QStringLiteral("APPS"));
}

// Runs through the four combinations of platform and memory value; the bar may disappear in one of
// them alone.
TEST_F(Panel, TheMemoryBarHidesOnlyForALinuxServerWithoutItsValue)
{
    struct Case {
        QString server;
        bool isLinux;
        bool withMemory;
        bool barShown;
    };
    const Case cases[] = {{"OES1", true, false, false},
                          {"OES1", true, true, true},
                          {"FS1", false, false, true},
                          {"FS1", false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server.toStdString() + (c.withMemory ? " with memory" : " without memory"));
        auto monitor = Select(c.server, c.isLinux);
        // The two platforms keep their memory load under different counters, so the value has to
        // be set under the one this server's panel reads.
        if (c.withMemory)
            monitor->counters.insert(c.isLinux ? "OES.Memory|% Used by Processes" : "Server|% Memory used", 55);
        form.reset(new TMonitorForm(plugin, nullptr, &images));
        form->Update();
        EXPECT_EQ(!form->MemoryBar()->isHidden(), c.barShown);
        EXPECT_EQ(!form->MemoryTitle()->isHidden(), c.barShown);
        // The Linux picture and the date label follow the platform and not the memory value.
        EXPECT_EQ(!form->LinuxGraphics()->isHidden(), c.isLinux);
        EXPECT_EQ(form->DateLabel()->isEnabled(), !c.isLinux);
    }
}

TEST_F(Panel, TheAgentGroupShowsWhereTheAgentsExtensionIsMissing)
{
    // Both servers are first asked for the agent's extension directly, so a demo that does not fit
    // the cases below is reported as such and not as a fault of the panel.
    nwclient::ConnHandle handle = 0;
    ASSERT_EQ(nwclient::OpenConnByReference(connectionTo(QStringLiteral("FS1")), 1, 0, handle), 0);
    const bool fs1HasAgent = IsValidExtensionID(QueryNCPExtensionID(handle, QStringLiteral("TOVIK:CSE7")));
    nwclient::CloseConn(handle);
    ASSERT_EQ(nwclient::OpenConnByReference(connectionTo(QStringLiteral("NW5")), 1, 0, handle), 0)
        << "NW5 is a bindery server: the supervisor";
    const bool nw5HasAgent = IsValidExtensionID(QueryNCPExtensionID(handle, QStringLiteral("TOVIK:CSE7")));
    nwclient::CloseConn(handle);
    ASSERT_TRUE(fs1HasAgent) << "the demo's FS1 runs the agent";
    ASSERT_FALSE(nw5HasAgent) << "the demo's NW5 does not";

    struct Case {
        QString server;
        bool isLinux, noAgent, shown;
    };
    // The second and third case use the same server and differ only in the monitor's noAgent flag,
    // which is enough to keep the group hidden.
    const Case cases[] = {{"FS1", false, false, false},
                          {"NW5", false, false, true},
                          {"NW5", false, true, false},
                          {"OES1", true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server.toStdString() + (c.noAgent ? " never load" : ""));
        auto monitor = Select(c.server, c.isLinux);
        monitor->noAgent = c.noAgent;
        // Ticked before the update, so finding it unchecked afterwards shows that the panel
        // cleared it as the group appeared.
        form->NoAgentBox()->setChecked(true);
        form->Update();
        EXPECT_EQ(form->NavBar()->GroupVisible(TMonitorForm::KlAgent), c.shown);
        if (c.shown)
            EXPECT_FALSE(form->NoAgentBox()->isChecked()) << "a group that appears starts unchecked";
        // The next case starts with a new form, so its group has to appear afresh.
        form.reset(new TMonitorForm(plugin, nullptr, &images));
    }

    // The group's two controls: the agent is installed through the shell,
    // "Never load" goes to the monitor.
    auto monitor = Select(QStringLiteral("NW5"));
    QList<std::pair<int, bool>> installs;
    // Takes the place of the real installer and notes the call, so a click installs nothing.
    plugin->SetAgentInstaller([&](int connRef, bool addToAutoexec) { installs.append({connRef, addToAutoexec}); });
    form->Update();
    form->LoadAgentButton()->click();
    ASSERT_EQ(installs.size(), 1);
    EXPECT_EQ(installs[0], std::make_pair(monitor->connRef, true));
    // Checked before the second click, so the one refresh belongs to the installation.
    EXPECT_EQ(main.refreshes, 1);
    // click() flips the box, which was cleared when the group appeared, so the monitor is told 1.
    // The comparison below takes the whole list, so the installation must not have written to the
    // monitor.
    form->NoAgentBox()->click();
    EXPECT_EQ(monitor->calls, QStringList{"SetNoAgent 1"});
}

// Calls the click handlers directly and collects what each one asks for. The same clicks are made
// on a Linux and on a NetWare server, because their targets differ.
TEST_F(Panel, ClicksLeadToTheTrendViewerTheDialogsAndTheDateDialog)
{
    QStringList trends, dialogs;
    form->OnLaunchTrend = [&](const QString& server, const QString& counter) { trends << server + " " + counter; };
    form->OnShowProperties = [&](const IKlMonitorPtr& m, bool ssh) { dialogs << m->GetName() + (ssh ? " ssh" : ""); };
    form->OnShowHealth = [&](const QString& server, TNWPortalHealthMonitorPageData* data, bool problems) {
        // The two bools are written as numbers, so a page with rows, opened for problems only,
        // gives "health FS1 1 1".
        dialogs << QStringLiteral("health %1 %2 %3").arg(server).arg(data->RowCount() > 0).arg(problems);
    };
    Select(QStringLiteral("OES1"), true);
    form->Update();
    form->ProcessorClicked();
    // On Linux this asks for the OES.Memory counter, while the same click on FS1 asks for
    // "Server|% Memory used".
    form->MemoryClicked();
    form->LinuxClicked();
    // Must have no effect on the Linux server; the count of date events at the end covers this
    // click as well as the one on FS1.
    form->DateClicked();
    Select(QStringLiteral("FS1"));
    form->Update();
    form->MemoryClicked();
    form->ServerNameClicked();
    form->DateClicked();
    form->ShowHealthStatus(true);
    EXPECT_EQ(trends, (QStringList{"OES1 Server|% Utilization", "OES1 OES.Memory|% Used by Processes",
                                   "FS1 Server|% Memory used"}));
    EXPECT_EQ(dialogs, (QStringList{"OES1 ssh", "FS1", "health FS1 1 1"}));
    int dateDialogs = 0;
    for (const auto& event : events)
        dateDialogs += event.first == shellevent::ShowDateTimeDialog;
    EXPECT_EQ(dateDialogs, 1) << "only the NetWare server's date opens the dialog";
}

// Covers the NLM list, the saving of folded groups from one form to the next, and the two
// conditions under which no volumes are read.
TEST_F(Panel, NlmUsageAndTheExpandedGroupsAreKept)
{
    auto monitor = Select(QStringLiteral("FS1"));
    monitor->nlmUsage = QStringList{"SERVER.NLM,  12.5%", "KLAGENT.NLM,   3.0%"};
    // Opened before the update, so the result does not depend on the state in which the group
    // starts.
    form->NavBar()->SetGroupExpanded(TMonitorForm::NlmInfo, true);
    form->Update();
    EXPECT_TRUE(form->NavBar()->GroupVisible(TMonitorForm::NlmInfo));
    EXPECT_EQ(form->NlmList()->Lines(), monitor->nlmUsage);
    // Two lines give two rows plus the same 8 that the volume group adds.
    EXPECT_EQ(form->NavBar()->GroupHeight(TMonitorForm::NlmInfo), 2 * PanelItemHeight + 8);

    form->NavBar()->SetGroupExpanded(TMonitorForm::VolInfo, false);
    form.reset(); // saves the groups
    // Made only after the old form is gone. Written as form.reset(new ...), the new form would be
    // built, and read its groups, before the old one was destroyed and saved them.
    form = std::make_unique<TMonitorForm>(plugin, nullptr, &images);
    EXPECT_FALSE(form->NavBar()->GroupExpanded(TMonitorForm::VolInfo)) << "restored from \"StatusPanel\"";
    form->Update();
    EXPECT_EQ(form->VolList()->count(), 0) << "a folded volume group reads nothing";
    // The group is open again for the last update, so the empty list can come only from the
    // interval of 0.
    monitor->statusCheckTime = 0;
    form->NavBar()->SetGroupExpanded(TMonitorForm::VolInfo, true);
    form->Update();
    EXPECT_EQ(form->VolList()->count(), 0) << "no status checks, no volumes";
}

TEST(PanelLists, TheFiveBusiestProcessesKeepTheOrderOfEqualLoads)
{
    // Writes each process as name and load, such as "b:9", so that a failed comparison is easy to
    // read.
    auto names = [](const QList<TProcessLoad>& list) {
        QStringList out;
        for (const TProcessLoad& p : list)
            out << QStringLiteral("%1:%2").arg(p.executable).arg(p.cpu);
        return out;
    };
    struct Case {
        QList<TProcessLoad> records;
        QStringList top;
    };
    // In the third case f with 7 moves ahead of d with 6 and pushes out e with 4, while b stays
    // before c as both have 8. In the fourth all six are equal, so the last one, f, is dropped.
    const Case cases[] = {
        {{{"a", 5}, {"b", 5}}, {"a:5", "b:5"}},
        {{{"a", 1}, {"b", 9}, {"c", 5}}, {"b:9", "c:5", "a:1"}},
        {{{"a", 10}, {"b", 8}, {"c", 8}, {"d", 6}, {"e", 4}, {"f", 7}}, {"a:10", "b:8", "c:8", "f:7", "d:6"}},
        {{{"a", 3}, {"b", 3}, {"c", 3}, {"d", 3}, {"e", 3}, {"f", 3}}, {"a:3", "b:3", "c:3", "d:3", "e:3"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(TopProcesses(c.records)), c.top);
}
