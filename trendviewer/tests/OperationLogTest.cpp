// The operation log through the foundation's LogMessage and
// ExecuteOperation, as the viewer installs it, and its failure dialog.
#include "foundation/MessageLog.h"
#include "foundation/Operation.h"
#include "trendviewer/OperationFailureDialog.h"
#include "trendviewer/OperationLog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <thread>

namespace {

// Runs real operations against a TOperationLog whose failure dialog and program end are replaced
// by recorders, so each outcome can be read from reports and terminations. Run starts an operation
// through ExecuteOperation, the work calls LogMessage, and the log files each message under the
// operation running on that thread. When the operation ends, its messages and the worst level go
// to the failure handler and decide the result. The log must be installed first, since without one
// the work merely runs and succeeds.
struct Report {
    QString name;
    quint8 worst = okNoMessage;
    std::vector<TOperationMessage> messages;
};

// Each test has its own installed log, which goes away with the fixture, so nothing stays
// installed for the tests that expect no log.
class OperationLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log.Install();
        log.SetFailureHandler(
            [this](const QString& name, quint8 worst, const std::vector<TOperationMessage>& messages, bool) {
                reports.push_back({name, worst, messages});
                return false;
            });
        // Counts the requests to end the program; really ending it would take the test run along.
        log.SetTerminate([this] { ++terminations; });
    }
    void TearDown() override
    {
        // Checked after every test, so neither an aborted operation nor one on another thread may
        // leave itself or its messages behind.
        EXPECT_EQ(log.RunningCount(), 0);
        EXPECT_EQ(log.Count(), 0) << "every message went with its operation";
    }
    static bool Run(const QString& name, const OperationWork& work, bool outermostOnly = false)
    {
        TOperationParams params;
        params.name = name;
        params.reportOutermostOnly = outermostOnly;
        return ExecuteOperation(params, work);
    }
    TOperationLog log;
    std::vector<Report> reports;
    int terminations = 0;
};

} // namespace

TEST(OperationWithoutLog, RunsTheWorkAndSucceeds)
{
    int runs = 0;
    EXPECT_TRUE(ExecuteOperation(QStringLiteral("Plain"), [&] { ++runs; }));
    // Empty work is allowed and counts as success.
    EXPECT_TRUE(ExecuteOperation(QStringLiteral("Nothing"), {}));
    EXPECT_EQ(runs, 1);
}

TEST_F(OperationLogTest, TheWorstMessageDecidesTheResultAndTheReport)
{
    struct Case {
        const char* name;
        std::vector<TMessageLevel> levels;
        bool result;
        quint8 worst;
        size_t listed;
    };
    // Warnings are listed but do not fail the operation, while errors and exceptions do. Messages
    // and traces are not kept for the report at all, so that case looks the same as an operation
    // that logged nothing.
    const Case cases[] = {
        {"nothing", {}, true, okNoMessage, 0},
        {"warnings", {tmsWarning, tmsWarning}, true, okWarning, 2},
        {"an error", {tmsWarning, tmsError}, false, okError2, 2},
        {"an exception", {tmsException}, false, okError, 1},
        {"information and traces", {tmsMessage, tmsTrace, tmsTrace1, tmsTrace2}, true, okNoMessage, 0},
    };
    for (const Case& c : cases) {
        reports.clear();
        const bool result = Run(QLatin1String(c.name), [&] {
            for (TMessageLevel level : c.levels)
                LogMessage(level, QStringLiteral("Test"), QStringLiteral("level %1").arg(int(level)));
        });
        EXPECT_EQ(result, c.result) << c.name;
        // The handler is called once even when nothing was logged, so staying silent in that case
        // is the handler's own task.
        ASSERT_EQ(reports.size(), 1u) << c.name;
        EXPECT_EQ(reports[0].worst, c.worst) << c.name;
        EXPECT_EQ(reports[0].messages.size(), c.listed) << c.name;
    }
    // What the real handler makes of them: nothing shown without messages,
    // Close after warnings.
    EXPECT_TRUE(ShowOperationFailure(QStringLiteral("Quiet"), okNoMessage, {}, false));
    TOperationFailureDialog dialog;
    dialog.Fill(QStringLiteral("Load"), okWarning, {{okWarning, QStringLiteral("Test"), QStringLiteral("w")}}, false);
    EXPECT_EQ(dialog.Information()->text(),
              QStringLiteral("\"Load\" finished with warnings. See details below for more information."));
    // The dialog is never shown, and isVisible would be false for every button. isHidden tells
    // which ones were hidden on purpose.
    EXPECT_FALSE(dialog.CloseButton()->isHidden());
    EXPECT_TRUE(dialog.YesButton()->isHidden());
    EXPECT_EQ(dialog.List()->count(), 1);
    dialog.ToggleDetails();
    EXPECT_EQ(dialog.DetailsButton()->text(), QStringLiteral("Hide Details"));
    // Filling the same dialog again must undo the earlier state. With the last argument true it
    // asks whether to continue, so Yes takes the place of Close.
    dialog.Fill(QStringLiteral("Load"), okError, {}, true);
    EXPECT_TRUE(dialog.CloseButton()->isHidden());
    EXPECT_FALSE(dialog.YesButton()->isHidden());
    EXPECT_TRUE(dialog.Information()->text().endsWith(QStringLiteral("Do you want to continue?")));
}

