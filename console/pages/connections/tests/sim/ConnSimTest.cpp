// The Connections page against the real simulator: a server of 45
// licensed connections with the agent and the same without it, the scans
// of both roads, the list's job, the page's clearing, messages, disk limits
// and its printed list; the message windows of the shell.
#include "../ConnTestSupport.h"

#include "console/pages/connections/ConnDialogs.h"
#include "console/pages/connections/ConnsPage.h"
#include "console/pages/connections/DiskLimitsDlg.h"
#include "console/pages/connections/NWConnView.h"
#include "shell/NWConn.h"
#include "shell/SendMsgBox.h"
#include "shell/SendMsgDlg.h"
#include "console/widgets/RadioGroup.h"
#include "foundation/Exception.h"
#include "foundation/FatalError.h"
#include "netware/NDSObjects.h"
#include "netware/ServerConnections.h"
#include "netware/client/ConnectionServices.h"
#include "testsupport/ModalAnswer.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/TestSupport.h"
#include "ui/GridView.h"
#include "ui/report/preview/ReportPreview.h"
#include "ui/TovikComboBox.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <set>

namespace {

using testsupport::SimEnvironment;
// Registered during static initialization, so the simulator is set up before the first test runs;
// GoogleTest owns the object and the variable only gives the call a place to run.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

constexpr int ScenarioUsers = 44; // and the console's own connection: 45 licensed
constexpr int NotLoggedIn = 3;

// A server of the demo tree with 44 users logged in, 3 connections nobody
// is logged in to, and the console's own connection as admin.corp.
ConnRef ServerWith45(const QString& name, bool agent)
{
    // A server is added once per process. Later callers get the existing connection, agent is then
    // ignored, and whatever an earlier test changed on the server is still there.
    ConnRef ref = FindConnRefByServer(name, true);
    if (ref != 0)
        return ref;
    QJsonArray connections;
    // Numbers 1 to 44 get a user, 45 to 47 an empty one. The console's own connection is not in
    // this list; it comes from the attach below.
    for (int n = 1; n <= ScenarioUsers + NotLoggedIn; ++n) {
        QJsonObject c{{"number", n}, {"address", QStringLiteral("127.45.0.%1").arg(n)}};
        // The number is padded to three digits, so connection 7 belongs to desk007.
        c.insert("user", n <= ScenarioUsers ? QStringLiteral("desk%1.accounts.hq.corp").arg(n, 3, 10, QLatin1Char('0'))
                                            : QString());
        if (n <= ScenarioUsers) {
            c.insert("loginTime", "2026-01-05T08:00:00");
            // The counters grow with the connection number, so a test can tell a row's values from
            // its number: connection 7 has read 7,000,000 bytes and made 700 requests.
            c.insert("bytesRead", 1000000.0 * n);
            c.insert("bytesWritten", 10000.0 * n);
            c.insert("requests", 100 * n);
        }
        connections.append(c);
    }
    // The two kinds of server differ only in name, address and agentProcesses, which is what lets
    // their scans be compared row by row. Connection 3 is given 30 idle minutes for the check of
    // the agent's inactivity answer.
    const QJsonObject server{{"name", name},
                             {"tree", "DEMO_TREE"},
                             {"version", "6.50"},
                             {"address", agent ? "127.45.0.250" : "127.46.0.250"},
                             {"operators", QJsonArray{"admin.corp"}},
                             {"agentProcesses", agent},
                             {"maxConnections", 60},
                             {"connectionActivity", QJsonArray{QJsonObject{{"number", 3}, {"idleMinutes", 30}}}},
                             {"connections", connections}};
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // ref is still 0 here, and the first test asserts that it got something else.
    EXPECT_EQ(nwclient::SimAddServer(QJsonDocument(server).toJson(QJsonDocument::Compact)), 0);
    EXPECT_EQ(nwclient::AttachToServer(name, "admin.corp", ref), 0);
    return ref;
}

// Connection numbers and object ids.
std::set<std::pair<std::uint32_t, std::uint32_t>> Rows(const QList<TConnScanRecord>& records)
{
    // A set makes the comparison independent of the scan order. It also swallows duplicates, so a
    // caller has to check the number of records separately.
    std::set<std::pair<std::uint32_t, std::uint32_t>> rows;
    for (const TConnScanRecord& r : records)
        rows.insert({r.info.connNumber, r.info.objectId});
    return rows;
}

// Collects the text of message boxes for as long as it lives. The handler holds this, so the
// object must stay where it was made; the destructor installs an empty handler and does not bring
// back an earlier one, so two of these must not overlap.
struct CapturedBoxes {
    CapturedBoxes()
    {
        SetMessageBoxHandler([this](const QString& text, const QString&, MessageBoxKind) { texts << text; });
    }
    ~CapturedBoxes() { SetMessageBoxHandler({}); }
    QStringList texts;
};

// Runs call and answers the send-message box it opens: fill gets the box,
// then Send or Cancel closes it.
void AnswerSendBox(const std::function<void()>& call, const std::function<void(TSendMsgBox&)>& fill, bool send)
{
    // Has to exist before call() runs, because call() returns only once the box it opened has been
    // closed.
    ModalAnswer answer([&](QWidget* modal) {
        auto* box = qobject_cast<TSendMsgBox*>(modal);
        if (!box) {
            // A wrong dialog is recorded as a failure and still rejected, so that call() can
            // return instead of waiting on it.
            ADD_FAILURE() << "not the send-message box: " << modal->metaObject()->className();
            static_cast<QDialog*>(modal)->reject();
            return;
        }
        fill(*box);
        send ? box->accept() : box->reject();
    });
    call();
}

} // namespace

