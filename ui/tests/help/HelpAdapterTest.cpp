// The help adapter against the real help viewer: help requests of the help
// system reach a Vuedoc process of the program's own.
#include "helpviewer/tests/help/HelpTestSupport.h"

#include "foundation/FatalError.h"
#include "helpviewer/client/HelpViewClient.h"
#include "helpviewer/client/HelpViewProtocol.h"
#include "helpviewer/client/HelpViewRegistration.h"
#include "platform/Process.h"
#include "testsupport/TestSupport.h"
#include "ui/HelpSystem.h"
#include "ui/HelpViewAdapter.h"
#include "ui/HtmlHelp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

using namespace helpview;

namespace {

// Sends help requests through a help manager to the real viewer in its own process, and judges
// them by the topic that viewer then reports. The fixture registers the viewer with its own help
// manager; a test names a help file, asks for a context, topic or keyword, and reads the outcome
// from the current view object. The view object, the view factory, the working directory and the
// service file are state of the whole process or beyond it, so teardown resets them for the next
// test.
class HelpAdapterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(helptest::haveSessionBus());
        ASSERT_TRUE(QFileInfo(helptest::consoleHelpFile()).isFile());
        m_folder = QDir::currentPath();
        InitHelpViewer(m_help);
        ASSERT_TRUE(HtmlHelpViewer() != nullptr);
    }

    // Runs after the test body's locals are destroyed. A factory set by a test may hold references
    // to such locals, so it must not outlive the test. A temporary folder made current is deleted
    // by now too, so the process has to return to the folder saved in setup.
    void TearDown() override
    {
        DoneHelpViewer();
        SetHelpViewFactory({});
        QDir::setCurrent(m_folder);
        removeServiceFile();
    }

    // Gives the topic in the form file::/page.htm. Without a view object the result is an empty
    // string, so a comparison fails instead of the test crashing.
    static QString shownTopic()
    {
        HelpViewObject* view = CurrentHelpViewObject();
        return view ? view->currentTopic() : QString();
    }

    // SIGKILL gives the viewer no chance to say goodbye. The wait of up to 10 seconds makes sure
    // that the next request meets a process already gone. A failed assertion here leaves only this
    // helper, not the calling test.
    static void killViewer(qint64 pid)
    {
        ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
        ASSERT_TRUE(platform::process::waitForExit(pid, 10000));
    }

    QString m_folder;
    // The test's own help system, the help viewer registered with it.
    THelpManager m_help;
};

} // namespace

TEST_F(HelpAdapterTest, ARelativeHelpNameReachesTheViewerAsAFullPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(helptest::consoleHelpFile(), dir.filePath(QStringLiteral("console.chm"))));
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    m_help.SetHelpFile(QStringLiteral("console.chm"));
    // Without a registration beforehand, the same check after the request proves that the request
    // itself wrote the file.
    ASSERT_FALSE(QFile::exists(serviceFilePath()));

    // The first request registers Vuedoc, starts it and shows the topic.
    ASSERT_TRUE(m_help.ShowTopicHelp(QStringLiteral("connections")));
    EXPECT_TRUE(QFile::exists(serviceFilePath()));
    // The viewer has its own working directory, so a bare console.chm would not tell it where to
    // look; the topic name also gains its .htm ending.
    EXPECT_EQ(shownTopic(), QDir(dir.path()).filePath(QStringLiteral("console.chm")) + QStringLiteral("::/connections.htm"));
}

TEST_F(HelpAdapterTest, ContextsKeywordsTopicsAndContentsReachTheViewer)
{
    m_help.SetHelpFile(QStringLiteral("kl7"));   // found in the program's help folder
    const QString help = helptest::consoleHelpFile();
    EXPECT_TRUE(m_help.ShowContextHelp(1002));
    // Takes the part before "::" and compares canonical paths, since the same file may be spelled
    // differently on the two sides.
    EXPECT_EQ(QFileInfo(shownTopic().section(QStringLiteral("::"), 0, 0)).canonicalFilePath(), QFileInfo(help).canonicalFilePath());
    EXPECT_TRUE(shownTopic().endsWith(QStringLiteral("::/connections.htm")));
    EXPECT_TRUE(m_help.ShowTopicHelp(QStringLiteral("monitor")));
    EXPECT_TRUE(shownTopic().endsWith(QStringLiteral("::/monitor.htm")));
    EXPECT_TRUE(m_help.ShowHelp(QStringLiteral("trends")));
    EXPECT_TRUE(HelpCommand(m_help, 3, 0));
    EXPECT_FALSE(m_help.ShowContextHelp(4711));   // not in the file's map
}

