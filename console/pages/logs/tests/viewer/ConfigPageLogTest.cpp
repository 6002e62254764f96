// End to end on the Configuration page: System Logs > System errors of the
// demo's FS1 opens in the log viewer's grid.
#include "console/pages/config/ServerInfoForm.h"
#include "console/pages/logs/GridLogViewerForm.h"
#include "console/pages/logs/LogViewerForm.h"
#include "console/pages/logs/LogViewerSubPage.h"
#include "console/pages/logs/analyzer/LogAnalyzerManager.h"
#include "shell/NWConn.h"
#include "netware/Connections.h"
#include "netware/NlmMgr.h"
#include "netware/client/NWClient.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

// Drives the real page widget from the tree to the finished grid. The ASSERT steps guard what
// later lines dereference, the EXPECT steps let the rest go on.
TEST(ConfigPageLogs, SystemErrorsOfFs1InTheGrid)
{
    // The entry carries TOVIK:STD5, the same extension name TNlmList::Load asks a server for; it
    // is added before the page exists.
    NlmMgr().AddNlm(QStringLiteral("KLAGENT"), QStringLiteral("KLAGENT.NLM"), QStringLiteral("TOVIK:STD5"), 4.11);
    TConfigSubPages subPages;
    // The log viewer is registered before the page is built, because the page is handed subPages
    // in its constructor.
    RegisterLogViewerSubPage(subPages, std::make_shared<TLogAnalyzerManager>());
    ConnRef ref = FindConnRefByServer(QStringLiteral("FS1"), true);
    // A ref of 0 means no connection was found; AttachToServer then fills ref, which the TNWConn
    // below is made from.
    if (ref == 0)
        ASSERT_EQ(nwclient::AttachToServer(QStringLiteral("FS1"), QStringLiteral("admin.corp"), ref), 0);
    auto connection = std::make_shared<TNWConn>(int(ref));
    TServerInfoForm page(nullptr, nullptr, connection, subPages);
    page.resize(1100, 650);
    page.RefreshSubPageTree();
    page.show();
    page.Refresh(false);

    ASSERT_TRUE(page.SelectNodeByPath(QStringLiteral("System Logs")));
    QTreeWidgetItem* logs = page.FindNode(QStringLiteral("System Logs"));
    ASSERT_NE(logs, nullptr);
    QStringList captions;
    for (int i = 0; i < logs->childCount(); ++i)
        captions << logs->child(i)->text(0);
    // A missing caption fails by name, with the captions found, and the loop still checks the
    // others.
    for (const char* known : {"Console log", "TTS errors", "System errors", "Bootstrap errors", "Server abend errors"})
        EXPECT_TRUE(captions.contains(QString::fromLatin1(known))) << known << " in " << captions.join(u',').toStdString();

    ASSERT_TRUE(page.SelectNodeByPath(QStringLiteral("System Logs\\System errors")));
    auto* sub = dynamic_cast<TLogViewerSubPage*>(page.CurrentSubPage());
    ASSERT_NE(sub, nullptr);
    TLogViewerForm* viewer = sub->Viewer();
    EXPECT_EQ(viewer->ServerPath(), QStringLiteral("SYS:SYSTEM\\SYS$LOG.ERR"));
    // The grid is looked up only after the analysis ends, for which two minutes are allowed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !viewer->Analysing(); }, 120000));
    auto* grid = dynamic_cast<TGridLogViewerForm*>(viewer->ViewerControl());
    ASSERT_NE(grid, nullptr);
    EXPECT_GT(grid->Model()->rowCount(), 1000);
    EXPECT_TRUE(sub->CanPrint());
    EXPECT_TRUE(sub->CanExport());
    // QPixmap::save creates no directories, so the path has to exist first.
    QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));
    EXPECT_TRUE(page.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/configuration-system-errors.png")));
}
