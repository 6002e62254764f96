// Pictures under the build folder: the console's main window with FS1's
// Health Monitor (counters, three health problems, volumes, NLM usage), and
// the properties dialog of OES1 on its SSH page.
#include "PanelEnvironment.h"
#include "RecordingMonitor.h"
#include "console/app/Animations.h"
#include "console/app/ConsoleCommandLine.h"
#include "console/app/KLMainForm.h"
#include "shell/KLConnection.h"
#include "shell/KLViewPlugin.h"
#include "shell/health/KlServerPropertiesDlg.h"
#include "shell/health/MonitorForm.h"
#include "shell/health/PanelLists.h"
#include "shell/health/StatusPanelBar.h"
#include "shell/parts/ImagesModule.h"
#include "console/app/tests/LocalUpdateCheck.h"
#include "console/app/tests/PlaceholderPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#ifdef KAL_SCREENSHOT_DIR

TEST(HealthPictures, TheMainWindowWithFS1sHealthMonitor)
{
    // mkpath also succeeds when the folder exists, and it has to come first because saving a
    // picture does not create folders.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR)));
    TImagesModule images(32);
    consoletest::KeepUpdateCheckLocal();
    TAnimations animations;
    TConsoleContext context;
    RegisterKlView(context.Plugins());
    // The navigator shows the console's groups.
    consoletest::RegisterPlaceholderPages(context.Pages());
    auto window = std::make_unique<TKLMainForm>(TConsoleCommandLine::Parse({}), animations, context);
    window->FormCreate();
    auto plugin = std::dynamic_pointer_cast<TKlViewPlugin>(context.Shell());
    // The plugin is used without further checks below, so the test stops here if the shell is of
    // another type.
    ASSERT_TRUE(plugin);
    const int fs1 = int(paneltest::connectionTo(QStringLiteral("FS1")));
    // The plugin's connection and the monitor get the same connection number, so the window and
    // the panel both refer to FS1.
    plugin->GetOwnConnection()->SetConnRef(fs1);
    window->UseConnection(plugin->GetOwnConnection());

    auto monitor = std::make_shared<TRecordingMonitor>();
    monitor->connRef = fs1;
    monitor->portal = paneltest::portalOf(QStringLiteral("FS1"));
    // A fixed time keeps the picture from changing with the clock.
    monitor->serverTime = QDateTime(QDate(2026, 12, 16), QTime(10, 30));
    monitor->counters = {{"Server|% Utilization", 37}, {"Server|% Memory used", 68}, {"Server|Open Files", 412},
                         {"Connections|Licensed", 18}, {"Connections|Inactive", 3}, {"Connections|Total", 23}};
    monitor->nlmUsage = QStringList{"SERVER.NLM,  14.2%", "NSS.NLM,   6.8%", "KLAGENT.NLM,   1.9%"};
    window->SetCurrentMonitor(monitor);

    auto* panel = new TMonitorForm(plugin, window.get(), &images);
    // The NLM group is opened so that its rows appear in the picture.
    panel->NavBar()->SetGroupExpanded(TMonitorForm::NlmInfo, true);
    window->SetHealthPage(panel);
    window->SetInfoPage(0);
    window->resize(1280, 800);
    window->show();
    // The panel is filled after the window is shown, and the pending events are then handled so
    // that layout and painting catch up before the grab.
    panel->Update();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->HealthProblemList()->count(), 3);
    EXPECT_EQ(panel->VolList()->count(), 8);
    // The three rows correspond to the three strings given in nlmUsage.
    EXPECT_EQ(panel->NlmList()->count(), 3);
    EXPECT_TRUE(window->grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/main-window-health-monitor.png")));
    EXPECT_TRUE(panel->grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/health-monitor-fs1.png")));
    // The window is destroyed here while the plugin, monitor, context and images it was given
    // still exist.
    window.reset();
}

TEST(HealthPictures, ThePropertiesDialogOfOES1OnItsSSHPage)
{
    auto monitor = std::make_shared<TRecordingMonitor>();
    monitor->name = QStringLiteral("OES1");
    monitor->isLinux = true;
    TKlServerPropertiesDlg dialog;
    // Queued before the blocking call below, this runs inside the dialog's modal loop and has to
    // end it with reject.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.resize(460, 360);
        // The true passed below asks for the SSH page; checking it first keeps a picture of the
        // wrong page from passing unnoticed.
        EXPECT_EQ(dialog.Pages()->currentWidget(), dialog.SSHPage());
        EXPECT_TRUE(dialog.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/properties-oes1-ssh.png")));
        dialog.reject();
    });
    // The result is false because the dialog was rejected, not because it failed to open.
    EXPECT_FALSE(ShowServerPropertiesDlg(dialog, monitor, true));
}

#endif
