// Vuedoc as its callers meet it: registration, one process per HelpView
// object, and what HHelpA shows and answers.
#include "HelpTestSupport.h"

#include "helpviewer/client/HelpViewClient.h"
#include "helpviewer/client/HelpViewProtocol.h"
#include "helpviewer/client/HelpViewRegistration.h"
#include "platform/Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

using namespace helpview;

namespace {

// Registers Vuedoc anew before each test, because some tests below remove the service file or
// point it at a program that does not exist. No test may therefore count on what another one left
// behind.
class HelpViewServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a lacking bus or help
        // file gives one clear message instead of a row of failed calls.
        ASSERT_TRUE(helptest::haveSessionBus());
        ASSERT_TRUE(QFileInfo(helptest::consoleHelpFile()).isFile()) << qPrintable(helptest::consoleHelpFile());
        ASSERT_EQ(helptest::runVuedoc(QStringLiteral("/RegServer")), 0);
    }
};

} // namespace

TEST_F(HelpViewServerTest, RegistrationWritesTheServiceFileAndEnds)
{
    QFile file(serviceFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Name=com.tovik.Vuedoc\n"))) << qPrintable(text);
    const QStringList command = registeredCommand();
    ASSERT_EQ(command.size(), 2);
    // Canonical paths are compared, so a symbolic link or a ".." in one of the two spellings does
    // not count as a difference.
    EXPECT_EQ(QFileInfo(command[0]).canonicalFilePath(), QFileInfo(helptest::vuedocProgram()).canonicalFilePath());
    EXPECT_EQ(command[1], QStringLiteral("-Embedding"));

    // Written with a dash and in small letters, where SetUp uses a slash and mixed case: the
    // program has to take both forms.
    EXPECT_EQ(helptest::runVuedoc(QStringLiteral("-unregserver")), 0);
    EXPECT_FALSE(QFile::exists(serviceFilePath()));
    EXPECT_TRUE(registeredCommand().isEmpty());
    try {
        // Has to throw, since the service file is gone by now; the next line is reached only when
        // it does not. An exception of another type leaves the try block and fails the test as
        // well.
        HelpViewObject::create();
        ADD_FAILURE() << "created without registration";
    } catch (const HelpViewError& error) {
        EXPECT_EQ(error.kind(), HelpViewError::Kind::NotRegistered);
    }
}

TEST_F(HelpViewServerTest, ExecLinesKeepOddProgramPaths)
{
    // A round trip through quoting and splitting. The first three paths hold characters that mean
    // something in an Exec line (a blank, a single quote, a double quote with a dollar sign); the
    // last needs no quoting at all.
    for (const QString& path : {QStringLiteral("/opt/kal mora/bin/Vuedoc"), QStringLiteral("/it's/here"),
                                QStringLiteral("/a\"b$c/Vuedoc"), QStringLiteral("/plain/Vuedoc")}) {
        const QStringList split = splitExecLine(quoteExecArgument(path) + QStringLiteral(" -Embedding"));
        EXPECT_EQ(split, QStringList({path, QStringLiteral("-Embedding")})) << qPrintable(path);
    }
    // Quoting that quoteExecArgument need not produce itself: the double quotes hold "/a b/c"
    // together and the backslash holds "x y", so the line gives two arguments where cutting at
    // each blank would give four.
    EXPECT_EQ(splitExecLine(QStringLiteral("\"/a b/c\" x\\ y")), QStringList({QStringLiteral("/a b/c"), QStringLiteral("x y")}));
    EXPECT_TRUE(splitExecLine(QStringLiteral("'unterminated")).isEmpty());
}

TEST_F(HelpViewServerTest, ShowsTopicsAndContextsAndReportsWhatItShows)
{
    const std::unique_ptr<HelpViewObject> view = HelpViewObject::create();
    const QString help = helptest::consoleHelpFile();

    // The window's number is kept, as the later calls for this file must return the same one.
    const qint32 window = view->HHelpA(0, help + QStringLiteral("::/connections.htm"), HH_DISPLAY_TOPIC);
    EXPECT_GT(window, 0);
    EXPECT_EQ(view->currentTopic(), help + QStringLiteral("::/connections.htm"));

    // The same file keeps its window.
    EXPECT_EQ(view->HHelpA(0, help, HH_HELP_CONTEXT, 1010), window);
    // The console's help assigns context 1010 to monitor.htm.
    EXPECT_EQ(view->currentTopic(), help + QStringLiteral("::/monitor.htm"));
    // The blank before "::" must not become part of the file name: the call finds the same window,
    // and currentTopic reports the path without it.
    EXPECT_EQ(view->HHelpA(0, help + QStringLiteral(" ::/start.htm"), HH_DISPLAY_TOPIC), window);
    EXPECT_EQ(view->currentTopic(), help + QStringLiteral("::/start.htm"));
    // Here the topic comes as Data instead of after "::", with a section and without the leading
    // slash, which the reported topic has nevertheless.
    EXPECT_EQ(view->HHelpA(0, help, HH_DISPLAY_TOPIC, QStringLiteral("monitor.htm#trends")), window);
    EXPECT_EQ(view->currentTopic(), help + QStringLiteral("::/monitor.htm#trends"));
    EXPECT_EQ(view->HHelpA(0, help, HH_DISPLAY_INDEX, QStringLiteral("clearing")), window);
    EXPECT_EQ(view->HHelpA(0, help, HH_DISPLAY_TOC), window);
    EXPECT_EQ(view->HHelpA(0, help, HH_DISPLAY_TOPIC), window);   // the default topic
    EXPECT_EQ(view->currentTopic(), help + QStringLiteral("::/start.htm"));

    // What the file lacks or the viewer cannot do shows nothing new.
    EXPECT_EQ(view->HHelpA(0, help, HH_HELP_CONTEXT, 4711), 0);
    EXPECT_EQ(view->HHelpA(0, help + QStringLiteral("::/nothere.htm"), HH_DISPLAY_TOPIC), 0);
    EXPECT_EQ(view->HHelpA(0, help, HH_DISPLAY_SEARCH), 0);
    EXPECT_EQ(view->currentTopic(), help + QStringLiteral("::/start.htm"));

    // Closing needs no file name. Its 0 is the expected answer here, and afterwards there is no
    // last window to report a topic from.
    EXPECT_EQ(view->HHelpA(0, QString(), HH_CLOSE_ALL), 0);
    EXPECT_TRUE(view->currentTopic().isEmpty());
}

TEST_F(HelpViewServerTest, HelpFilesThatCannotBeShownGiveMinusOne)
{
    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("text.chm")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just text");
    // Closing flushes the buffered text to disk; the viewer is another process and would otherwise
    // find an empty file.
    text.close();
    QFile help(helptest::consoleHelpFile());
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    QFile cut(dir.filePath(QStringLiteral("cut.chm")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The first 300 bytes of the real help file: it begins like a genuine one and then breaks off,
    // so the failure comes later than with plain text.
    cut.write(help.read(300));
    cut.close();

    const std::unique_ptr<HelpViewObject> view = HelpViewObject::create();
    // Six names with three commands each make 18 calls. Context 1002 exists in the console's help,
    // so each -1 is due to the file and not to the number.
    for (const QString& file : {dir.filePath(QStringLiteral("missing.chm")), dir.filePath(QStringLiteral("missing.chm::/start.htm")),
                                dir.path(), text.fileName(), cut.fileName(), QString()}) {
        for (const qint32 command : {qint32(HH_DISPLAY_TOPIC), qint32(HH_HELP_CONTEXT), qint32(HH_DISPLAY_TOC)})
            EXPECT_EQ(view->HHelpA(0, file, command, 1002), kNoHelp) << qPrintable(file) << " " << command;
    }
    // The viewer is still there and still shows help.
    EXPECT_GT(view->HHelpA(0, helptest::consoleHelpFile(), HH_HELP_CONTEXT, 1002), 0);
}

TEST_F(HelpViewServerTest, EveryObjectHasAProcessOfItsOwnThatEndsWithIt)
{
    // Both objects live at the same time, so their process ids cannot coincide through reuse.
    auto first = HelpViewObject::create();
    auto second = HelpViewObject::create();
    const qint64 firstPid = first->processId();
    const qint64 secondPid = second->processId();
    EXPECT_NE(firstPid, secondPid);
    EXPECT_GT(first->HHelpA(0, helptest::consoleHelpFile(), HH_HELP_CONTEXT, 1002), 0);
    EXPECT_GT(second->HHelpA(0, helptest::consoleHelpFile(), HH_HELP_CONTEXT, 1010), 0);
    EXPECT_TRUE(first->currentTopic().endsWith(QStringLiteral("::/connections.htm")));
    EXPECT_TRUE(second->currentTopic().endsWith(QStringLiteral("::/monitor.htm")));

    // Destroying the object releases it, and the process then ends by itself, which takes a
    // moment: hence the wait of up to ten seconds. The second process must not be touched by this.
    first.reset();
    EXPECT_TRUE(platform::process::waitForExit(firstPid, 10000));
    EXPECT_TRUE(platform::process::isRunning(secondPid));
    EXPECT_GT(second->HHelpA(0, helptest::consoleHelpFile(), HH_DISPLAY_TOC), 0);
}

TEST_F(HelpViewServerTest, TheViewerKeepsItsCurrentFolder)
{
    const auto view = HelpViewObject::create();
    // On Linux this link points to the working folder of the running process, so the test can look
    // at it from outside.
    const QString link = QStringLiteral("/proc/%1/cwd").arg(view->processId());
    const QString before = QFileInfo(link).symLinkTarget();
    ASSERT_FALSE(before.isEmpty());
    // If the viewer already stood in the help file's folder, an unchanged folder would prove
    // nothing.
    ASSERT_NE(QFileInfo(helptest::consoleHelpFile()).absolutePath(), before);
    EXPECT_GT(view->HHelpA(0, helptest::consoleHelpFile(), HH_DISPLAY_TOPIC), 0);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), before);
}

TEST_F(HelpViewServerTest, AGoneViewerIsReportedAsUnavailable)
{
    const auto view = HelpViewObject::create();
    // SIGKILL cannot be caught, so the viewer gets no chance to sign off from the bus. The wait
    // that follows keeps the call from racing with a process that is still ending.
    ASSERT_EQ(::kill(pid_t(view->processId()), SIGKILL), 0);
    ASSERT_TRUE(platform::process::waitForExit(view->processId(), 10000));
    // A vanished process is a return value, not a HelpViewError.
    EXPECT_EQ(view->HHelpA(0, helptest::consoleHelpFile(), HH_DISPLAY_TOPIC), kServerUnavailable);
}

TEST_F(HelpViewServerTest, ARegisteredProgramThatDoesNotStartIsReported)
{
    // Replaces the registration SetUp made. A program is named this time, so the error is
    // CannotStart and not NotRegistered, yet isServerError covers both.
    writeServiceFile(QStringLiteral("/nonexistent/folder/Vuedoc"));
    try {
        HelpViewObject::create();
        ADD_FAILURE() << "created";
    } catch (const HelpViewError& error) {
        EXPECT_EQ(error.kind(), HelpViewError::Kind::CannotStart);
        EXPECT_TRUE(error.isServerError());
    }
}
