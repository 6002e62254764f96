// The "Progress" window: the work starts once the window shows, "Abort"
// ends it at its next step, a failure is shown and keeps the window until
// "Abort", and the owner window cannot start a second command meanwhile.
#include "ui/ProgressDlg.h"

#include "foundation/EAbort.h"
#include "foundation/Exception.h"
#include "foundation/FatalError.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

namespace {

// Collects the error boxes instead of showing them.
class CapturedBoxes {
public:
    CapturedBoxes()
    {
        // The handler captures this, so the object must stay in place for as long as the handler
        // is installed.
        SetMessageBoxHandler([this](const QString& text, const QString&, MessageBoxKind) { texts.append(text); });
    }
    // Takes the handler out again, as it would otherwise point to a destroyed object when a later
    // test shows a box.
    ~CapturedBoxes() { SetMessageBoxHandler({}); }
    QStringList texts;
};

TEST(ProgressDlg, RunsItsWorkOnceShownAndClosesWhenItEnds)
{
    QMainWindow owner;
    owner.show();
    // The flags start at the opposite of what is expected, so work that never ran would fail the
    // checks below.
    bool ownerEnabledDuringWork = true;
    bool shownDuringWork = false;
    QString caption;
    int steps = 0;
    // The call returns only when the run is over, which is why the work may capture locals by
    // reference.
    const bool done = RunWithProgress(
        QStringLiteral("Deleting files..."),
        [&](TProgressDlg& dlg) {
            shownDuringWork = dlg.isVisible();
            caption = dlg.windowTitle();
            ownerEnabledDuringWork = owner.isEnabled();
            dlg.ProgressLabel()->setText(QStringLiteral("FS1"));
            for (int i = 0; i < 4; ++i) {
                dlg.Progress(12.4);
                ++steps;
            }
            // Four steps of 12.4 make 49.6, shown as 50. Rounding each step to 12 first would end
            // at 48, and cutting off the fraction of the total would give 49.
            EXPECT_EQ(dlg.Bar()->value(), 50) << "the bar shows the rounded running total";
            EXPECT_FALSE(dlg.Aborted());
        },
        &owner);
    EXPECT_TRUE(done);
    EXPECT_EQ(steps, 4);
    EXPECT_TRUE(shownDuringWork) << "the work starts only once the window shows";
    EXPECT_EQ(caption, QStringLiteral("Deleting files..."));
    EXPECT_FALSE(ownerEnabledDuringWork) << "no second command can start from the owner";
    EXPECT_TRUE(owner.isEnabled()) << "the owner is usable again afterwards";
}

TEST(ProgressDlg, AbortEndsTheWorkAtItsNextStepAndKeepsWhatWasDone)
{
    // "Abort" by click, Esc, and a close request all stop the work the same way.
    const QList<std::function<void(TProgressDlg&)>> presses = {
        [](TProgressDlg& dlg) { dlg.AbortButton()->click(); },
        [](TProgressDlg& dlg) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dlg, &escape);
        },
        [](TProgressDlg& dlg) { dlg.close(); },
    };
    for (int p = 0; p < presses.size(); ++p) {
        // Adds the index of the press to a failure message, since all three share the same checks.
        SCOPED_TRACE(p);
        CapturedBoxes boxes;
        int doneSteps = 0;
        bool visibleAfterPress = false;
        const bool done = RunWithProgress(
            QStringLiteral("Deleting directories..."),
            [&](TProgressDlg& dlg) {
                for (int i = 0; i < 100; ++i) {
                    if (i == 3) {
                        // The press is queued rather than made here, so it arrives while Progress
                        // handles events, as a user's click would. With &dlg as context, the timer
                        // cannot fire once the dialog is gone.
                        QTimer::singleShot(0, &dlg, [&, i] {
                            presses[p](dlg);
                            // Read while the work is still on the stack below this call: the press
                            // only requests the abort and does not hide the window.
                            visibleAfterPress = dlg.isVisible();
                        });
                    }
                    dlg.Progress(1);
                    ++doneSteps;
                }
            },
            nullptr);
        EXPECT_FALSE(done);
        // Steps 0, 1 and 2 are counted. At i == 3 the press is handled inside Progress, which then
        // throws before doneSteps is raised.
        EXPECT_EQ(doneSteps, 3) << "the step after the press raises the silent abort";
        EXPECT_TRUE(visibleAfterPress) << "the window waits for the work to return";
        EXPECT_TRUE(boxes.texts.isEmpty()) << "an abort is silent";
    }
}

