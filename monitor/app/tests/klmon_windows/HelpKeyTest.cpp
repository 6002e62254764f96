// F1 and Help > Contents in klmon's main window, with the help viewer the
// program starts: a Vuedoc of its own on the session bus shows the
// monitor's topic of the console's help file.
#include "monitor/app/KlDataModule.h"
#include "monitor/app/KlMonMain.h"
#include "shell/IntfRegistry.h"
#include "helpviewer/client/HelpViewClient.h"
#include "testsupport/TestSupport.h"
#include "ui/HelpViewAdapter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QTest>

namespace {

QString ShownTopic()
{
    QString topic;
    testsupport::waitUntil([&] {
        helpview::HelpViewObject* viewer = CurrentHelpViewObject();
        topic = viewer ? viewer->currentTopic() : QString();
        return !topic.isEmpty();
    }, 30000);
    return topic;
}

} // namespace

TEST(KlmonHelpKey, F1InTheMainWindowShowsTheMonitorsTopicInTheHelpViewer)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session (scripts/test does)";
    TKlDataModule data;
    TIntfRegList plugins;
    {
        TKlMonMain window(&data.UserConfigStorage, plugins, false);
        InitHelpViewer(window.Help().Manager());
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, Qt::Key_F1);
        const QString topic = ShownTopic();
        EXPECT_TRUE(topic.endsWith(QStringLiteral("kl7.chm::/klmon.htm"))) << topic.toStdString();

        // Help > Contents shows the help file's contents in the same viewer.
        const qint64 viewer = CurrentHelpViewObject() ? CurrentHelpViewObject()->processId() : 0;
        window.findChild<QAction*>(QStringLiteral("acnContents"))->trigger();
        EXPECT_EQ(CurrentHelpViewObject() ? CurrentHelpViewObject()->processId() : -1, viewer);
        EXPECT_TRUE(ShownTopic().contains(QStringLiteral("kl7.chm::/"))) << ShownTopic().toStdString();
        DoneHelpViewer();
    }
}