TEST(ConnSim, AgentRoadInBatchesOfTwenty)
{
    const ConnRef ref = ServerWith45("CONN45", true);
    ASSERT_NE(ref, 0u);
    // Set right before the scan, so that the count read afterwards covers the scan's requests and
    // not those of the attach.
    ASSERT_EQ(nwclient::SimMarkRole(nwwire::Role::NcpExtensionRequest), 0);
    const TConnScanResult licensed = TNWConnScanner::Scan(ref, "CONN45", false);
    std::uint32_t requests = 0;
    ASSERT_EQ(nwclient::SimRoleCount(nwwire::Role::NcpExtensionRequest, requests), 0);
    EXPECT_TRUE(licensed.usedAgent);
    // 44 users and the console make 45 records, which arrive as 20, 20 and 5. With the open, two
    // status requests and the close that is 1 + 2 + 3 + 1 = 7 requests.
    ASSERT_EQ(licensed.records.size(), ScenarioUsers + 1);
    // Open, two status requests (done at the second), three batches of at
    // most 20 records, close.
    EXPECT_EQ(requests, 7u);
    // Each status request is followed by the 250 ms pause.
    EXPECT_GE(licensed.lastScanTime, 500u);
    for (const TConnScanRecord& r : licensed.records) {
        EXPECT_NE(r.info.objectId, 0u);
        EXPECT_FALSE(r.info.userName.isEmpty());
        EXPECT_NE(r.sampleMs, 0u);
    }
    // The agent lists the server's own connection 0 among those nobody is
    // logged in to.
    const TConnScanResult all = TNWConnScanner::Scan(ref, "CONN45", true);
    // 44 users, the console, 3 connections without a login and connection 0: 49 records, 4 of them
    // with the "not logged in" text.
    EXPECT_EQ(all.records.size(), ScenarioUsers + 1 + NotLoggedIn + 1);
    int nobody = 0;
    for (const TConnScanRecord& r : all.records)
        nobody += r.info.userName == NotLoggedInText() ? 1 : 0;
    EXPECT_EQ(nobody, NotLoggedIn + 1);
}

