// F1 in Trendbook's main window, as the program sets its help up: a help
// viewer of its own (Vuedoc on the session bus) starts and shows the main
// window's topic of Trendbook's help file.
#include "trendviewer/tests/TrendbookFixture.h"

#include "helpviewer/client/HelpViewClient.h"
#include "testsupport/TestSupport.h"
#include "trendviewer/TrendbookProgram.h"
#include "ui/HelpViewAdapter.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTest>

using namespace trendbooktest;

namespace {

class TrendbookHelpKey : public TrendbookFixture {
protected:
    void TearDown() override
    {
        DoneHelpViewer();
        TrendbookFixture::TearDown();
    }
};

} // namespace

TEST_F(TrendbookHelpKey, F1InTheMainWindowShowsItsTopicInTheHelpViewer)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session (scripts/test does)";
    ASSERT_TRUE(StartWindow());
    InstallTrendbookHelp(window->Help());
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClick(target, Qt::Key_F1);
    QString topic;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        helpview::HelpViewObject* viewer = CurrentHelpViewObject();
        topic = viewer ? viewer->currentTopic() : QString();
        return !topic.isEmpty();
    }, 30000)) << "no help viewer showed a topic";
    EXPECT_TRUE(topic.endsWith(QStringLiteral("Trendbook.chm::/trendbook.htm"))) << topic.toStdString();
}