TEST_F(HelpAdapterTest, HelpFilesResolveAsGivenOrInTheHelpFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(helptest::consoleHelpFile(), dir.filePath(QStringLiteral("here.chm"))));
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString inHelpFolder = QDir(ProgramHelpFolder()).filePath(QStringLiteral("kl7.chm"));
    // A file in the current folder keeps its relative name, while one from the help folder comes
    // back with that folder's path. An .hlp name or one without an ending becomes .chm. A name
    // with a folder of its own is not looked up in the help folder: the last case fails although
    // kl7.chm exists there.
    const struct {
        const char* given;
        QString resolved;
    } cases[] = {
        {"here.chm", QStringLiteral("here.chm")},
        {"here.hlp", QStringLiteral("here.chm")},
        {"here", QStringLiteral("here.chm")},
        {"kl7.chm", inHelpFolder},
        {"kl7.hlp", inHelpFolder},
        {"nothere.chm", QString()},
        {"/no/such/folder/kl7.chm", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveHelpFile(QString::fromUtf8(c.given)), c.resolved) << c.given;

    // A request for a help file that is nowhere starts no viewer.
    m_help.SetHelpFile(QStringLiteral("nothere.chm"));
    EXPECT_FALSE(m_help.ShowContextHelp(1002));
    EXPECT_FALSE(m_help.ShowTopicHelp(QStringLiteral("start")));
    EXPECT_EQ(CurrentHelpViewObject(), nullptr);
}

TEST_F(HelpAdapterTest, AKilledViewerIsCreatedAgainExactlyOnce)
{
    int created = 0;
    bool goneAtOnce = false;
    // Counts each creation. With goneAtOnce set, the view is handed over with its process already
    // dead, so the request fails on a fresh view as well.
    SetHelpViewFactory([&] {
        auto view = HelpViewObject::create();
        ++created;
        if (goneAtOnce)
            killViewer(view->processId());
        return view;
    });
    m_help.SetHelpFile(helptest::consoleHelpFile());
    ASSERT_TRUE(m_help.ShowContextHelp(1002));
    ASSERT_EQ(created, 1);
    const qint64 first = CurrentHelpViewObject()->processId();

    killViewer(first);
    EXPECT_TRUE(m_help.ShowContextHelp(1010));
    EXPECT_EQ(created, 2);
    EXPECT_NE(CurrentHelpViewObject()->processId(), first);
    EXPECT_TRUE(shownTopic().endsWith(QStringLiteral("::/monitor.htm")));

    // When the new viewer is gone too, the request gives up after it.
    killViewer(CurrentHelpViewObject()->processId());
    goneAtOnce = true;
    EXPECT_FALSE(m_help.ShowContextHelp(1002));
    // Two creations so far plus one for this request: a dead replacement is not replaced again,
    // which would otherwise go on without end.
    EXPECT_EQ(created, 3);
}

TEST_F(HelpAdapterTest, AStaleRegistrationIsRenewed)
{
    writeServiceFile(QStringLiteral("/nonexistent/folder/Vuedoc"));
    m_help.SetHelpFile(helptest::consoleHelpFile());
    EXPECT_TRUE(m_help.ShowContextHelp(1002));
    // An empty command yields an empty string from value(0), so a missing registration shows up as
    // a failed comparison.
    EXPECT_EQ(QFileInfo(registeredCommand().value(0)).canonicalFilePath(), QFileInfo(helptest::vuedocProgram()).canonicalFilePath());
}

