// The "Please Wait..." box: its size and place, its line, its animation,
// that only its owner ends it, and that it is gone once Execute returns.
#include "ui/ConnectingDlg.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

namespace {

// Runs the waiting box in its blocking Execute call and inspects or ends it from timers that were
// started beforehand. Execute returns true after a plain Finish, and false after a rejection or
// when the window is closed from outside. By the time it returns the box has deleted itself, so
// the tests hold it in a QPointer, which turns null then.
TEST(ConnectingDlg, ShowsTheServerCentredOnItsWindowUntilItsOwnerClosesIt)
{
    QMainWindow window;
    window.setGeometry(100, 80, 900, 600);
    window.show();
    QPointer<TConnectingDlg> box = new TConnectingDlg(&window);
    bool checked = false;
    int firstFrame = -1;
    QTimer::singleShot(50, [&] {
        // This assertion leaves only the lambda and not the test, which is why the flag set at its
        // end is checked after Execute.
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->isModal());
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Please Wait..."));
        EXPECT_EQ(box->size(), QSize(320, 60));
        EXPECT_FALSE(box->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_LE((box->frameGeometry().center() - window.frameGeometry().center()).manhattanLength(), 2);
        EXPECT_EQ(box->Text(), QStringLiteral("Searching for server: FS1"));
        EXPECT_EQ(box->ShownText(), box->Text()) << "a short line is not cut";
        firstFrame = box->Frame();
        // Escape does not end the wait.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
        EXPECT_TRUE(box->isVisible());
        checked = true;
    });
    // The box is finished from here; without this timer Execute would keep waiting, as Escape does
    // not end it.
    QTimer::singleShot(400, [&] {
        ASSERT_TRUE(box);
        EXPECT_GT(box->Frame(), firstFrame) << "the picture moves every 50 ms";
        EXPECT_LT(box->Frame(), TConnectingDlg::Frames);
        box->Finish();
    });
    EXPECT_TRUE(box->Execute(QStringLiteral("FS1")));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(box.isNull()) << "the box frees itself when it closes";
}

TEST(ConnectingDlg, ALongNameIsCutAtItsEndAndARejectionReturnsFalse)
{
    QPointer<TConnectingDlg> box = new TConnectingDlg(nullptr);
    // Sixty wide letters do not fit into the fixed width of the box. ShownText is then the
    // shortened form, while Text keeps the full line.
    const QString name = QString(60, QLatin1Char('W'));
    QTimer::singleShot(50, [&] {
        ASSERT_TRUE(box);
        const QString shown = box->ShownText();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Searching for server: W"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_LT(shown.size(), box->Text().size());
        box->Finish(QDialog::Rejected);
    });
    EXPECT_FALSE(box->Execute(name));
    EXPECT_TRUE(box.isNull());
}

TEST(ConnectingDlg, AProgramThatShutsDownClosesIt)
{
    QPointer<TConnectingDlg> box = new TConnectingDlg(nullptr);
    QTimer::singleShot(50, [&] {
        ASSERT_TRUE(box);
        // Closing the window counts as a refusal, so the caller sees the same false as after
        // Finish(QDialog::Rejected).
        box->close();
    });
    EXPECT_FALSE(box->Execute(QStringLiteral("FS1")));
    EXPECT_TRUE(box.isNull());
}

} // namespace
