// The log pages of one sub-page table share that table's log analysers:
// what one run's pages register and bind, another run's pages never see
// (logs of the real simulator's FS1).
#include "console/pages/logs/LogViewerForm.h"
#include "console/pages/logs/LogViewerSubPage.h"
#include "console/pages/logs/analyzer/LogAnalyzerManager.h"
#include "console/pages/scheduler/ZelmPage.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerFiles.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// The sub-pages of one run: its table and the two log pages it makes.
struct LogPagesOfARun {
    LogPagesOfARun()
    {
        RegisterLogViewerSubPage(subPages, analyzers);
        RegisterTovikToolsPages(subPages, analyzers);
        logs.reset(dynamic_cast<TLogViewerSubPage*>(subPages.Create(subpage::LogViewer, nullptr)));
        scheduler.reset(dynamic_cast<TZelmPage*>(subPages.Create(subpage::Scheduler, nullptr)));
    }

    std::shared_ptr<TLogAnalyzerManager> analyzers = std::make_shared<TLogAnalyzerManager>();
    TConfigSubPages subPages;
    std::unique_ptr<TLogViewerSubPage> logs;
    std::unique_ptr<TZelmPage> scheduler;
};

bool OpenAndWait(TLogViewerForm& form, const QString& path)
{
    QSignalSpy finished(&form, &TLogViewerForm::analysisFinished);
    form.Open(path);
    return testsupport::waitUntil([&] { return finished.count() > 0 && !form.Analysing(); }, 60000);
}

} // namespace

TEST(LogAnalyzerSharing, EachRunsLogPagesShareOnlyTheirOwnAnalysers)
{
    if (nwclient::FindServerConnection(QStringLiteral("FS1")) == 0) {
        nwclient::ConnRef ref = 0;
        ASSERT_EQ(nwclient::AttachToServer(QStringLiteral("FS1"), QStringLiteral("admin.corp"), ref), 0);
    }
    const QString log = QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\SHARED.LOG");
    ASSERT_EQ(nwclient::WriteServerFile(log, "one line\n"), 0);

    LogPagesOfARun first;
    LogPagesOfARun second;
    ASSERT_TRUE(first.logs && first.scheduler && second.logs && second.scheduler);
    // Both log pages of a run hold its analysers; the runs hold different ones.
    EXPECT_EQ(first.logs->Viewer()->Analyzers(), first.analyzers);
    EXPECT_EQ(first.scheduler->LogViewer()->Analyzers(), first.analyzers);
    EXPECT_EQ(second.logs->Viewer()->Analyzers(), second.analyzers);
    EXPECT_EQ(second.scheduler->LogViewer()->Analyzers(), second.analyzers);

    // Opening a log registers the built-in analysers and their logs once,
    // into the opening run's analysers only.
    ASSERT_TRUE(OpenAndWait(*first.logs->Viewer(), log));
    EXPECT_EQ(first.analyzers->List().Count(), 2);
    EXPECT_EQ(first.analyzers->GetAnalyzerForFile(TLogViewerForm::AbendLog), TLogViewerForm::AbendAnalyzer);
    EXPECT_EQ(second.analyzers->List().Count(), 0);
    EXPECT_TRUE(second.analyzers->GetAnalyzerForFile(TLogViewerForm::AbendLog).isEmpty());

    // The same run's other log page finds them registered already.
    ASSERT_TRUE(OpenAndWait(*first.scheduler->LogViewer(), log));
    EXPECT_EQ(first.analyzers->List().Count(), 2);
    ASSERT_TRUE(OpenAndWait(*second.scheduler->LogViewer(), log));
    EXPECT_EQ(second.analyzers->List().Count(), 2);
    EXPECT_EQ(first.analyzers->List().Count(), 2);
}