// Both servers hold the same connections, so the two roads must agree on numbers and object ids.
// This relies on running before ListJobMergesAndAReusedNumberStartsOver, which hands connection 5
// of CONN45 to another user for the rest of the process; GoogleTest runs tests in the order they
// are written unless told to shuffle.
TEST(ConnSim, LibraryRoadGivesTheSameRows)
{
    const ConnRef withAgent = ServerWith45("CONN45", true);
    const ConnRef without = ServerWith45("CONN45B", false);
    const TConnScanResult agent = TNWConnScanner::Scan(withAgent, "CONN45", false);
    const TConnScanResult library = TNWConnScanner::Scan(without, "CONN45B", false);
    EXPECT_FALSE(library.usedAgent);
    // Checked apart from the comparison below, since a row listed twice would vanish in the sets.
    ASSERT_EQ(library.records.size(), ScenarioUsers + 1);
    EXPECT_EQ(Rows(library.records), Rows(agent.records));
    for (const TConnScanRecord& r : library.records) {
        // The agent's road names objects in full, the library's in the
        // short form relative to the console's context.
        const auto same = std::find_if(agent.records.begin(), agent.records.end(), [&](const TConnScanRecord& a) {
            return a.info.connNumber == r.info.connNumber;
        });
        // Stops the test before the iterator is dereferenced when the agent's scan has no such
        // number.
        ASSERT_NE(same, agent.records.end());
        EXPECT_TRUE(same->info.userName.startsWith(r.info.userName, Qt::CaseInsensitive))
            << r.info.userName.toStdString();
        // One row is checked in full against the scenario: 7 * 1,000,000 bytes, 7 * 100 requests,
        // and a login year counted from 1900, so 2026 is stored as 126.
        if (r.info.connNumber == 7) {
            EXPECT_EQ(r.info.bytesRead, 7000000u);
            EXPECT_EQ(r.info.totalRequests, 700u);
            EXPECT_EQ(r.info.loginTime[0], 126);
            EXPECT_EQ(ConnAddressText(r.info.address), "127.45.0.7");
        }
    }
    // With "Licensed Only" off, the ones nobody is logged in to too.
    const TConnScanResult all = TNWConnScanner::Scan(without, "CONN45B", true);
    // 48 records, one fewer than on the agent's road, because connection 0 is not listed here.
    EXPECT_EQ(all.records.size(), ScenarioUsers + 1 + NotLoggedIn);
    int nobody = 0;
    for (const TConnScanRecord& r : all.records)
        nobody += r.info.userName == NotLoggedInLibraryText() ? 1 : 0;
    EXPECT_EQ(nobody, NotLoggedIn);

    // With the agent present but its scan switched off, the library road
    // asks the agent (request 202) for each connection's idle minutes.
    nwswitches::scanConnectionsThroughAgent = false;
    const TConnScanResult walked = TNWConnScanner::Scan(withAgent, "CONN45", false);
    // The switch is global to the process. It goes back on before anything is checked, so a
    // failing assertion cannot leave later tests without the agent's scan.
    nwswitches::scanConnectionsThroughAgent = true;
    EXPECT_FALSE(walked.usedAgent);
    bool found = false;
    for (const TConnScanRecord& r : walked.records) {
        // At least 30, not exactly 30, because idle time may go on growing between setting up the
        // server and this scan.
        if (r.info.connNumber == 3) {
            found = true;
            EXPECT_GE(r.info.inactivity, 30u);
        }
    }
    EXPECT_TRUE(found);
}

TEST(ConnSim, LibraryRoadServesABinderyLoginToo)
{
    // LEGACY runs NetWare 3.12; the workstation is logged in there as the
    // bindery's SUPERVISOR, not through the directory. The agent's scan
    // switched off, the walk through the client library lists it all the
    // same.
    const ConnRef legacy = FindConnRefByServer("LEGACY", true);
    ASSERT_NE(legacy, 0u);
    nwswitches::scanConnectionsThroughAgent = false;
    const TConnScanResult result = TNWConnScanner::Scan(legacy, "LEGACY", false);
    // Restored ahead of the assertions, since an ASSERT that fails leaves the test at once.
    nwswitches::scanConnectionsThroughAgent = true;
    EXPECT_FALSE(result.usedAgent);
    ASSERT_FALSE(result.records.isEmpty());
    bool supervisor = false;
    for (const TConnScanRecord& r : result.records)
        supervisor = supervisor || r.info.userName.compare("SUPERVISOR", Qt::CaseInsensitive) == 0;
    EXPECT_TRUE(supervisor);
}

