// A long read in the single tree: the demo's Accounts container holds 151
// objects (150 users and a group), read on the main thread while the
// browser shows its progress and offers "Cancel".
#include "shell/directory/NDSObjectwin.h"
#include "SimFixture.h"

#include "netware/client/NWClient.h"
#include "platform/nwwire/Roles.h"

#include "ui/ExLabel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using Node = TNWObjectsTree::Node;

// Longer than the 350 ms between two progress steps that the first test checks, so a read of
// several pages has time to show more than one.
constexpr std::uint32_t ReplyDelayMs = 400; // each page of the listing

// The placeholder sits in the same child list as real objects, so it has to be left out of the
// count.
int objects(Node* node)
{
    int n = 0;
    for (auto& c : node->children)
        n += c->kind == TNWObjectsModel::PlaceholderKind ? 0 : 1;
    return n;
}

// What the browser shows each time it lets events in during a read.
struct Step {
    QString status;
    int progress;
    bool cancelShown;
    bool treeEnabled;
    bool toolBarShown;
};

struct LongScan {
    TNDSObjectwin win{nullptr};
    Node* accounts = nullptr;
    LongScan()
    {
        win.SetPrefDisplayMode(TDSDisplayMode::dsdmTree);
        win.SetConnRef(dirtest::treeServer());
        win.resize(560, 380);
        // The steps record isVisible(), which answers false for the children of a window that is
        // not shown.
        win.show();
        win.ObjectsTree()->SelectPath("accounts.hq.corp");
        accounts = win.ObjectsTree()->SelectedNode();
    }
    // Expands Accounts (the user's click) with every listing reply held back.
    QList<Step> expand(const std::function<void()>& atFirstStep = {})
    {
        QList<Step> steps;
        QTimer watch;
        // With an interval of 0 the timer fires whenever events are processed, so it samples the
        // window each time the read lets events in. It runs only around the expand call below,
        // which returns when the read is over.
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // A step is what one repaint shows: record each once.
            if (!steps.isEmpty() && steps.last().status == win.StatusLabel()->text())
                return;
            steps << Step{win.StatusLabel()->text(), win.ProgressBar()->value(), win.CancelButton()->isVisible(),
                          win.ObjectsTree()->isEnabled(), win.ToolBarShown()};
            // Runs once, after the first step is recorded, so what the callback does cannot change
            // that step.
            if (steps.size() == 1 && atFirstStep)
                atFirstStep();
        });
        EXPECT_EQ(nwclient::SimSetFault(nwwire::Role::DirListSubordinates, 0, ReplyDelayMs, false, 0), 0);
        watch.start();
        win.ObjectsTree()->expand(win.ObjectsTree()->Model()->indexOf(accounts));
        watch.stop();
        // The delay would otherwise slow later reads too; each call of this method sets it anew.
        nwclient::SimClearFaults();
        return steps;
    }
};

} // namespace

// The two halves depend on each other: the first cuts a read short, and the second expands the
// same node again, relying on the placeholder that was left behind.
TEST(BrowserLongScan, ProgressEvery350MsAndCancelStopsTheRead)
{
    LongScan s;
    ASSERT_TRUE(s.accounts);
    ASSERT_TRUE(s.accounts->hasPlaceholder());
    ASSERT_EQ(s.accounts->subordinates, 151u);

    // Cancel at the first progress step; a click elsewhere is held back.
    QPushButton elsewhere(QStringLiteral("Elsewhere"));
    // A window of its own, shown so that a click on it would count if input were not held back.
    elsewhere.show();
    int elsewhereClicks = 0;
    QObject::connect(&elsewhere, &QPushButton::clicked, [&] { ++elsewhereClicks; });
    QList<Step> cancelled = s.expand([&] {
        QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));
        s.win.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/browser-long-scan.png"));
        QTest::mouseClick(&elsewhere, Qt::LeftButton);
        QTest::mouseClick(s.win.CancelButton(), Qt::LeftButton);
    });
    ASSERT_FALSE(cancelled.isEmpty()) << "the read let events in";
    EXPECT_EQ(elsewhereClicks, 0) << "only Cancel takes input during the read";
    EXPECT_LT(objects(s.accounts), 151) << "the read stopped early";
    EXPECT_TRUE(s.accounts->hasPlaceholder()) << "a cut-short level is read again next time";
    EXPECT_FALSE(s.win.CancelButton()->isVisible());
    EXPECT_FALSE(s.win.ProgressBar()->isVisible());
    EXPECT_TRUE(s.win.ObjectsTree()->isEnabled());
    EXPECT_TRUE(s.win.ContextLabel()->isEnabled());
    EXPECT_TRUE(s.win.ToolBarShown());

    // The next expansion reads the level in full, showing the count.
    s.win.ObjectsTree()->collapse(s.win.ObjectsTree()->Model()->indexOf(s.accounts));
    QElapsedTimer clock;
    clock.start();
    QList<Step> steps = s.expand();
    qint64 elapsed = clock.elapsed();
    EXPECT_EQ(objects(s.accounts), 151);
    EXPECT_FALSE(s.accounts->hasPlaceholder());
    ASSERT_FALSE(steps.isEmpty());
    // A read of 1700 ms allows 1700 / 350 + 1 = 5 steps; the 1 makes up for the integer division.
    EXPECT_LE(steps.size(), elapsed / 350 + 1) << "at most one step every 350 ms";
    QRegularExpression reading(QStringLiteral("^Reading: (\\d+) from 151$"));
    // Starting from 0 also demands that the first step already reports at least one object.
    int last = 0;
    for (const Step& step : steps) {
        QRegularExpressionMatch m = reading.match(step.status);
        ASSERT_TRUE(m.hasMatch()) << step.status.toStdString();
        int count = m.captured(1).toInt();
        EXPECT_GT(count, last) << "the count grows";
        EXPECT_LE(count, 151);
        // The bar shows rounded percent: 75 of 151 is 49.67 and gives 50.
        EXPECT_EQ(step.progress, std::lround(100.0 * count / 151));
        EXPECT_TRUE(step.cancelShown);
        EXPECT_FALSE(step.treeEnabled);
        EXPECT_FALSE(step.toolBarShown);
        last = count;
    }
    EXPECT_EQ(s.win.StatusLabel()->text(), "0 objects selected");
    EXPECT_TRUE(s.win.ObjectsTree()->isEnabled());
    EXPECT_FALSE(s.win.ProgressBar()->isVisible());

}

TEST(BrowserLongScan, AHiddenStatusLineShowsForTheReadOnly)
{
    LongScan s;
    ASSERT_TRUE(s.accounts);
    s.win.SetShowStatusLine(false);
    EXPECT_FALSE(s.win.StatusLineShown());
    bool shownAtEveryStep = true;
    QList<Step> steps = s.expand();
    // Without a step the loop below would not run and shownAtEveryStep would stay true, proving
    // nothing.
    ASSERT_FALSE(steps.isEmpty());
    for (const Step& step : steps)
        shownAtEveryStep &= step.cancelShown;
    EXPECT_TRUE(shownAtEveryStep) << "Cancel is on the status line";
    EXPECT_EQ(objects(s.accounts), 151);
    EXPECT_FALSE(s.win.StatusLineShown()) << "hidden again after the read";
    // ShowStatusLine is the setting and StatusLineShown what is on screen; the read may change the
    // second for a while but must leave the first as it was.
    EXPECT_FALSE(s.win.ShowStatusLine());
}