TEST_F(OperationLogTest, AnExceptionOfTheWorkIsAnErrorOfTheOperation)
{
    // The exception does not leave Run. It becomes an okError message with the log itself as its
    // source, and the operation fails.
    EXPECT_FALSE(Run(QStringLiteral("Throwing"), [] { throw Exception(QStringLiteral("disk gone")); }));
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].messages.size(), 1u);
    EXPECT_EQ(reports[0].messages[0], (TOperationMessage{okError, QStringLiteral("Operation Log"),
                                                         QStringLiteral("disk gone")}));
}

TEST_F(OperationLogTest, OtherThreadsMessagesGoToTheirOwnOperationsOrNowhere)
{
    bool threadResult = true;
    EXPECT_TRUE(Run(QStringLiteral("Main"), [&] {
        // This thread has no operation of its own, so its error goes nowhere and the main
        // operation still succeeds although it is running at the time.
        std::thread outside([] { LogMessage(tmsError, QStringLiteral("Thread"), QStringLiteral("no operation")); });
        outside.join();
        std::thread inside([&] {
            threadResult = Run(QStringLiteral("Worker"), [] {
                LogMessage(tmsError, QStringLiteral("Thread"), QStringLiteral("its own"));
            });
        });
        // The thread writes to threadResult by reference, so it has to finish before the value is
        // read.
        inside.join();
    }));
    EXPECT_FALSE(threadResult) << "the worker's operation got its error";
    ASSERT_EQ(reports.size(), 1u) << "only the main thread reports";
    EXPECT_TRUE(reports[0].messages.empty());
}

TEST_F(OperationLogTest, AFatalErrorInANestedOperationAbortsItsWorkAndEndsTheProgram)
{
    bool afterFatal = false, outerGoesOn = false;
    Run(QStringLiteral("Outer"), [&] {
        Run(QStringLiteral("Inner"), [&] {
            // A fatal message does not return to the work: the next line is skipped. Only the
            // inner operation is left this way, and the outer one carries on after it.
            LogMessage(tmsFatalError, QStringLiteral("Test"), QStringLiteral("broken"));
            afterFatal = true;
        });
        outerGoesOn = true;
    });
    EXPECT_FALSE(afterFatal);
    EXPECT_TRUE(outerGoesOn);
    ASSERT_EQ(reports.size(), 2u);
    // The inner operation ends first and so reports first.
    EXPECT_EQ(reports[0].name, QStringLiteral("Inner"));
    EXPECT_EQ(reports[0].worst, okCritical);
    EXPECT_EQ(OperationFailureText(reports[0].name, reports[0].worst, false),
              QStringLiteral("Cannot finish \"Inner\". See details below for more information. Application will be "
                             "terminated"));
    // Two operations ended, but the program's end is requested only once.
    EXPECT_EQ(terminations, 1);
}