TEST(ConnSim, ListJobMergesAndAReusedNumberStartsOver)
{
    const ConnRef ref = ServerWith45("CONN45", true);
    TNWConnObjList list;
    // Refresh only starts the job and returns, so the list is still scanning on the next line and
    // its rows may be read only after the wait below.
    list.Refresh(int(ref));
    EXPECT_TRUE(list.IsScanning());
    list.Refresh(int(ref)); // ignored while the first one runs
    ASSERT_TRUE(testsupport::waitUntil([&] { return !list.IsScanning(); }, 20000));
    ASSERT_EQ(list.RowCount(), ScenarioUsers + 1);
    EXPECT_TRUE(list.UsedAgent());
    EXPECT_GT(list.LastScanTime(), 0u);
    // The lower-case server name shows that the lookup ignores case. The pointer is kept to find
    // out whether the next scan reuses the same row object.
    TNWConnObject* five = list.FindRow("conn45", 5);
    ASSERT_NE(five, nullptr);
    // Holds only while connection 5 still has its first user, so it must come before the
    // reassignment.
    EXPECT_EQ(five->totalBytesRead, 5000000);

    // Between two scans the number goes to another user, whose totals
    // start from zero: the row stays, its rates start over at 0.
    ASSERT_EQ(nwclient::SimReassignConnection("CONN45", 5, "desk045.accounts.hq.corp"), 0);
    list.Refresh(int(ref));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !list.IsScanning(); }, 20000));
    // The same pointer means the row was updated in place. Its total fell from 5,000,000 to 0;
    // taking the plain difference would give a negative rate, so both rates must read 0.
    EXPECT_EQ(list.FindRow("CONN45", 5), five);
    EXPECT_EQ(five->totalBytesRead, 0);
    EXPECT_EQ(five->BytesReadPerSec, 0);
    EXPECT_EQ(five->requestsPerSec, 0);
    // One negative rate from the reused number would pull the sum for the whole list below zero.
    EXPECT_GE(list.TotalReadPerSec(), 0);
}

