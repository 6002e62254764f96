// The server monitoring properties dialog: what it shows for NetWare and
// Linux servers, what OK writes back (everything, in order) and that Cancel
// writes nothing; the stored SSH password never reaches the window.
#include "RecordingMonitor.h"
#include "shell/health/KlServerPropertiesDlg.h"
#include "shell/health/ServerPropertiesFrame.h"
#include "platform/Registry.h"
#include "ui/ComponentState.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the dialog modally; while it runs, act looks at it and ends it.
bool RunDialog(TKlServerPropertiesDlg& dialog, const IKlMonitorPtr& monitor, int page,
               const std::function<void(TKlServerPropertiesDlg&)>& act)
{
    // The zero timer is queued before Execute blocks, so act runs from the dialog's own modal
    // loop, when its pages are set up for the monitor. Each act has to end with accept or reject,
    // otherwise Execute does not return.
    QTimer::singleShot(0, &dialog, [&] { act(dialog); });
    return dialog.Execute(monitor, page);
}

} // namespace

TEST(PropertiesDialog, ShowsTheServerKindsStates)
{
    struct Case {
        bool isLinux;
        int page;
        bool sshPage, sshCurrent, xmlEnabled, neverLoadEnabled, neverLoadChecked;
    };
    // A NetWare server asked for page 1 still has no SSH page, so sshCurrent stays false. The
    // Linux rows expect the never-load box checked although the monitor's noAgent is false, so the
    // dialog has to set it from the server kind.
    const Case cases[] = {
        {false, 0, false, false, true, true, false},
        {false, 1, false, false, true, true, false}, // no SSH page to open
        {true, 0, true, false, false, false, true},
        {true, 1, true, true, false, false, true},
    };
    TKlServerPropertiesDlg dialog; // reused: a NetWare server after a Linux one loses the page again
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "linux " << c.isLinux << " page " << c.page);
        // A new monitor for each case keeps its call list free of earlier cases, while the dialog
        // itself is carried over.
        auto monitor = std::make_shared<TRecordingMonitor>();
        monitor->isLinux = c.isLinux;
        monitor->name = c.isLinux ? QStringLiteral("OES1") : QStringLiteral("FS1");
        const bool confirmed = RunDialog(dialog, monitor, c.page, [&](TKlServerPropertiesDlg& d) {
            EXPECT_EQ(d.windowTitle().toStdString(), "Server Monitoring Properties - " + monitor->name.toStdString());
            EXPECT_EQ(d.HasSSHPage(), c.sshPage);
            // Comparing the two booleans checks both directions: the SSH page has to be current
            // when expected and must not be current otherwise.
            EXPECT_EQ(d.Pages()->currentWidget() == d.SSHPage(), c.sshCurrent);
            TServerPropertiesFrame* frame = d.ServerProperties();
            EXPECT_EQ(frame->cbXMLMonitoring()->isEnabled(), c.xmlEnabled);
            EXPECT_EQ(frame->cbNeverLoadNLM()->isEnabled(), c.neverLoadEnabled);
            EXPECT_EQ(frame->cbNeverLoadNLM()->isChecked(), c.neverLoadChecked);
            // The monitor answers 60 for the health interval and 30 for the status check. The
            // values differ, so fields filled the wrong way round would fail here.
            EXPECT_EQ(frame->edHealthMonitoringTime()->value(), 60);
            EXPECT_EQ(frame->edNLMMonitoringTime()->value(), 30);
            if (c.isLinux) {
                EXPECT_EQ(d.edSSHName()->text(), QStringLiteral("root"));
                EXPECT_EQ(d.edPort()->value(), 2222);
            }
            d.reject();
        });
        EXPECT_FALSE(confirmed);
        EXPECT_TRUE(monitor->calls.isEmpty()) << "Cancel wrote " << monitor->calls.join(", ").toStdString();
    }
    // This calls Execute directly, since with no monitor there is no modal loop in which a queued
    // act could run.
    EXPECT_FALSE(dialog.Execute(nullptr, 0)) << "no monitor, no dialog";
}

