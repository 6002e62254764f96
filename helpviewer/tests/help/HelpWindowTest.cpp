// The help window and the viewer behind HHelpA, in the test's own process;
// the screenshot of the console's help lands in <build>/screenshots.
#include "HelpTestSupport.h"

#include "helpviewer/HelpViewer.h"
#include "helpviewer/HelpWindow.h"
#include "helpviewer/chm/ChmFile.h"
#include "helpviewer/client/HelpViewProtocol.h"
#include "ui/SkinManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

using namespace helpview;

namespace {

// Opens the shipped help without Vuedoc or the bus; the window takes ownership of the ChmFile.
std::unique_ptr<HelpWindow> consoleHelpWindow()
{
    return std::make_unique<HelpWindow>(std::make_unique<ChmFile>(helptest::consoleHelpFile()));
}

// Looks at every seventh pixel in both directions, which is enough to tell a drawn window from a
// blank one: a picture of 900 by 600 pixels gives 129 times 86, that is 11094 samples.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace

TEST(HelpWindowTest, ScreenshotOfTheConsoleHelp)
{
    TCommonSkinManager::SetSkinKind(TCommonSkinManager::skBlue);   // as Vuedoc shows it
    auto window = consoleHelpWindow();
    ASSERT_TRUE(window->showTopic(QStringLiteral("monitor.htm")));
    window->resize(900, 600);
    window->present();
    // No event loop runs in the test, so the pending layout and paint events are handled here
    // before the window is examined.
    QApplication::processEvents();

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kalmora Console Help"));
    EXPECT_TRUE(window->browser()->toPlainText().contains(QStringLiteral("The health monitor")));
    // Nobody clicked in the tree: showTopic itself has to select the matching contents item. The
    // null check is fatal because the next line uses the item.
    ASSERT_NE(window->contentsTree()->currentItem(), nullptr);
    EXPECT_EQ(window->contentsTree()->currentItem()->text(0), QStringLiteral("The health monitor"));
    EXPECT_EQ(window->contentsTree()->topLevelItemCount(), 2);
    EXPECT_GE(window->indexList()->count(), 5);

    const QImage picture = window->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(distinctColours(picture), 20);   // text, tree and bars, not a blank window
    // The test program's folder lies one level below the build folder, hence the "..". mkpath also
    // succeeds when the folder is already there.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/vuedoc-kl7-monitor.png");
    ASSERT_TRUE(picture.save(path)) << qPrintable(path);
    std::printf("screenshot: %s\n", qPrintable(QDir::cleanPath(path)));
}

TEST(HelpWindowTest, LinksContentsAndIndexLeadToTheirTopics)
{
    auto window = consoleHelpWindow();
    ASSERT_TRUE(window->showTopic(QStringLiteral("start.htm")));

    // Emitting the signal stands in for a click, and the window's handler has run by the time the
    // next line looks at the topic.
    Q_EMIT window->browser()->anchorClicked(QUrl(QStringLiteral("connections.htm")));
    EXPECT_EQ(window->currentTopic(), QStringLiteral("/connections.htm"));
    EXPECT_EQ(window->contentsTree()->currentItem()->text(0), QStringLiteral("Connections"));
    // A link in the long form, with protocol and file name before "::"; only the part behind it
    // becomes the current topic.
    Q_EMIT window->browser()->anchorClicked(QUrl(QStringLiteral("ms-its:kl7.chm::/monitor.htm")));
    EXPECT_EQ(window->currentTopic(), QStringLiteral("/monitor.htm"));
    // The history is start, connections, monitor, so one step back is connections.
    window->browser()->backward();
    EXPECT_EQ(window->currentTopic(), QStringLiteral("/connections.htm"));

    // The contents item of a section.
    QTreeWidgetItem* clearing = window->contentsTree()->topLevelItem(0)->child(1);
    // Guards the fixed positions used above: a reordered table of contents fails here and not with
    // a puzzling topic below.
    ASSERT_EQ(clearing->text(0), QStringLiteral("Clearing a connection"));
    Q_EMIT window->contentsTree()->itemClicked(clearing, 0);
    EXPECT_EQ(window->currentTopic(), QStringLiteral("/connections.htm#clear"));

    // The index finds the first keyword that begins with the text.
    window->showIndexTab(QStringLiteral("TRE"));
    EXPECT_EQ(window->navigation()->currentIndex(), 1);
    ASSERT_NE(window->indexList()->currentItem(), nullptr);
    EXPECT_EQ(window->indexList()->currentItem()->text().trimmed(), QStringLiteral("trends"));
    Q_EMIT window->indexList()->itemActivated(window->indexList()->currentItem());
    EXPECT_EQ(window->currentTopic(), QStringLiteral("/monitor.htm#trends"));

    // A topic the file lacks changes nothing.
    EXPECT_FALSE(window->showTopic(QStringLiteral("nothere.htm")));
    EXPECT_EQ(window->currentTopic(), QStringLiteral("/monitor.htm#trends"));
}

TEST(HelpWindowTest, TheViewerKeepsOneWindowPerFile)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.chm"));
    // The copy has the same content under another path, so two windows show that the path tells
    // files apart.
    ASSERT_TRUE(QFile::copy(helptest::consoleHelpFile(), copy));
    HelpViewer viewer;

    const qint32 first = viewer.HHelpA(helptest::consoleHelpFile(), HH_HELP_CONTEXT, 1002);
    EXPECT_GT(first, 0);
    EXPECT_EQ(viewer.HHelpA(helptest::consoleHelpFile(), HH_DISPLAY_TOC, 0), first);
    const qint32 second = viewer.HHelpA(copy + QStringLiteral("::/monitor.htm"), HH_DISPLAY_TOPIC, 0);
    // Numbers grow with each new window, which lets the test recognise a new one.
    EXPECT_GT(second, first);
    EXPECT_EQ(viewer.windows().size(), 2);
    EXPECT_EQ(viewer.currentTopic(), copy + QStringLiteral("::/monitor.htm"));

    // A failed call keeps the open window; a failed first call leaves none.
    EXPECT_EQ(viewer.HHelpA(helptest::consoleHelpFile(), HH_HELP_CONTEXT, 4711), 0);
    EXPECT_EQ(viewer.windows().size(), 2);
    viewer.HHelpA(QString(), HH_CLOSE_ALL, 0);
    EXPECT_TRUE(viewer.windows().isEmpty());
    // The copy itself opens but lacks context 4711. As no window was open for it, none may stay
    // behind, whereas the earlier failure kept the existing windows.
    EXPECT_EQ(viewer.HHelpA(copy, HH_HELP_CONTEXT, 4711), 0);
    EXPECT_TRUE(viewer.windows().isEmpty());

    // A window the user closed is opened anew.
    const qint32 third = viewer.HHelpA(copy, HH_DISPLAY_TOPIC, 0);
    ASSERT_EQ(viewer.windows().size(), 1);
    viewer.windows().first()->close();
    // Qt carries out deleteLater from a running event loop, which this test lacks, so the deferred
    // deletions are sent by hand. Only then has the closed window left the viewer's list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.windows().isEmpty());
    // A number above the third shows a new window and that the closed one's number is not handed
    // out again.
    EXPECT_GT(viewer.HHelpA(copy, HH_DISPLAY_TOPIC, 0), third);
}