TEST(ConnSim, PageSendsToEachSelectedConnectionOnce)
{
    const ConnRef ref = ServerWith45("CONN45", true);
    auto connection = std::make_shared<TNWConn>(int(ref));
    TConnsForm page(nullptr, nullptr, connection);
    page.resize(1100, 750);
    page.show();
    page.GroupBy()->SetItemIndex(0); // no grouping
    page.Refresh(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.ConnView()->List()->RowCount() == ScenarioUsers + 1; }, 20000));
    TGridView& grid = *page.ConnView()->Grid();
    QItemSelection selection;
    // Focusing a connection changes the grid's selection, so each row's selection is collected
    // here and all three are applied together after the loop.
    for (int number : {4, 9, 21}) {
        ASSERT_TRUE(page.ConnView()->FocusConnection(number));
        selection.merge(grid.selectionModel()->selection(), QItemSelectionModel::Select);
    }
    grid.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Starts as true so that the check below proves Targets() wrote the flag.
    bool users = true;
    const QStringList targets = page.Targets(users);
    EXPECT_FALSE(users);
    ASSERT_EQ(targets.size(), 3);
    // Accepts the full line or, failing that, an entry that merely carries the number 9, so the
    // exact form of the name does not decide the test.
    EXPECT_TRUE(targets.contains(QStringLiteral("9: DESK009 - 127.45.0.9")) ||
                targets.join('|').contains(QStringLiteral("9: ")))
        << targets.join('|').toStdString();

    QString prompt;
    AnswerSendBox([&] { page.SendMessageToSelected(); },
                  [&](TSendMsgBox& box) {
                      // Copied out while the box is open, because the box is only at hand inside
                      // this callback.
                      prompt = box.CommentText()->text();
                      box.MsgText()->setEditText("Backup starts at 18:00");
                  },
                  true);
    // With several rows selected the prompt speaks of the selection and names no single
    // connection.
    EXPECT_EQ(prompt, "Connection:\rSelected connections.");
    for (int number : {4, 9, 21}) {
        QStringList inbox;
        ASSERT_EQ(nwclient::SimReadInbox("CONN45", number, inbox), 0);
        // Exactly one message each: none was left out and none was sent twice.
        ASSERT_EQ(inbox.size(), 1) << number;
        // Only the end is compared, since the server receives the sender's name in front of the
        // text.
        EXPECT_TRUE(inbox[0].endsWith("Backup starts at 18:00")) << inbox[0].toStdString();
    }
    QStringList untouched;
    // Connection 5 was not selected, so its inbox shows that nothing went to the other rows.
    ASSERT_EQ(nwclient::SimReadInbox("CONN45", 5, untouched), 0);
    EXPECT_TRUE(untouched.isEmpty());
    // Cancel sends nothing.
    AnswerSendBox([&] { page.SendMessageToSelected(); }, [](TSendMsgBox&) {}, false);
    QStringList again;
    ASSERT_EQ(nwclient::SimReadInbox("CONN45", 4, again), 0);
    // Reading an inbox leaves its messages in place, so the first message is still counted here; a
    // 2 would mean that Cancel had sent one.
    EXPECT_EQ(again.size(), 1);

    // Clearing asks first; "No" clears nothing.
    QStringList questions;
    // Takes the place of the page's question, records its wording and answers "No".
    page.Confirm = [&](const QString& text) {
        questions << text;
        return false;
    };
    page.ClearSelected();
    EXPECT_EQ(questions, QStringList{"Do you want to clear selected connections"});
    // Connection 21 was among the selected ones; that its inbox can still be read shows it was not
    // cleared.
    EXPECT_TRUE(nwclient::SimReadInbox("CONN45", 21, again) == 0);
    page.Stop();
}

TEST(ConnSim, MessageDialog)
{
    const ConnRef fs1 = FindConnRefByServer("FS1", true);
    ASSERT_NE(fs1, 0u);
    // Cancel gives "".
    QString shown = QStringLiteral("not asked");
    // Text is typed before cancelling to show that it is dropped. The starting value "not asked"
    // would remain if the call had never returned a result.
    AnswerSendBox([&] { shown = ShowSendMessageBox("All users connected to server: FS1"); },
                  [](TSendMsgBox& box) { box.MsgText()->setEditText("typed"); }, false);
    EXPECT_EQ(shown, QString());

    TSendMsgDlg dlg;
    dlg.LoadRecipients(fs1);
    QStringList users, groups;
    // The list mixes users and groups; a nonzero number under Qt::UserRole marks a group.
    for (int i = 0; i < dlg.Connected()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = dlg.Connected()->topLevelItem(i);
        (item->data(0, Qt::UserRole).toInt() ? groups : users) << item->text(0);
    }
    ASSERT_FALSE(users.isEmpty());
    // jsmith and mkeller are both in staff.corp: the group comes once.
    EXPECT_EQ(groups.filter("staff", Qt::CaseInsensitive).size(), 1) << groups.join('|').toStdString();

    // Send needs a text and a recipient.
    dlg.MsgText()->setEditText("Hello");
    // There is a text but nothing is selected yet, so the button stays off.
    EXPECT_FALSE(dlg.SendButton()->isEnabled());
    dlg.SearchField()->setText("adm");
    // A successful search selects the matching row and empties the field; a failed one, as with
    // "zzz" below, leaves the typed text for correction.
    ASSERT_TRUE(dlg.Find());
    ASSERT_EQ(dlg.Connected()->selectedItems().size(), 1);
    EXPECT_TRUE(dlg.Connected()->selectedItems()[0]->text(0).startsWith("ADMIN", Qt::CaseInsensitive));
    EXPECT_TRUE(dlg.SearchField()->text().isEmpty());
    EXPECT_TRUE(dlg.SendButton()->isEnabled());
    dlg.MsgText()->setEditText(QString());
    EXPECT_FALSE(dlg.SendButton()->isEnabled());
    dlg.SearchField()->setText("zzz");
    EXPECT_FALSE(dlg.Find());
    EXPECT_EQ(dlg.SearchField()->text(), "zzz");
}

