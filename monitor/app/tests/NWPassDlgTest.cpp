// The eDirectory login dialog, driven as a user drives it.
#include "monitor/app/MonitorWindowEvents.h"
#include "monitor/app/NWPassDlg.h"
#include "monitor/app/tests/WindowTestSupport.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

using klmonwin::When;

// Call this before Execute or ExecuteFor: they block until the dialog ends, so the action has to
// be waiting already and runs while the dialog is open. The dialog is captured by reference and
// must outlive the wait.
void WhenShown(TNWPassDlg& dialog, std::function<void()> action)
{
    When([&dialog] { return dialog.isVisible(); }, std::move(action));
}

// Answers the next message box with the button, keeping its text.
void AnswerMessageBox(QMessageBox::StandardButton answer, QString* text)
{
    // Has to be set up before the click that opens the box, because that click does not return
    // until the box is answered.
    When([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
         [answer, text] {
             auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
             *text = box->text();
             // The text is copied first, since the click closes the box.
             box->button(answer)->click();
         });
}

// Finds the label through its buddy, which also proves that the label's shortcut leads to this
// field. The text keeps its "&"; a field without a label gives an empty string.
QString LabelOf(QWidget* field)
{
    for (QLabel* label : field->parentWidget()->findChildren<QLabel*>())
        if (label->buddy() == field)
            return label->text();
    return QString();
}

TEST(NWPassDlgTest, APresetLoginShowsAsterisksAndOkUneditedGivesThePresetBack)
{
    struct Case {
        const char* what;
        QString user;
        QString preset;
        QString shown;      // the password box's text
        bool okEnabled;
    };
    // The first row shows that the mask also appears for a known user whose password is empty, so
    // OK must hand back the empty text. The second has blanks around the name, which are trimmed
    // on return, and a password beyond Latin-1, which must come back unchanged.
    const Case cases[] = {
        {"a known user without a password", "admin.corp", "", TNWPassDlg::MaskText(), true},
        {"a known user with a password", " admin.corp ", "Zażółć 密码", TNWPassDlg::MaskText(), true},
        {"a password without a user", "", "pw", TNWPassDlg::MaskText(), false},
        {"nothing preset", "", "", "", false},
    };
    for (const Case& c : cases) {
        TNWPassDlg dialog;
        QString user = c.user;
        QString password = c.preset;
        WhenShown(dialog, [&] {
            EXPECT_EQ(dialog.edPassword->text(), c.shown) << c.what;
            EXPECT_EQ(dialog.edPassword->echoMode(), QLineEdit::Password);
            // ExecuteFor is given the tree, so the box holds that one entry and cannot be changed.
            EXPECT_FALSE(dialog.edTree->isEnabled()) << c.what;
            EXPECT_EQ(dialog.edTree->count(), 1);
            EXPECT_EQ(dialog.edTree->currentText(), QStringLiteral("CORP"));
            EXPECT_EQ(dialog.OKBtn->isEnabled(), c.okEnabled) << c.what;
            // A name alone enables OK, even in the last row, where the password stays empty.
            if (!c.okEnabled)
                QTest::keyClicks(dialog.edName, QStringLiteral("typed.user"));
            EXPECT_TRUE(dialog.OKBtn->isEnabled()) << c.what;
            dialog.OKBtn->click();
        });
        ASSERT_TRUE(dialog.ExecuteFor(QStringLiteral("CORP"), user, password)) << c.what;
        EXPECT_EQ(password, c.preset) << c.what;   // never the asterisks
        // " admin.corp " comes back as "admin.corp"; the rows that began without a user return the
        // typed name.
        EXPECT_EQ(user, c.okEnabled ? c.user.trimmed() : QStringLiteral("typed.user")) << c.what;
    }
}

TEST(NWPassDlgTest, AnEditedPasswordIsReturnedAndCancelAnswersFalse)
{
    TNWPassDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter eDirectory user name and password"));
    EXPECT_EQ(LabelOf(dialog.edTree), QStringLiteral("&eDirectory Tree:"));
    EXPECT_EQ(LabelOf(dialog.edName), QStringLiteral("&User Name (eDirectory name with full context):"));
    EXPECT_EQ(LabelOf(dialog.edPassword), QStringLiteral("&Password:"));
    EXPECT_EQ(dialog.OKBtn->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.CancelBtn->text(), QStringLiteral("Cancel"));

    QString user = QStringLiteral("admin.corp");
    QString password = QStringLiteral("old");
    WhenShown(dialog, [&] {
        // With everything selected, the typing replaces the asterisks instead of adding to them.
        dialog.edPassword->selectAll();
        QTest::keyClicks(dialog.edPassword, QStringLiteral("new P"));
        // Sent as text without a key code, so the letter does not depend on a matching key. The
        // three parts join to "new Pässword".
        QTest::sendKeyEvent(QTest::Click, dialog.edPassword, Qt::Key_unknown, QStringLiteral("ä"), Qt::NoModifier);
        QTest::keyClicks(dialog.edPassword, QStringLiteral("ssword"));
        dialog.OKBtn->click();
    });
    ASSERT_TRUE(dialog.ExecuteFor(QStringLiteral("CORP"), user, password));
    EXPECT_EQ(password, QStringLiteral("new Pässword"));

    // Cancel, Escape and closing the window all answer false and leave the
    // caller's values alone.
    const std::function<void(TNWPassDlg&)> endings[] = {
        [](TNWPassDlg& d) { d.CancelBtn->click(); },
        [](TNWPassDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](TNWPassDlg& d) { d.close(); },
    };
    // Each ending gets a new dialog, as the one before it has already been closed.
    for (const auto& end : endings) {
        TNWPassDlg other;
        QString u = QStringLiteral("admin.corp");
        QString p = QStringLiteral("kept");
        WhenShown(other, [&] {
            // Changes the name first; without an edit, unchanged values afterwards would prove
            // nothing.
            QTest::keyClicks(other.edName, QStringLiteral("x"));
            end(other);
        });
        EXPECT_FALSE(other.ExecuteFor(QStringLiteral("CORP"), u, p));
        EXPECT_EQ(u, QStringLiteral("admin.corp"));
        EXPECT_EQ(p, QStringLiteral("kept"));
    }
}

TEST(NWPassDlgTest, TheTreeListIsTheWorkstationsTreesSortedAndOkNeedsATree)
{
    TNWPassDlg dialog;
    dialog.SetTreeLister([] {
        // The six names come down to three: the blank one is dropped, " LAB " is trimmed and
        // equals LAB, and CORP equals the earlier corp when case is ignored. The first spelling
        // stays, and sorting gives ALPHA, corp, LAB.
        return QStringList{"LAB", "corp", "CORP", " ", "ALPHA", " LAB "};
    });
    QString tree = QStringLiteral("lab");
    QString user = QStringLiteral("admin.o=lab");
    QString password;
    WhenShown(dialog, [&] {
        QStringList items;
        for (int i = 0; i < dialog.edTree->count(); ++i)
            items.append(dialog.edTree->itemText(i));
        EXPECT_EQ(items, QStringList({"ALPHA", "corp", "LAB"}));
        EXPECT_TRUE(dialog.edTree->isEnabled());
        // The preset "lab" selects the entry whatever its case, and the list's spelling is shown.
        EXPECT_EQ(dialog.edTree->currentText(), QStringLiteral("LAB"));
        // Blanks count as no tree, just as they count as no name below.
        dialog.edTree->setEditText(QStringLiteral("  "));
        EXPECT_FALSE(dialog.OKBtn->isEnabled());
        // Entry 0 is ALPHA after sorting, the tree expected back at the end.
        dialog.edTree->setCurrentIndex(0);
        EXPECT_TRUE(dialog.OKBtn->isEnabled());
        dialog.edName->setText(QStringLiteral("   "));
        EXPECT_FALSE(dialog.OKBtn->isEnabled());
        dialog.edName->setText(QStringLiteral(" admin.o=alpha "));
        // Return goes to the dialog and not to a button, so this also checks that OK is the
        // default button.
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    ASSERT_TRUE(dialog.Execute(tree, user, password));
    EXPECT_EQ(tree, QStringLiteral("ALPHA"));
    EXPECT_EQ(user, QStringLiteral("admin.o=alpha"));
    EXPECT_TRUE(password.isEmpty());

    // Without a preset tree the first is chosen.
    TNWPassDlg second;
    // Given out of order, so that BRAVO proves the choice is made after sorting.
    second.SetTreeLister([] { return QStringList{"ZULU", "BRAVO"}; });
    QString none;
    WhenShown(second, [&] {
        EXPECT_EQ(second.edTree->currentText(), QStringLiteral("BRAVO"));
        second.CancelBtn->click();
    });
    EXPECT_FALSE(second.Execute(none, user, password));
}

TEST(NWPassDlgTest, ALoginThatFailsTheCheckIsKeptOnlyWhenTheUserSaysSo)
{
    // Both answers end the dialog; only the return value of ExecuteFor tells them apart.
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        TNWPassDlg dialog;
        QStringList checked;
        // The checker returns the reason for a failure, or an empty text when the login is good.
        dialog.SetCredentialChecker([&](const QString& tree, const QString& user, const QString& password) {
            checked.append(tree + "|" + user + "|" + password);
            return QStringLiteral("Invalid name or password (FD63)");
        });
        QString user = QStringLiteral("admin.corp");
        QString password = QStringLiteral("stored");
        QString question;
        WhenShown(dialog, [&] {
            // Set up inside the action, just before OK, because the question comes up while that
            // click is still running.
            AnswerMessageBox(answer, &question);
            dialog.OKBtn->click();
        });
        const bool kept = dialog.ExecuteFor(QStringLiteral("CORP"), user, password);
        EXPECT_EQ(kept, answer == QMessageBox::Yes);
        // One call only, and with the real password: the untouched box shows asterisks, but the
        // checker gets "stored".
        EXPECT_EQ(checked, QStringList{"CORP|admin.corp|stored"});
        EXPECT_EQ(question, QStringLiteral("Error checking name and password (Invalid name or password (FD63)).\n"
                                           "Do you want to save credentials anyway?"));
    }
    // A login that passes asks nothing.
    TNWPassDlg dialog;
    dialog.SetCredentialChecker([](const QString&, const QString&, const QString&) { return QString(); });
    QString user = QStringLiteral("admin.corp");
    QString password = QStringLiteral("good");
    WhenShown(dialog, [&] { dialog.OKBtn->click(); });
    EXPECT_TRUE(dialog.ExecuteFor(QStringLiteral("CORP"), user, password));
    EXPECT_EQ(password, QStringLiteral("good"));
}

TEST(NWPassDlgTest, TheLoginRequestShowsAHiddenOwnerFirstAndStaysOnTopCentred)
{
    QWidget owner;   // a hidden main window
    int showRequests = 0;
    // Starts as true, so the check at the end also fails if the request never arrives.
    bool dialogVisibleAtRequest = true;
    TNWPassDlg* shown = nullptr;
    TMonitorWindowEvents events;
    auto connection = QObject::connect(&events, &TMonitorWindowEvents::ShowMainWindowRequested,
                                       [&] {
                                           ++showRequests;
                                           // The dialog is a child of the owner, so not finding
                                           // one here shows that the request came before the
                                           // dialog was created.
                                           dialogVisibleAtRequest = owner.findChild<TNWPassDlg*>() != nullptr;
                                           owner.show();
                                       });
    // ShowNWLoginDialog creates the dialog itself, so the test has to look for it under the owner
    // and cannot use WhenShown. The search also fills shown for the action.
    When([&] { return (shown = owner.findChild<TNWPassDlg*>()) && shown->isVisible(); }, [&] {
        EXPECT_TRUE(shown->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(shown->isWindow());
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // Allows a few pixels for rounding and the window frame: 2 across and 2 down add up to 4
        // and pass, 3 and 2 do not.
        EXPECT_LE((shown->frameGeometry().center() - centre).manhattanLength(), 4);
        EXPECT_EQ(shown->edTree->currentText(), QStringLiteral("CORP"));
        shown->OKBtn->click();
    });
    QString user = QStringLiteral("admin.corp");
    QString password;
    const bool confirmed = ShowNWLoginDialog(events, &owner, QStringLiteral("CORP"), user, password, nullptr, nullptr);
    // The first handler must go before the second call, which counts requests with a handler of
    // its own.
    QObject::disconnect(connection);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(showRequests, 1);
    EXPECT_FALSE(dialogVisibleAtRequest);   // asked before the dialog came

    // A visible owner is not asked again; Cancel answers false.
    int again = 0;
    connection = QObject::connect(&events, &TMonitorWindowEvents::ShowMainWindowRequested,
                                  [&] { ++again; });
    // The owner is still visible from the first request, so no new one is expected.
    When([&] { return (shown = owner.findChild<TNWPassDlg*>()) && shown->isVisible(); },
         [&] { shown->CancelBtn->click(); });
    EXPECT_FALSE(ShowNWLoginDialog(events, &owner, QStringLiteral("CORP"), user, password, nullptr, nullptr));
    QObject::disconnect(connection);
    EXPECT_EQ(again, 0);
}

TEST(NWPassDlgTest, Screenshot)
{
    TNWPassDlg dialog;
    dialog.SetTreeLister([] { return QStringList{"CORP", "LAB"}; });
    QString tree = QStringLiteral("CORP");
    QString user = QStringLiteral("admin.ou=it.o=corp");
    QString password = QStringLiteral("stored");
    QImage picture;
    WhenShown(dialog, [&] {
        // Lets pending layout and paint events finish before the picture is taken.
        QApplication::processEvents();
        picture = dialog.grab().toImage();
        dialog.CancelBtn->click();
    });
    // The result does not matter here, as the action cancels once it has the picture. If the
    // action never ran, the picture is null and the next check stops the test.
    dialog.Execute(tree, user, password);
    ASSERT_FALSE(picture.isNull());
    QSet<QRgb> colours;
    // Every second pixel in both directions, about a quarter of the picture, is enough to count
    // colours.
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 10);   // labels, boxes and buttons, not a blank form
    // Beside the program's own folder: a test in build/bin writes to build/screenshots. mkpath
    // also succeeds when the folder already exists.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/login-dialog.png");
    ASSERT_TRUE(picture.save(path)) << qPrintable(path);
    std::printf("screenshot: %s\n", qPrintable(QDir::cleanPath(path)));
}

} // namespace
