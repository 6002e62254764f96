// The interface side of the application utilities: message boxes, the
// busy cursor, web links, bar merging and the guarded application.
#include "foundation/FatalError.h"
#include "testsupport/TestSupport.h"
#include "ui/BarMerging.h"
#include "ui/BusyCursor.h"
#include "ui/GoToWeb.h"
#include "ui/MessageBoxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace {

// These tests drive the interface helpers inside the running application and read the outcome from
// Qt's own objects. Several of them touch state that the whole process shares, namely the override
// cursor, the message box handlers and the URL handlers, and they put it back before they end. For
// the bar merging, addTagged fills bars with numbered actions and captions reads their order back
// as text. The guarded application is tried in a child process, which is judged by its output and
// the way it ends.
QStringList captions(QWidget* bar)
{
    QStringList names;
    for (QAction* action : bar->actions())
        names << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return names;
}

// The owner, not the bar, keeps the action alive: adding an action to a widget does not hand it
// over. The tag has to be set before the bars are merged, since it decides the action's place.
QAction* addTagged(QWidget* bar, const QString& text, int tag, QObject* owner)
{
    auto* action = new QAction(text, owner);
    SetActionTag(action, tag);
    bar->addAction(action);
    return action;
}

// Stands in for the browser and collects the addresses it is given. QDesktopServices calls the
// slot by name, which needs Q_OBJECT and the moc include at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

TEST(BusyCursor, OnlyTheOutermostPopRestoresAndWorkersChangeNothing)
{
    // A cursor left over from elsewhere would make the later checks meaningless, so the test stops
    // here if there is one.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    PushCursor();
    PushCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Two pushes and one pop leave a depth of one, so the wait cursor stays.
    PopCursor();
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);

    std::unique_ptr<QThread> worker(QThread::create([] { PopCursor(); PopCursor(); PushCursor(); }));
    worker->start();
    // The worker has finished before the cursor is looked at again. The depth must still be one,
    // so that the next pop on the main thread clears it.
    worker->wait();
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);

    PopCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    PopCursor(); // an unmatched pop is harmless
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(MessageBoxes, ErrorBoxShowsTheTextWithLineBreaksAndCaption)
{
    InstallUiMessageBoxes();
    QString seenText, seenTitle;
    bool onTop = false;
    // Queued before the box opens, because ShowErrorBox does not return until the box is closed.
    // The call runs in the box's event loop, notes what is shown and accepts the box to let the
    // test go on.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                seenText = box->text();
                seenTitle = box->windowTitle();
                onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                box->accept();
            }
        }
    });
    ShowErrorBox(QStringLiteral("Initialization failed. x.\rApplication will be terminated."));
    EXPECT_EQ(seenText, QStringLiteral("Initialization failed. x.\nApplication will be terminated."));
    EXPECT_EQ(seenTitle, QStringLiteral("Error"));
    EXPECT_TRUE(onTop);
    // The handlers belong to the whole process, so they are emptied for the tests that follow.
    SetMessageBoxHandler({});
    SetDestroyFormsHandler({});
}

TEST(GoToWeb, OpensWebAddressesThroughTheDesktop)
{
    UrlCatcher catcher;
    // Both schemes lead to the catcher, so no browser is started whichever one Execute picks.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    TGoToWeb link;
    link.Url = QStringLiteral("https://example.org/kalmora?a=1&b=2");
    EXPECT_TRUE(link.Execute());
    link.Url = QStringLiteral("www.example.org");
    EXPECT_TRUE(link.Execute());
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].toString(), QStringLiteral("https://example.org/kalmora?a=1&b=2"));
    // Without a scheme QUrl would take the whole text as a path and leave the host empty, so a
    // filled host shows that the address was completed before it was opened.
    EXPECT_EQ(catcher.urls[1].host(), QStringLiteral("www.example.org"));
    for (const char* bad : {"", "   ", "file:///usr/bin/xterm"}) {
        link.Url = QString::fromLatin1(bad);
        EXPECT_FALSE(link.Execute()) << bad;
    }
    // The catcher lives on this stack frame, so the handlers are taken off before it goes.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