// Every message in the inboxes of FS1's connections that contains marker.
QStringList FS1MessagesWith(const QString& marker)
{
    QStringList found;
    // Tries the numbers 1 to 100 one by one; those whose inbox cannot be read are skipped.
    for (std::uint32_t number = 1; number <= 100; ++number) {
        QStringList inbox;
        if (nwclient::SimReadInbox("FS1", number, inbox) == 0)
            found << inbox.filter(marker);
    }
    return found;
}

TEST(ConnSim, MessageDialogRefusesWhatItCannotSendAndSaysWhy)
{
    const ConnRef fs1 = FindConnRefByServer("FS1", true);
    ASSERT_NE(fs1, 0u);
    // The server gets "<sender>: <message>" and takes 300 characters of it.
    const QString sender = GetConnUserName(fs1) + QStringLiteral(": ");
    ASSERT_GT(sender.size(), 2);
    // The sender's name and the ": " after it count towards the 300, so a sender part of 12
    // characters would leave 288 for the message.
    const int room = 300 - int(sender.size());
    const QString refusedLong = QString(400, QLatin1Char('r'));
    // "exact" has 5 letters, so the text is precisely room characters long. "over" has 4, and with
    // room - 3 more it comes to room + 1, the shortest text that must be refused.
    const QString exact = QStringLiteral("exact") + QString(room - 5, QLatin1Char('k'));
    const QString overByOne = QStringLiteral("over") + QString(room - 3, QLatin1Char('o'));
    const QString tooLong = QStringLiteral("The message has %1 characters; after \"%2\" at most %3 can be sent.");
    // Four texts that are refused, then two that go out. Code page 850 has ü and ß but no en dash,
    // so the last text passes where "Pause – gleich" does not.
    struct Case {
        QString text;
        QString reason; // "" when sent
    } cases[] = {
        {QStringLiteral("   "), QStringLiteral("Type the message to send: 1 to %1 characters.").arg(room)},
        {refusedLong, tooLong.arg(400).arg(sender).arg(room)},
        {overByOne, tooLong.arg(room + 1).arg(sender).arg(room)},
        {QStringLiteral("Pause – gleich"),
         QStringLiteral("The server's code page (850) cannot carry these characters: –\rRemove or replace them.")},
        {exact, QString()},
        {QStringLiteral("Grüße vom Backup"), QString()},
    };
    QStringList boxes;
    SetMessageBoxHandler([&](const QString& text, const QString&, MessageBoxKind) { boxes << text; });
    TSendMsgDlg dlg;
    dlg.LoadRecipients(fs1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        boxes.clear();
        // The dialog is reused for every case; without the reset an Accepted left by the case
        // before could be mistaken for this one's result.
        dlg.setResult(0);
        dlg.show();
        dlg.SearchField()->setText("jsmith");
        ASSERT_TRUE(dlg.Find());
        dlg.MsgText()->setEditText(c.text);
        EXPECT_EQ(dlg.MsgText()->currentText(), c.text) << "typed as is, nothing cut";
        // Even three blanks enable the button, which asks only for a text that is not empty. The
        // reason for a refusal appears when Send is clicked.
        ASSERT_TRUE(dlg.SendButton()->isEnabled());
        dlg.SendButton()->click();
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
            ASSERT_EQ(dlg.result(), int(QDialog::Accepted));
            // The click only closes the dialog; the sending happens here. Finding the text exactly
            // once below confirms that the click did not send it as well.
            EXPECT_EQ(dlg.SendToSelected(fs1), 0);
            EXPECT_EQ(FS1MessagesWith(c.text), QStringList{sender + c.text}) << "the whole text, once";
        } else {
            EXPECT_EQ(boxes, QStringList{c.reason});
            EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
            EXPECT_NE(dlg.result(), int(QDialog::Accepted));
            // A caller that sends anyway gets the reason and sends nothing.
            try {
                // The same checks run again on sending, so a caller that ignores the dialog's
                // result gets an exception with the same reason.
                dlg.SendToSelected(fs1);
                ADD_FAILURE() << "a refused message went out";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), c.reason);
            }
            // Looks for the first room characters, which would also find a message that had been
            // cut to fit. The blank text is left out, because three blanks could match an
            // unrelated message.
            if (!c.text.trimmed().isEmpty())
                EXPECT_TRUE(FS1MessagesWith(c.text.left(room)).isEmpty());
        }
    }
    SetMessageBoxHandler({});
}

