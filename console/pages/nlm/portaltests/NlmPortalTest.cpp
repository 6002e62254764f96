// Processor shares of the Running NLM List page from the simulator's real
// web portal over HTTPS, which answers only while PORTAL.NLM runs.
#include "PortalFixture.h"
#include "console/pages/nlm/NlmGridModel.h"
#include "console/pages/nlm/NlmListForm.h"
#include "counters/HTMLPageImporter.h"
#include "counters/PortalNlmPageReader.h"
#include "shell/KLViewPlugin.h"
#include "shell/NWConn.h"
#include "netware/Connections.h"
#include "netware/ServerOperations.h"
#include "ui/GridView.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Supplies the login that the page needs for the portal, without a main window. The other calls do
// nothing or return neutral answers, among them no monitor.
class TLogonWindow : public IKLShellExt {
public:
    void CheckServer(bool) override {}
    void RefreshServer() override {}
    bool IsLinuxServer() const override { return false; }
    bool GetLogonTexts(QString& userName, QString& password) const override
    {
        userName = portaltest::AdminUser;
        password = portaltest::AdminPassword;
        return true;
    }
    std::shared_ptr<IKlMonitor> GetMonitor() const override { return nullptr; }
};

// Runs the event loop until the page's job ends or 30 seconds have passed; false means it was
// still busy. The extra rounds before and after the loop deliver events that are queued at those
// moments.
bool WaitForJob(TNlmListForm& page)
{
    QElapsedTimer t;
    t.start();
    QCoreApplication::processEvents();
    while (page.JobBusy() && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return !page.JobBusy();
}

TEST(NlmPortal, SharesComeFromThePortalWhilePortalRuns)
{
    // The factory is static and shared by all pages, so it is set before the page is built and
    // cleared straight after. The reader is given the test CA file because the portal is reached
    // over HTTPS.
    TNlmListForm::MakePageReader = [] {
        auto reader = std::make_unique<TPortalNlmPageReader>();
        reader->Importer().SetCAFile(portaltest::env().file(QStringLiteral("test-ca.pem")));
        return reader;
    };
    std::shared_ptr<TKlViewPlugin> shell = TKlViewPlugin::Create();
    TLogonWindow window;
    shell->SetMainWindow(&window);
    const ConnRef fs1 = FindConnRefByServer(QStringLiteral("FS1"), true);
    ASSERT_NE(fs1, 0u);
    {
        auto connection = std::make_shared<TNWConn>(int(fs1));
        TNlmListForm page(nullptr, shell, connection);
        TNlmListForm::MakePageReader = nullptr;
        QStringList questions, errors;
        page.Confirm = [&](const QString& q) {
            questions << q;
            return true; // load PORTAL.NLM when it is not running
        };
        page.ShowError = [&](const QString& m) { errors << m; };
        page.show();
        ASSERT_TRUE(WaitForJob(page));
        // The click starts profiling. If PORTAL.NLM is not running, the page asks through Confirm,
        // which answers yes, so the test works from either state of the server.
        page.ProfileBox()->click();
        ASSERT_TRUE(WaitForJob(page));
        EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        EXPECT_TRUE(IsNLMLoaded(fs1, QStringLiteral("PORTAL.NLM")));
        EXPECT_TRUE(page.Grid()->IsColumnVisible(TNlmGridModel::Utilization));
        int profiled = 0;
        for (const TNlmObject& m : page.List().Objects())
            profiled += m.Utilization > 0 ? 1 : 0;
        // Real shares vary from run to run, so the test asks only that some module has one.
        EXPECT_GT(profiled, 0);
        EXPECT_GT(page.List().LargestUtilization(), 0);

        // Without PORTAL.NLM the portal answers nothing: no shares.
        for (const char* needsPortal : {"NIRMAN.NLM", "TCPSTATS.NLM", "SVCCOST.NLM", "NDSIMON.NLM"})
            UnloadNLM(fs1, QLatin1String(needsPortal));
        ASSERT_EQ(UnloadNLM(fs1, QStringLiteral("PORTAL.NLM")), 0);
        TNlmList list;
        list.SetServer(fs1);
        list.Load();
        TNlmProfiler profiler([] {
            auto reader = std::make_unique<TPortalNlmPageReader>();
            reader->Importer().SetCAFile(portaltest::env().file(QStringLiteral("test-ca.pem")));
            return reader;
        }());
        list.SetProfiler(&profiler);
        list.SetPortalLogin(portaltest::AdminUser, portaltest::AdminPassword);
        EXPECT_FALSE(list.UpdateUtilization());
        EXPECT_EQ(list.LargestUtilization(), 0);
    }
    // The window is destroyed before the shell, being declared after it, so the shell must let go
    // of the pointer first.
    shell->SetMainWindow(nullptr);
}

} // namespace