TEST(PropertiesDialog, OkWritesEverySettingInOrderAndAGreyedIntervalToo)
{
    for (const bool isLinux : {false, true}) {
        SCOPED_TRACE(isLinux ? "Linux" : "NetWare");
        auto monitor = std::make_shared<TRecordingMonitor>();
        monitor->isLinux = isLinux;
        TKlServerPropertiesDlg dialog;
        const bool ok = RunDialog(dialog, monitor, 0, [](TKlServerPropertiesDlg& d) {
            TServerPropertiesFrame* frame = d.ServerProperties();
            frame->cbHealthMonitoring()->setChecked(false);
            // Switching the box off has to grey the interval at once, through the frame's own
            // signal handling, before anything is saved.
            EXPECT_FALSE(frame->edHealthMonitoringTime()->isEnabled()) << "the interval greys with the box";
            // 75 differs from the monitor's 60, so the recorded value can come from nowhere but
            // the greyed field.
            frame->edHealthMonitoringTime()->setValue(75); // set while greyed, still written
            d.accept();
        });
        ASSERT_TRUE(ok);
        // Booleans are recorded as 1 or 0. SetNoAgent 1 for Linux follows the forced never-load
        // box, not the monitor's false. The whole list is compared, so a changed order or an extra
        // call fails, including a SetSSHAddress for an address nobody edited.
        QStringList expected{"SetMonitoring 1",     "SetHealthMonitoring 0", "SetHealthMonitoringTime 75",
                             "SetXMLMonitoring 0",  "SetStatusCheckTime 30", "SetNoAgent " + QString(isLinux ? "1" : "0")};
        if (isLinux)
            expected << "SetSSHData root S3cret-pw 2222";
        EXPECT_EQ(monitor->calls, expected);
    }
}