TEST(ConnSim, OneUserWindowPerName)
{
    const ConnRef fs1 = FindConnRefByServer("FS1", true);
    const std::uint32_t admin = GetObjectIDByRef(fs1, "admin.corp");
    ASSERT_NE(admin, 0u);
    TUserInfoForms forms;
    TUserInfoForm* first = forms.Show(fs1, admin);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->windowTitle().isEmpty());
    // Asking again for the same user returns the window already open, and the count stays at 1.
    EXPECT_EQ(forms.Show(fs1, admin), first);
    EXPECT_EQ(forms.OpenCount(), 1);
    // Windows are found by title, in any case.
    EXPECT_EQ(forms.Find(first->windowTitle().toUpper()), first);

    // Another page's windows are its own.
    TUserInfoForms otherPage;
    EXPECT_EQ(otherPage.Find(first->windowTitle()), nullptr);
    TUserInfoForm* second = otherPage.Show(fs1, admin);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(forms.OpenCount(), 1);
    second->close();

    first->close(); // frees it
    // The closed windows are deleted through deferred-delete events. No event loop runs here, so
    // they are delivered by hand before the counts are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(forms.OpenCount(), 0);
    EXPECT_EQ(otherPage.OpenCount(), 0);
    EXPECT_EQ(forms.Find(QStringLiteral("admin.corp")), nullptr);
}

TEST(ConnSim, DiskLimitsOfAnUnknownName)
{
    const ConnRef fs1 = FindConnRefByServer("FS1", true);
    const std::uint32_t admin = GetObjectIDByRef(fs1, "admin.corp");
    ASSERT_NE(admin, 0u);
    TChangeUserDiskLimitsDlg dlg(nullptr);
    dlg.Load(fs1, admin);
    EXPECT_FALSE(dlg.IdName()->currentText().isEmpty());
    // Row 0 is edited below, so there must be at least one limit.
    ASSERT_FALSE(dlg.Limits().empty());
    CapturedBoxes boxes;
    EXPECT_FALSE(dlg.SetLimitText(0, "0"));
    // The refused 0 must have produced exactly one box, which also makes texts[0] valid to read.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("A limit of 0"));
    // Typed over the loaded name, so Apply() has to look it up again and refuses when it finds no
    // such object.
    dlg.IdName()->setEditText("NOSUCHUSER");
    EXPECT_FALSE(dlg.Apply());
    EXPECT_EQ(boxes.texts.last(), "Invalid object name (NOSUCHUSER)");
}

