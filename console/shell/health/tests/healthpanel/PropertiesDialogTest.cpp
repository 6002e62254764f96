// The server monitoring properties dialog: what it shows for NetWare and
// Linux servers, what OK writes back (everything, in order) and that Cancel
// writes nothing; the stored SSH password never reaches the window.
#include "RecordingMonitor.h"
#include "console/shell/health/KlServerPropertiesDlg.h"
#include "console/shell/health/ServerPropertiesFrame.h"
#include "platform/Registry.h"
#include "ui/ComponentState.h"

#include <QCheckBox>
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
    // The zero timer waits for an event loop, so act runs inside the modal loop that Execute
    // starts, when the dialog is already filled. act has to end the dialog with accept or reject,
    // or Execute does not return. Capturing act by reference works because this function is still
    // on the stack while that loop runs.
    QTimer::singleShot(0, &dialog, [&] { act(dialog); });
    return dialog.Execute(monitor, page);
}

} // namespace

// One dialog is opened four times with a fresh monitor each time, so state left by the server
// before would show up as a wrong page or box.
TEST(PropertiesDialog, ShowsTheServerKindsStates)
{
    struct Case {
        bool isLinux;
        int page;
        // neverLoadChecked is true for the Linux rows although the monitor's noAgent stays false:
        // the box follows the server kind there, not the stored flag.
        bool sshPage, sshCurrent, xmlEnabled, neverLoadEnabled, neverLoadChecked;
    };
    const Case cases[] = {
        {false, 0, false, false, true, true, false},
        {false, 1, false, false, true, true, false}, // no SSH page to open
        {true, 0, true, false, false, false, true},
        {true, 1, true, true, false, false, true},
    };
    TKlServerPropertiesDlg dialog; // reused: a NetWare server after a Linux one loses the page again
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "linux " << c.isLinux << " page " << c.page);
        auto monitor = std::make_shared<TRecordingMonitor>();
        monitor->isLinux = c.isLinux;
        monitor->name = c.isLinux ? QStringLiteral("OES1") : QStringLiteral("FS1");
        const bool confirmed = RunDialog(dialog, monitor, c.page, [&](TKlServerPropertiesDlg& d) {
            // A failing EXPECT lets the lambda run on to reject; an ASSERT here would return early
            // and leave the modal loop running.
            EXPECT_EQ(d.windowTitle().toStdString(), "Server Monitoring Properties - " + monitor->name.toStdString());
            EXPECT_EQ(d.HasSSHPage(), c.sshPage);
            EXPECT_EQ(d.Pages()->currentWidget() == d.SSHPage(), c.sshCurrent);
            TServerPropertiesFrame* frame = d.ServerProperties();
            EXPECT_EQ(frame->cbXMLMonitoring()->isEnabled(), c.xmlEnabled);
            EXPECT_EQ(frame->cbNeverLoadNLM()->isEnabled(), c.neverLoadEnabled);
            EXPECT_EQ(frame->cbNeverLoadNLM()->isChecked(), c.neverLoadChecked);
            // 60 and 30 are the monitor's own healthTime and statusCheckTime, so both server kinds
            // must show the same intervals.
            EXPECT_EQ(frame->edHealthMonitoringTime()->value(), 60);
            EXPECT_EQ(frame->edNLMMonitoringTime()->value(), 30);
            if (c.isLinux) {
                EXPECT_EQ(d.edSSHName()->text(), QStringLiteral("root"));
                EXPECT_EQ(d.edPort()->value(), 2222);
            }
            d.reject();
        });
        EXPECT_FALSE(confirmed);
        // The monitor records setters but not getters, so an empty list means that filling the
        // window and rejecting it wrote nothing.
        EXPECT_TRUE(monitor->calls.isEmpty()) << "Cancel wrote " << monitor->calls.join(", ").toStdString();
    }
    EXPECT_FALSE(dialog.Execute(nullptr, 0)) << "no monitor, no dialog";
}