TEST(PropertiesDialog, TheStoredPasswordIsNeverShownAndGoesBackUnlessRetyped)
{
    struct Case {
        const char* typed; // nullptr: the field is left alone
        const char* sent;
    };
    // An untouched field sends the stored password back, a retyped one sends the new text, and an
    // emptied one sends an empty password. The last case keeps "cleared" apart from "left alone".
    const Case cases[] = {{nullptr, "S3cret-pw"}, {"n3w-Pass", "n3w-Pass"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(untouched)");
        auto monitor = std::make_shared<TRecordingMonitor>();
        monitor->isLinux = true;
        TKlServerPropertiesDlg dialog;
        ASSERT_TRUE(RunDialog(dialog, monitor, 1, [&](TKlServerPropertiesDlg& d) {
            QLineEdit* field = d.edSSHPasswd();
            EXPECT_EQ(field->echoMode(), QLineEdit::Password);
            EXPECT_FALSE(field->text().contains(QStringLiteral("S3cret"))) << "the stored password is in the field";
            // The placeholder is the field's actual text, not Qt's grey hint, so on OK the dialog
            // has to tell it from a typed password.
            EXPECT_EQ(field->text(), TKlServerPropertiesDlg::PasswordPlaceholder);
            if (c.typed) {
                // The text is edited in steps because setText does not emit textEdited, the signal
                // Qt reserves for a user's edits.
                field->selectAll();
                field->del();
                if (*c.typed)
                    field->insert(QString::fromLatin1(c.typed));
                // With nothing to insert, the signal is emitted by hand with an empty text,
                // standing for a user who cleared the field.
                if (!*c.typed)
                    Q_EMIT field->textEdited(QString());
            }
            d.accept();
        }));
        // SetSSHData is the last call when the address is unchanged, so last() picks it out. The
        // untouched case gives "SetSSHData root S3cret-pw 2222".
        EXPECT_EQ(monitor->calls.last(), QStringLiteral("SetSSHData root %1 2222").arg(QLatin1String(c.sent)));
        // The dialog object outlives its modal run, so the field can still be read after OK and
        // has to be empty by then.
        EXPECT_TRUE(dialog.edSSHPasswd()->text().isEmpty()) << "nothing of the password stays in the window";
    }
}

TEST(PropertiesDialog, TheSshPageShowsAndSetsTheAddressSshReachesTheServerAt)
{
    struct Case {
        const char* stored; // the server's own SSH address, "" for none
        const char* typed;  // nullptr: left alone
        const char* sent;   // nullptr: nothing sent
    };
    const Case cases[] = {
        {"", nullptr, nullptr},                          // shows the server's address, changes nothing
        {"", "oes1.example.test", "oes1.example.test"},  // an address of its own
        {"10.1.1.7", "127.0.0.5", ""},                   // the server's own again: none of its own
        {"10.1.1.7", "", ""},                            // emptied: the server's own
        {"", " fe80::1 ", "fe80::1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " <- " << (c.typed ? c.typed : "(untouched)"));
        auto monitor = std::make_shared<TRecordingMonitor>();
        monitor->isLinux = true;
        monitor->sshAddress = QLatin1String(c.stored);
        TKlServerPropertiesDlg dialog;
        ASSERT_TRUE(RunDialog(dialog, monitor, 1, [&](TKlServerPropertiesDlg& d) {
            EXPECT_EQ(d.edSSHAddress()->text(), *c.stored ? QLatin1String(c.stored) : QStringLiteral("127.0.0.5"));
            // The hint names the server's address even when a separate SSH address is stored, so
            // emptying the field shows what will be used.
            EXPECT_EQ(d.edSSHAddress()->placeholderText(), QStringLiteral("127.0.0.5"));
            if (c.typed)
                d.edSSHAddress()->setText(QLatin1String(c.typed));
            d.accept();
        }));
        // The filter leaves out SetSSHData and the other setters. An empty address is recorded as
        // "SetSSHAddress " with its trailing blank, which stays distinct from no call at all.
        const QStringList sent = monitor->calls.filter(QStringLiteral("SetSSHAddress"));
        if (c.sent)
            EXPECT_EQ(sent, QStringList{QStringLiteral("SetSSHAddress ") + QLatin1String(c.sent)});
        else
            EXPECT_TRUE(sent.isEmpty()) << sent.join(", ").toStdString();
    }
}

TEST(PropertiesDialog, AnAddressNoHostCanHaveIsRefusedWithItsReasonAndTheDialogStays)
{
    // The samples cover blanks, a leading dash, a semicolon and a letter outside ASCII.
    for (const char* bad : {"host name with blanks", "-oProxyCommand=x", "a;rm", "h\u00e9te"}) {
        SCOPED_TRACE(bad);
        auto monitor = std::make_shared<TRecordingMonitor>();
        monitor->isLinux = true;
        TKlServerPropertiesDlg dialog;
        QString warning;
        bool stayed = false;
        // The dialog opens on page 0, so finding the SSH page current later proves that the
        // refusal switched to it.
        const bool ok = RunDialog(dialog, monitor, 0, [&](TKlServerPropertiesDlg& d) {
            d.edSSHAddress()->setText(QString::fromUtf8(bad));
            // The refusal's box, read and closed as a user would.
            QTimer::singleShot(0, &d, [&] {
                // This timer has to be queued before the click, because the message box blocks
                // inside it. If no box is active, warning stays empty and the checks below fail.
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    warning = box->text();
                    box->accept();
                }
                // The click handler has not resumed yet at this point, so the switch to the SSH
                // page has to happen before the box opens, not after it closes.
                stayed = d.isVisible() && d.Pages()->currentWidget() == d.SSHPage();
                d.reject();
            });
            // Clicking the real OK button tests its connection to the check as well, which a
            // direct accept() would pass by.
            d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        EXPECT_FALSE(ok);
        EXPECT_TRUE(stayed) << "the dialog stays on the SSH page";
        EXPECT_TRUE(warning.contains(QStringLiteral("is not a host name or address"))) << warning.toStdString();
        EXPECT_TRUE(warning.contains(QStringLiteral("up to 255"))) << warning.toStdString();
        // The address has to be checked before the first setter runs; otherwise a refused OK would
        // leave the other settings half written.
        EXPECT_TRUE(monitor->calls.isEmpty()) << monitor->calls.join(", ").toStdString();
    }
}

TEST(PropertiesDialog, TheFrameRestoresDefaultsAndTurnsNeverStoredIntervalsIntoSixtyAndThirty)
{
    TServerPropertiesFrame frame;
    // The defaults appear here as long as nothing is saved under the frame's key yet; values left
    // by an earlier save would be restored instead.
    frame.State()->RestoreState();
    EXPECT_EQ(frame.edHealthMonitoringTime()->value(), TServerPropertiesFrame::DefaultHealthInterval);
    EXPECT_EQ(frame.edNLMMonitoringTime()->value(), TServerPropertiesFrame::DefaultStatusCheckInterval);

    frame.cbXMLMonitoring()->setChecked(true);
    frame.cbMonitoring()->setChecked(false);
    // 120 and 45 differ from the defaults of sixty and thirty, so reading them back cannot succeed
    // by falling back to defaults.
    frame.edHealthMonitoringTime()->setValue(120);
    frame.edNLMMonitoringTime()->setValue(45);
    frame.State()->SaveState();

    // A second frame starts with fresh widgets, so its values have to come from the store.
    TServerPropertiesFrame restored;
    restored.State()->RestoreState();
    EXPECT_TRUE(restored.cbXMLMonitoring()->isChecked());
    EXPECT_FALSE(restored.cbMonitoring()->isChecked());
    EXPECT_EQ(restored.edHealthMonitoringTime()->value(), 120);
    EXPECT_EQ(restored.edNLMMonitoringTime()->value(), 45);
    // Reading the raw values pins the stored format: widget name plus property, a check state as
    // the text "True" and an interval as text under Tag. Renaming a widget would orphan settings
    // already saved.
    const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser,
                                                 QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\DefServerProperties"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString(QStringLiteral("cbXMLMonitoring.Checked")), QStringLiteral("True"));
    EXPECT_EQ(key->readString(QStringLiteral("edNLMMonitoringTime.Tag")), QStringLiteral("45"));
}