TEST(ConnSim, DiskLimitsOfAnotherPickedObject)
{
    const ConnRef fs1 = FindConnRefByServer("FS1", true);
    const std::uint32_t admin = GetObjectIDByRef(fs1, "admin.corp");
    const std::uint32_t jsmith = GetObjectIDByRef(fs1, "jsmith.sales.corp");
    ASSERT_NE(admin, 0u);
    ASSERT_NE(jsmith, 0u);
    TChangeUserDiskLimitsDlg dlg(nullptr);
    EXPECT_TRUE(dlg.findChild<QPushButton*>("IdNameButton")->isEnabled());
    dlg.Load(fs1, admin);
    const QString adminName = dlg.IdName()->currentText();
    // The second case pairs admin's name in capitals with jsmith's id: the dialog must keep admin,
    // which shows that it compares names without regard to case and does not reload for an equal
    // one.
    struct Case {
        const char* what;
        bool chosen;
        QString name;
        std::uint32_t id;
        std::uint32_t shownId; // the object whose limits the dialog then holds
    } cases[] = {
        {"cancelled", false, QString(), 0, admin},
        {"the same name in other letters", true, adminName.toUpper(), jsmith, admin},
        {"another object", true, "jsmith.sales.corp", jsmith, jsmith},
    };
    for (const Case& c : cases) {
        QString asked;
        // Stands in for the object picker: it notes the name it was offered and, when cancelled,
        // returns false with the id -1.
        dlg.PickObject = [&](const QString& current, QString& name, std::int64_t& id) {
            asked = current;
            name = c.name;
            id = c.chosen ? std::int64_t(c.id) : -1;
            return c.chosen;
        };
        const QString before = dlg.IdName()->currentText();
        dlg.PickAnotherObject();
        EXPECT_EQ(asked, before) << c.what;
        // The name box keeps the id of the loaded object in its "Tag" property.
        EXPECT_EQ(dlg.IdName()->property("Tag").toUInt(), c.shownId) << c.what;
    }
    // jsmith's restriction on FS1 DATA (1 GB) is what the table now holds.
    EXPECT_NE(dlg.IdName()->currentText(), adminName);
    bool found = false;
    for (const TVolumeLimit& limit : dlg.Limits())
        if (limit.volName == "DATA") {
            found = true;
            // Limits are held in bytes: 1,048,576 KB * 1024 is 1 GB. The flag makes the test fail
            // if the table has no DATA volume at all.
            EXPECT_EQ(limit.oldLimit, 1048576LL * 1024);
        }
    EXPECT_TRUE(found);
}

TEST(ConnSim, PrintedListAndScreenshot)
{
    const ConnRef ref = ServerWith45("CONN45", true);
    auto connection = std::make_shared<TNWConn>(int(ref));
    TConnsForm page(nullptr, nullptr, connection);
    page.resize(1200, 800);
    page.show();
    page.Refresh(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.ConnView()->List()->RowCount() == ScenarioUsers + 1; }, 20000));
    // A second scan gives rates (the console's own connection is busy).
    QThread::msleep(1100);
    page.Refresh(false);
    // The row count is already 45 from the first scan, so only IsScanning() can tell when the
    // second one has ended.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page.ConnView()->List()->IsScanning(); }, 20000));
    page.ConnView()->Grid()->expandAll();
    const QString dir = QDir::temp().filePath("kal-conn-test");
    QDir().mkpath(dir);
    const QString pdf = dir + "/connections.pdf";
    // "Print" shows the list in the report preview.
    page.Print(nullptr);
    TReportPreview* preview = TReportPreview::Current();
    ASSERT_NE(preview, nullptr);
    // The preview opens before its pages are ready, so they have to be waited for.
    ASSERT_TRUE(testsupport::waitUntil([&] { return preview->HasPages(); }, 20000));
    EXPECT_EQ(preview->Document().title, "List of Connections");
    preview->close();
    ASSERT_TRUE(page.PrintToPdf(pdf));
    // Needs pdftotext on the path; if it cannot be started, the wait below fails and so does the
    // test. The "-" sends the text to standard output.
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("List of Connections")) << printed.left(500).toStdString();
    EXPECT_TRUE(printed.contains("CONN45"));
    EXPECT_TRUE(printed.contains("DESK012", Qt::CaseInsensitive));
#ifdef KAL_SCREENSHOT_DIR
    // Only in builds that define the folder, which must be a string literal because it is joined
    // to the file name at compile time.
    QDir().mkpath(KAL_SCREENSHOT_DIR);
    page.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/connections-page.png"));
#endif
    page.Stop();
}