// Changes two settings, leaves the rest as loaded and compares the complete list of calls, so a
// missing, extra or reordered write fails.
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
            EXPECT_FALSE(frame->edHealthMonitoringTime()->isEnabled()) << "the interval greys with the box";
            frame->edHealthMonitoringTime()->setValue(75); // set while greyed, still written
            d.accept();
        });
        // Without an accepted dialog the recorded calls say nothing about OK, so the test stops
        // here.
        ASSERT_TRUE(ok);
        // The 0 and 75 for health monitoring come from the lambda; 1, 0 and 30 are the monitor's
        // untouched defaults. SetNoAgent is 1 for Linux even though noAgent is false, because the
        // box is checked for that server kind.
        QStringList expected{"SetMonitoring 1",     "SetHealthMonitoring 0", "SetHealthMonitoringTime 75",
                             "SetXMLMonitoring 0",  "SetStatusCheckTime 30", "SetNoAgent " + QString(isLinux ? "1" : "0")};
        // The SSH data is written last and for Linux only, with the stored password although its
        // field was never touched.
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
    // The last row is an emptied field: it counts as retyped and sends an empty password, unlike
    // the first row, where no edit happens and the stored one goes back.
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
            // The field holds a fixed placeholder, so the dialog needs the edit itself, not the
            // text, to tell a new password from the old one.
            EXPECT_EQ(field->text(), TKlServerPropertiesDlg::PasswordPlaceholder);
            if (c.typed) {
                // Selecting, deleting and inserting act like typing; setText would not emit
                // textEdited.
                field->selectAll();
                field->del();
                if (*c.typed)
                    field->insert(QString::fromLatin1(c.typed));
                // Nothing is inserted for the empty password, so the signal is emitted by hand to
                // make sure the dialog hears of an edit.
                if (!*c.typed)
                    Q_EMIT field->textEdited(QString());
            }
            d.accept();
        }));
        // SetSSHData is the last call OK makes. For the empty password the expected text has two
        // blanks between root and 2222, just as the monitor records it.
        EXPECT_EQ(monitor->calls.last(), QStringLiteral("SetSSHData root %1 2222").arg(QLatin1String(c.sent)));
        EXPECT_TRUE(dialog.edSSHPasswd()->text().isEmpty()) << "nothing of the password stays in the window";
    }
}

// The first restore has to find nothing stored for the defaults to hold, so the order matters:
// restore, check, then change and save.
TEST(PropertiesDialog, TheFrameRestoresDefaultsAndTurnsNeverStoredIntervalsIntoSixtyAndThirty)
{
    TServerPropertiesFrame frame;
    frame.State()->RestoreState();
    EXPECT_EQ(frame.edHealthMonitoringTime()->value(), TServerPropertiesFrame::DefaultHealthInterval);
    EXPECT_EQ(frame.edNLMMonitoringTime()->value(), TServerPropertiesFrame::DefaultStatusCheckInterval);

    frame.cbXMLMonitoring()->setChecked(true);
    frame.cbMonitoring()->setChecked(false);
    frame.edHealthMonitoringTime()->setValue(120);
    frame.edNLMMonitoringTime()->setValue(45);
    frame.State()->SaveState();

    // A second frame starts without the first one's values, so what it shows after restoring must
    // have come from the store.
    TServerPropertiesFrame restored;
    restored.State()->RestoreState();
    EXPECT_TRUE(restored.cbXMLMonitoring()->isChecked());
    EXPECT_FALSE(restored.cbMonitoring()->isChecked());
    EXPECT_EQ(restored.edHealthMonitoringTime()->value(), 120);
    EXPECT_EQ(restored.edNLMMonitoringTime()->value(), 45);
    const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser,
                                                 QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\DefServerProperties"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString(QStringLiteral("cbXMLMonitoring.Checked")), QStringLiteral("True"));
    // Values are stored as text under the control's name and a property: a check box as "True"
    // under Checked, an interval of 45 as "45" under Tag.
    EXPECT_EQ(key->readString(QStringLiteral("edNLMMonitoringTime.Tag")), QStringLiteral("45"));
}