TEST(ProgressDlg, AFailingWorkIsShownAndTheWindowStaysUntilAbort)
{
    QMainWindow owner;
    owner.show();
    CapturedBoxes boxes;
    // Kept outside the work, because the timer fires after the work has thrown and its frame is
    // gone.
    TProgressDlg* running = nullptr;
    bool stillShown = false;
    bool ownerStillDisabled = false;
    QTimer watcher;
    const bool done = RunWithProgress(
        QStringLiteral("Cleaning directories..."),
        [&](TProgressDlg& dlg) {
            running = &dlg;
            dlg.Progress(10);
            // After the failure is shown, look again and then press "Abort".
            QTimer::singleShot(100, &dlg, [&] {
                stillShown = running->isVisible();
                ownerStillDisabled = !owner.isEnabled();
                // After a failure the window waits for "Abort", so without this click
                // RunWithProgress would not return.
                running->AbortButton()->click();
            });
            throw Exception(QStringLiteral("Error deleting file\rAccess denied"));
        },
        &owner);
    EXPECT_FALSE(done);
    // One box only: the failure is shown once and the later "Abort" adds none. The check is an
    // ASSERT because the next line indexes the list.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("Error deleting file\rAccess denied"));
    EXPECT_TRUE(stillShown);
    EXPECT_TRUE(ownerStillDisabled);
    EXPECT_TRUE(owner.isEnabled());

    // A failure that is not one of ours is shown the same way.
    const bool plain = RunWithProgress(
        QStringLiteral("Progress"),
        [&](TProgressDlg& dlg) {
            // The timer has to be armed before the throw, since nothing after it in the work runs.
            QTimer::singleShot(50, &dlg, [&dlg] { dlg.AbortButton()->click(); });
            throw std::runtime_error("disk full");
        },
        nullptr);
    EXPECT_FALSE(plain);
    // The same CapturedBoxes serves both runs, so the second failure is entry 1.
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.texts[1], QStringLiteral("disk full"));
}

TEST(ProgressDlg, WithoutWorkItStaysOpenUntilAbort)
{
    TProgressDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Progress"));
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    bool shown = false;
    // Armed before Execute, which blocks until the dialog closes. With an empty work function
    // nothing but this click ends it, and the delay leaves time for the window to show.
    QTimer::singleShot(150, &dlg, [&] {
        shown = dlg.isVisible();
        dlg.AbortButton()->click();
    });
    EXPECT_EQ(dlg.Execute(QStringLiteral("Waiting"), {}), QDialog::Rejected);
    EXPECT_TRUE(shown);
    // The flag outlives Execute, so a caller can still ask afterwards how the run ended.
    EXPECT_TRUE(dlg.Aborted());

    // Executed again, the flag and the bar start afresh.
    bool freshFlag = false;
    // The same dialog is reused on purpose: a flag left over from the aborted run would show up
    // here. Work that returns normally closes the dialog as Accepted.
    EXPECT_EQ(dlg.Execute(QStringLiteral("Again"),
                          [&](TProgressDlg& d) {
                              // Tested inside the work, because the reset must have happened
                              // before the work starts.
                              freshFlag = !d.Aborted() && d.Bar()->value() == 0;
                          }),
              QDialog::Accepted);
    EXPECT_TRUE(freshFlag);
}

} // namespace