TEST_F(OperationLogTest, OutermostOnlyLeavesItsMessagesToTheOperationAround)
{
    bool inner = true;
    const bool outer = Run(QStringLiteral("Outer"), [&] {
        LogMessage(tmsWarning, QStringLiteral("Test"), QStringLiteral("outer warning"));
        // The error fails the inner operation, whose messages then pass to the outer one instead
        // of being reported. They are listed there but do not raise its worst level, so the outer
        // operation still succeeds with a warning.
        inner = Run(QStringLiteral("Inner"), [] { LogMessage(tmsError, QStringLiteral("Test"), QStringLiteral("inner error")); },
                    true);
    });
    EXPECT_FALSE(inner);
    EXPECT_TRUE(outer) << "its own worst message is a warning";
    ASSERT_EQ(reports.size(), 1u) << "the inner operation shows nothing of its own";
    EXPECT_EQ(reports[0].worst, okWarning);
    ASSERT_EQ(reports[0].messages.size(), 2u);
    EXPECT_EQ(reports[0].messages[0].text, QStringLiteral("outer warning"));
    EXPECT_EQ(reports[0].messages[1].text, QStringLiteral("inner error"));
}

// Two program bodies in one process each keep their own log: the one
// installed later reports the operations while it lives, then gives the
// sink and the runner back to the one before, and that one to none.
TEST(TwoOperationLogs, EachReportsItsOwnOperationsAndTheLaterGivesTheEarlierBack)
{
    struct Body {
        TOperationLog log;
        QStringList reported;
    };
    const auto failIn = [](const QString& name) {
        return ExecuteOperation(name, [] { LogMessage(tmsError, QStringLiteral("Test"), QStringLiteral("e")); });
    };
    Body first;
    first.log.SetFailureHandler([&first](const QString& name, quint8, const std::vector<TOperationMessage>&, bool) {
        first.reported << name;
        return false;
    });
    first.log.Install();
    {
        Body second;
        second.log.SetFailureHandler(
            [&second](const QString& name, quint8, const std::vector<TOperationMessage>&, bool) {
                second.reported << name;
                return false;
            });
        // The second log exists already but is not installed, so the first one still reports this
        // operation.
        EXPECT_FALSE(failIn(QStringLiteral("One")));
        second.log.Install();
        EXPECT_FALSE(failIn(QStringLiteral("Two")));
        EXPECT_EQ(second.reported, QStringList{QStringLiteral("Two")});
        EXPECT_EQ(second.log.Count(), 0);
    }
    // The second log went with its block, and the operation is reported by the first again without
    // another Install.
    EXPECT_FALSE(failIn(QStringLiteral("Three")));
    EXPECT_EQ(first.reported, QStringList({QStringLiteral("One"), QStringLiteral("Three")}));
    EXPECT_EQ(first.log.Count(), 0);
}

TEST(TwoOperationLogs, NoneIsLeftInstalledWhenTheLastOneGoes)
{
    {
        TOperationLog log;
        log.SetFailureHandler([](const QString&, quint8, const std::vector<TOperationMessage>&, bool) { return false; });
        log.Install();
        // The log is still in place here, so the error makes the operation fail; the same error
        // after the block no longer does.
        EXPECT_FALSE(ExecuteOperation(QStringLiteral("Logged"),
                                      [] { LogMessage(tmsError, QStringLiteral("Test"), QStringLiteral("e")); }));
    }
    EXPECT_TRUE(ExecuteOperation(QStringLiteral("Plain"),
                                 [] { LogMessage(tmsError, QStringLiteral("Test"), QStringLiteral("e")); }))
        << "without a log the work runs and succeeds";
}