TEST_F(HelpAdapterTest, WithoutTheViewerProgramTheSecondAttemptsFailureReachesTheCaller)
{
    // The helper's folder holds no Vuedoc.
    const auto run = [](const QStringList& arguments) {
        // A separate process is needed because the viewer is looked for by the running program's
        // own folder, and this test's program has one to find.
        QProcess helper;
        helper.start(testsupport::helperPath(QStringLiteral("ui_help_without_viewer")), arguments);
        EXPECT_TRUE(helper.waitForFinished(30000));
        return std::make_pair(helper.exitCode(), QString::fromLocal8Bit(helper.readAllStandardOutput()));
    };

    // Nothing registered: HTML Help is missing, the direct call fails, the
    // help system has no viewer to ask.
    const auto [unregisteredCode, unregistered] = run({helptest::consoleHelpFile()});
    EXPECT_EQ(unregisteredCode, 3) << qPrintable(unregistered);
    EXPECT_TRUE(unregistered.contains(QStringLiteral("box \"Warning!\": Unable to view HTML help (*.chm).\n"))) << qPrintable(unregistered);
    EXPECT_TRUE(unregistered.contains(QStringLiteral("failed: The help viewer Vuedoc is not registered"))) << qPrintable(unregistered);
    EXPECT_TRUE(unregistered.contains(QStringLiteral("shown 0"))) << qPrintable(unregistered);

    // A stale registration: the viewer is asked, and its failure is shown.
    const auto [staleCode, stale] = run({helptest::consoleHelpFile(), QStringLiteral("stale")});
    EXPECT_EQ(staleCode, 3) << qPrintable(stale);
    // Tells the two failures apart: a stale entry still counts as registered, so the message for a
    // missing viewer must not appear.
    EXPECT_FALSE(stale.contains(QStringLiteral("Unable to view HTML help"))) << qPrintable(stale);
    EXPECT_TRUE(stale.contains(QStringLiteral("failed: The program \"/nonexistent/folder/Vuedoc\" does not exist"))) << qPrintable(stale);
    EXPECT_TRUE(stale.contains(QStringLiteral("box \"Error\": The program \"/nonexistent/folder/Vuedoc\" does not exist"))) << qPrintable(stale);
    EXPECT_TRUE(stale.contains(QStringLiteral("shown 0"))) << qPrintable(stale);
}

TEST_F(HelpAdapterTest, HelpThatShowsNothingTellsTheUserWhy)
{
    QStringList boxes;
    // Stores caption and text as one string, so "Error:The help file..." checks the caption along
    // with the start of the text.
    SetMessageBoxHandler([&](const QString& text, const QString& caption, MessageBoxKind) { boxes << caption + u':' + text; });
    const struct {
        const char* helpFile;
        int context;
        const char* message;
    } cases[] = {
        {"nothere.chm", 1002, "Error:The help file \"nothere.chm\" was not found"},
        {"kl7", 4711, "has no topic for the help context 4711"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        m_help.SetHelpFile(QString::fromUtf8(c.helpFile));
        EXPECT_FALSE(m_help.ShowContextHelp(c.context)) << c.helpFile;
        // The list is cleared before each request, so a size of 1 means that one failure brings up
        // exactly one box.
        ASSERT_EQ(boxes.size(), 1) << c.helpFile;
        EXPECT_TRUE(boxes.first().contains(QString::fromUtf8(c.message))) << qPrintable(boxes.first());
    }
    // A topic the file lacks, and then one it has: no message.
    boxes.clear();
    // The help file is still kl7 from the last case, so the file is found and only the topic is
    // missing.
    EXPECT_FALSE(m_help.ShowTopicHelp(QStringLiteral("nosuchtopic")));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("has no topic \"nosuchtopic.htm\""))) << qPrintable(boxes.first());
    boxes.clear();
    EXPECT_TRUE(m_help.ShowContextHelp(25000));
    EXPECT_TRUE(shownTopic().endsWith(QStringLiteral("::/console.htm")));
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(u'\n'));
    SetMessageBoxHandler({});
}