TEST(BarMerging, MergesByTagAndCaptionAndUnmergesAll)
{
    QMainWindow host;
    QToolBar* hostBar = host.addToolBar(QStringLiteral("Tools"));
    hostBar->setObjectName(QStringLiteral("ToolsBar"));
    // The host's tags 10 and 30 leave gaps for the page's 20 and 40, so a correct merge
    // interleaves the two bars.
    addTagged(hostBar, QStringLiteral("Refresh"), 10, &host);
    addTagged(hostBar, QStringLiteral("Print"), 30, &host);
    QMenu* hostView = host.menuBar()->addMenu(QStringLiteral("&View"));
    addTagged(hostView, QStringLiteral("Status bar"), 10, &host);

    QWidget page;
    QToolBar pageBar(&page);
    pageBar.setObjectName(QStringLiteral("PageBar"));
    addTagged(&pageBar, QStringLiteral("Load NLM"), 20, &page);
    addTagged(&pageBar, QStringLiteral("Unload NLM"), 40, &page);
    QMenuBar pageMenus(&page);
    // Matches the host's "&View" although case and shortcut mark differ, so its action joins that
    // menu. Tag 5 then goes ahead of the host's 10. "NLM" has no counterpart and becomes a menu of
    // its own.
    QMenu* pageView = pageMenus.addMenu(QStringLiteral("VIEW"));
    addTagged(pageView, QStringLiteral("Details"), 5, &page);
    QMenu* pageNlm = pageMenus.addMenu(QStringLiteral("NLM"));

    // The bar names are given in lower case on purpose: they are found whatever their case.
    MergeComponentBar(&host, &page, QStringLiteral("toolsbar"), true, QStringLiteral("pagebar"));
    EXPECT_EQ(captions(hostBar), (QStringList{QStringLiteral("Refresh"), QStringLiteral("|"),
                                              QStringLiteral("Load NLM"), QStringLiteral("Print"),
                                              QStringLiteral("Unload NLM")}));
    EXPECT_EQ(captions(hostView), (QStringList{QStringLiteral("Details"), QStringLiteral("Status bar")}));
    EXPECT_EQ(captions(host.menuBar()), (QStringList{QStringLiteral("&View"), QStringLiteral("NLM")}));
    EXPECT_TRUE(pageBar.isHidden());
    Q_UNUSED(pageNlm);

    // Everything the merge brought in must go, including the separator and the added menu.
    UnmergeComponentBar(&host, &page, QStringLiteral("ToolsBar"), QStringLiteral("PageBar"));
    EXPECT_EQ(captions(hostBar), (QStringList{QStringLiteral("Refresh"), QStringLiteral("Print")}));
    EXPECT_EQ(captions(hostView), QStringList{QStringLiteral("Status bar")});
    EXPECT_EQ(captions(host.menuBar()), QStringList{QStringLiteral("&View")});
}

TEST(BarMerging, CheckSubItemButtonChecksTheFirstWithTheTag)
{
    QMenu menu;
    QObject owner;
    QAction* a = addTagged(&menu, QStringLiteral("a"), 1, &owner);
    QAction* b = addTagged(&menu, QStringLiteral("b"), 2, &owner);
    QAction* c = addTagged(&menu, QStringLiteral("c"), 2, &owner);
    // Two actions carry tag 2 and just the first may be checked. addTagged does not make actions
    // checkable, so b reading as checked also shows that it became so on the way.
    CheckSubItemButton(&menu, 2);
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
    EXPECT_FALSE(c->isChecked());
}

TEST(GuardedApplication, ExpectedFailuresGetABoxAndFaultsAReportAndTheProgramGoesOn)
{
    QProcess child;
    // A separate process, so that a crash would end the child and show in its exit status, not
    // take the tests down.
    child.start(testsupport::helperPath(QStringLiteral("ui_guarded_child")), {});
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // The order matters: "still running" after both boxes shows that the program outlived both
    // failures.
    EXPECT_EQ(out, QStringLiteral("box: Cannot open file \"x.tsk\"\nbox: broken invariant\nstill running\n"));
    EXPECT_TRUE(child.readAllStandardError().contains("logic_error in event loop: broken invariant"));
}

#include "AppUiTest.moc"
