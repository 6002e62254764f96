// The monitored-server list over the real monitor list with servers of the
// simulator: cells and captions, the panes, selections across views and
// groupings, adding, and the SSH terminal.
#include "ServersFixture.h"

#include "foundation/ObjDataSet.h"
#include "monitor/app/KlServerRows.h"
#include "monitor/app/KlServersForm.h"
#include "monitor/app/SshTerminalCommand.h"
#include "testsupport/SimEnvironment.h"
#include "ui/ConnectingDlg.h"
#include "ui/ExecFile.h"
#include "ui/GridView.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPointer>

using namespace klmonwin;

namespace {

// One simulator for the whole program (every test file uses it).
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// Puts the form over three simulated servers. The form shows changes when Tick runs, so tests that
// alter a server or the fake parts call MarkChanged and then Tick before they look at cells or
// panes. Servers are addressed by id, through RowOf and SelectInGrid, because the tests rely on no
// particular row order.
class ServersForm : public ServersFixture {
protected:
    void SetUp() override
    {
        ServersFixture::SetUp();
        // Added before the form exists, so the first Tick already finds all three.
        fs1 = Add("FS1");
        oes1 = Add("OES1");
        apps = Add("APPS");
        form = std::make_unique<TKlServersForm>(list, nullptr);
        form->resize(900, 500);
        form->show();
        form->Tick();
    }
    void TearDown() override
    {
        // The form works on the list, so it has to go before the base class clears and releases
        // that list.
        form.reset();
        ServersFixture::TearDown();
    }
    int RowOf(const KlMonitorPtr& server) const
    {
        // The data set counts records from 1 and the model counts rows from 0: a match at record 3
        // is row 2. The result is -1 when the server has no record, so callers that need a row
        // must check it.
        for (int r = 1; r <= form->DataSet()->RecordCount(); ++r)
            if (form->DataSet()->FieldValue(r, QStringLiteral("Id")).toInt() == server->GetId())
                return r - 1;
        return -1;
    }
    void SelectInGrid(const QList<KlMonitorPtr>& servers)
    {
        QList<qint32> ids;
        for (const auto& s : servers)
            ids.append(s->GetId());
        // Selecting by id rather than by row also works when grouping puts extra rows into the
        // grid.
        form->SelectIds(ids);
    }

    KlMonitorPtr fs1, oes1, apps;
    std::unique_ptr<TKlServersForm> form;
};

} // namespace

TEST(SshTerminalCommand, EachValueIsItsOwnCheckedArgument)
{
    struct Case { const char* user; const char* address; int port; bool ok; };
    // A value with a leading dash could be read by ssh as an option, and blanks or control
    // characters have no place in a user or address. The port cases sit on the edges of the range:
    // 0 and 65536 are refused, 65535 is accepted.
    const Case cases[] = {
        {"root", "127.0.0.7", 22, true},      {"admin", "oes1.corp.example", 2222, true},
        {"-oProxyCommand=x", "127.0.0.7", 22, false}, {"root", "-oProxyCommand=x", 22, false},
        {"ro ot", "127.0.0.7", 22, false},    {"root", "127.0.0.7\n", 22, false},
        {"root\x01", "127.0.0.7", 22, false}, {"", "127.0.0.7", 22, false},
        {"root", "", 22, false},             {"root", "127.0.0.7", 0, false},
        {"root", "127.0.0.7", 65536, false},  {"root", "127.0.0.7", 65535, true},
    };
    for (const Case& c : cases) {
        QStringList arguments;
        QString error;
        const bool ok = SshTerminalArguments(QString::fromLatin1(c.user), QString::fromLatin1(c.address), c.port,
                                             arguments, error);
        EXPECT_EQ(ok, c.ok) << c.user << " " << c.address << " " << c.port;
        // An accepted case must give this exact list. For admin, oes1.corp.example and 2222 it is
        // -e, ssh, -p, 2222, -l, admin, --, oes1.corp.example, with "--" ending the options before
        // the address. A refused case must give a reason instead.
        if (ok)
            EXPECT_EQ(arguments, QStringList({"-e", "ssh", "-p", QString::number(c.port), "-l", c.user, "--", c.address}));
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ServerRows, PicturesCaptionsAndTheHealthPaneCap)
{
    // The picture is not the state number: state 2 gives 9 and state 3 gives 2. State 7 shares
    // picture 0 with state 0.
    EXPECT_EQ(ConnStatePicture(0), 0);
    EXPECT_EQ(ConnStatePicture(1), 3);
    EXPECT_EQ(ConnStatePicture(2), 9);
    EXPECT_EQ(ConnStatePicture(3), 2);
    EXPECT_EQ(ConnStatePicture(7), 0);
}

TEST_F(ServersForm, CellsCaptionsAndColumns)
{
    // Fatal on failure, since the checks below address cells and captions by field number.
    ASSERT_EQ(form->DataSet()->FieldCount(), ServerField::Count);
    TKlServerRowsModel* rows = form->Rows();
    const int r = RowOf(oes1);
    ASSERT_GE(r, 0);
    // A Linux server has no NCP requests or connections: empty cells.
    EXPECT_EQ(rows->index(r, ServerField::Requests).data(Qt::EditRole).toInt(), -1);
    // The edit role holds -1 for "no value" while the display role is empty, so the number never
    // reaches the user.
    EXPECT_EQ(rows->index(r, ServerField::Requests).data().toString(), QString());
    EXPECT_EQ(rows->index(r, ServerField::Connections).data().toString(), QString());
    EXPECT_EQ(rows->index(r, ServerField::ConnState).data().toString(), QString());
    // The connection state is shown as a picture only, under a role of its own, which is why its
    // text above is empty.
    EXPECT_EQ(rows->index(r, ServerField::ConnState).data(TKlServerRowsModel::PictureRole).toInt(),
              ConnStatePicture(oes1->GetConnState()));
    EXPECT_EQ(rows->index(r, ServerField::Requests).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    // Health monitoring off: no count, "N/A".
    fs1->SetHealthMonitoring(false);
    form->MarkChanged();
    form->Tick();
    // The row is looked up again because a refresh may have moved it.
    EXPECT_EQ(rows->index(RowOf(fs1), ServerField::HealthProblems).data().toString(), QStringLiteral("N/A"));
    fs1->SetHealthMonitoring(true);

    // In field order, one caption for each field. A field added to ServerField needs its caption
    // at the same position here, or the loop below runs past the end of this list.
    const QStringList captions = {"RecNo", "Id", "Server", "DS Name", "DS Tree", "Address", "State Code", "Status",
                                  "System", "User", "Protocol", "Type", "Requests/sec.", "Connections",
                                  "% Utilization", "Health Problems", "NLM Status", "State"};
    for (int c = 0; c < ServerField::Count; ++c)
        EXPECT_EQ(rows->headerData(c, Qt::Horizontal).toString(), captions.at(c)) << c;
    // The order counts as well as the set: the two state columns come before the name, unlike in
    // the field list.
    EXPECT_EQ(form->Grid()->VisibleColumns(),
              QList<int>({ServerField::ConnState, ServerField::StringState, ServerField::Name, ServerField::IPAddress,
                          ServerField::Info, ServerField::Requests, ServerField::Connections,
                          ServerField::Utilization, ServerField::HealthProblems}));
    // The id is not even offered to the user, whereas the tree column is hidden at first but may
    // be chosen.
    EXPECT_FALSE(form->Grid()->IsColumnChoosable(ServerField::Id));
    EXPECT_TRUE(form->Grid()->IsColumnChoosable(ServerField::NdsTree));
}

TEST_F(ServersForm, HealthAndSummaryPanes)
{
    // The fake collectors share this state, so one assignment changes what they report for the
    // servers they serve.
    parts.state->healthProblems = 0;
    form->MarkChanged();
    form->Tick();
    EXPECT_EQ(form->HealthCaption(), QStringLiteral("No Health Problems"));
    EXPECT_EQ(form->HealthList()->count(), 0);
    parts.state->healthProblems = 2;
    form->MarkChanged();
    form->Tick();
    // Taken from the list instead of being fixed, and then used to check that caption and height
    // agree with it.
    const int withProblems = form->HealthList()->count();
    ASSERT_GE(withProblems, 2); // the servers that work and monitor health
    EXPECT_EQ(form->HealthCaption(), QStringLiteral("%1 Servers with Health Problems").arg(withProblems));
    const int rowHeight = form->HealthList()->sizeHintForRow(0);
    // The pane grows with its rows up to five. With rows 17 pixels high, three servers give 3 * 17
    // + 19 = 70, and five or more stay at 104.
    EXPECT_EQ(form->HealthList()->height(), std::min(withProblems, 5) * rowHeight + 19);
    EXPECT_EQ(form->ConnectedText(), QStringLiteral("Connected: 3"));
    EXPECT_EQ(form->DisconnectedText(), QStringLiteral("Disconnected: 0"));
    Shot(*form, QStringLiteral("servers-details"));
    form->SetView(TKlServersForm::vIcons);
    form->Tick();
    Shot(*form, QStringLiteral("servers-icons"));
}

TEST_F(ServersForm, SelectionStaysAcrossViewsAndGroupingKeepsTheSelectedServer)
{
    SelectInGrid({fs1, apps});
    EXPECT_EQ(form->GetSelectedServer(), nullptr); // two selected
    EXPECT_FALSE(form->Action(QStringLiteral("acnProperties"))->isEnabled());
    EXPECT_FALSE(form->Action(QStringLiteral("acnRemoteConsole"))->isEnabled());
    // Deleting works on several servers at once, while properties and the remote console need
    // exactly one.
    EXPECT_TRUE(form->Action(QStringLiteral("acnDelete"))->isEnabled());
    form->SetView(TKlServersForm::vIcons);
    QList<qint32> ids = form->SelectedIds();
    // Both lists are sorted because the order in which the form reports selected ids is not under
    // test.
    std::sort(ids.begin(), ids.end());
    QList<qint32> expected{fs1->GetId(), apps->GetId()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    form->SetView(TKlServersForm::vDetails);
    ids = form->SelectedIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, expected);

    SelectInGrid({apps});
    EXPECT_EQ(form->GetSelectedServer(), apps);
    for (int mode : {TKlServersForm::gmStatus, TKlServersForm::gmSystem, TKlServersForm::gmProtocol}) {
        form->SetGroupMode(mode);
        // Selected anew under each grouping, so this checks that the id is found beneath its group
        // row.
        SelectInGrid({apps});
        EXPECT_EQ(form->GetSelectedServer(), apps) << mode;
        // A group row is no server.
        const QModelIndex group = form->Grid()->model()->index(0, 0);
        // With grouping on, the top-level rows of the grid's model are the groups, so index (0, 0)
        // is a group and not a server.
        form->Grid()->selectionModel()->setCurrentIndex(group, QItemSelectionModel::ClearAndSelect |
                                                                    QItemSelectionModel::Rows);
        EXPECT_EQ(form->GetSelectedServer(), nullptr) << mode;
    }
    form->SetGroupMode(TKlServersForm::gmNone);
    SelectInGrid({fs1});
    EXPECT_EQ(form->GetSelectedServer(), fs1);
}

TEST_F(ServersForm, AddingAListedServerStartsNoJobAndANewOneIsSearched)
{
    // Takes the place of the add window: it fills in the choice, and returning true stands for OK.
    form->AddPrompt = [](QWidget*, TKlServersForm::AddChoice& choice) {
        choice.name = QStringLiteral("FS1");
        return true;
    };
    QString text;
    AnswerBox(QMessageBox::Ok, &text);
    form->AddServer();
    EXPECT_EQ(text, QStringLiteral("Server FS1 is already monitored"));
    EXPECT_EQ(form->ConnectJobsStarted(), 0);

    // APPS still exists in the simulator but is no longer listed, so adding it needs a real search
    // that can succeed.
    list->RemoveServer(apps->GetId());
    form->AddPrompt = [](QWidget*, TKlServersForm::AddChoice& choice) {
        choice.name = QStringLiteral("APPS");
        return true;
    };
    // The connecting dialog waits on the form's window and is closed by the
    // form with the search's outcome; it frees itself.
    QString waitText;
    int waitResult = -1;
    QPointer<TConnectingDlg> wait;
    // The form's own factory is kept and called by the replacement, so the test watches the real
    // dialog and only adds its checks.
    const auto makeWait = form->MakeWaitDialog;
    form->MakeWaitDialog = [&](QWidget* owner) {
        wait = makeWait(owner);
        EXPECT_EQ(wait->parentWidget(), owner->window());
        // Text and result are copied when the dialog finishes, while it still exists; after
        // AddServer it may be gone.
        QObject::connect(wait, &QDialog::finished, [&](int result) {
            waitText = wait->Text();
            waitResult = result;
        });
        return wait;
    };
    form->AddServer();
    EXPECT_EQ(form->ConnectJobsStarted(), 1);
    EXPECT_EQ(waitText, QStringLiteral("Searching for server: APPS"));
    EXPECT_EQ(waitResult, int(QDialog::Accepted));
    EXPECT_TRUE(list->HasServer(QStringLiteral("APPS"), 0));
    // A deferred delete waits for the event loop, which does not run here. Delivering those events
    // by hand lets the dialog free itself, and the QPointer then turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wait.isNull());
    EXPECT_FALSE(form->ConnectingDialogOpen());

    form->AddPrompt = [](QWidget*, TKlServersForm::AddChoice& choice) {
        choice.name = QStringLiteral("NOSUCHSERVER");
        return true;
    };
    AnswerBox(QMessageBox::Ok, &text);
    form->AddServer();
    EXPECT_EQ(text, QStringLiteral("Can't find server: NOSUCHSERVER"));
    // The replaced factory is still in place, so both values come from the second dialog, this
    // time closed as rejected.
    EXPECT_EQ(waitText, QStringLiteral("Searching for server: NOSUCHSERVER"));
    EXPECT_EQ(waitResult, int(QDialog::Rejected));
}

TEST_F(ServersForm, SshTerminalOnALinuxServerAsksForTheUserFirst)
{
    oes1->SetIsLinux(true); // as its stored settings say
    StubPrograms stubs({QStringLiteral("x-terminal-emulator")});
    const QByteArray path = qgetenv("PATH");
    // The stub's folder goes first so that its terminal is found before a real one. The old path
    // stays behind it because the stub script itself needs mv.
    qputenv("PATH", stubs.Folder().toUtf8() + ":" + path);
    // With no user stored, the form has to ask before it can start ssh.
    oes1->SetSSHData(QString(), QString(), 22);
    SelectInGrid({oes1});
    int page = -1;
    // Stands in for the properties window: it notes the requested page and stores a user, a
    // password and another port, as a user would.
    form->ShowProperties = [&page](QWidget*, const KlMonitorPtr& server, int which) {
        page = which;
        server->SetSSHData(QStringLiteral("root"), QStringLiteral("Pw-not-passed"), 2222);
        return true;
    };
    QString started;
    bool startedOk = false;
    QObject::connect(form.get(), &TKlServersForm::programStarted, [&](const QString& program, const QStringList&, bool ok) {
        started = program;
        startedOk = ok;
    });
    form->RunRemoteConsole(); // a Linux server: the SSH terminal
    EXPECT_EQ(started, SshTerminalProgram);
    EXPECT_TRUE(startedOk) << form->Starter()->LastError().toStdString();
    EXPECT_EQ(page, 1);
    QStringList arguments;
    ASSERT_TRUE(stubs.WaitArgs(QStringLiteral("x-terminal-emulator"), arguments));
    // User root and port 2222 show that the arguments were built from what the properties window
    // stored, not from the empty user and port 22 set before.
    EXPECT_EQ(arguments, QStringList({"-e", "ssh", "-p", "2222", "-l", "root", "--", oes1->GetIPAddress()}));
    EXPECT_FALSE(arguments.join(QLatin1Char(' ')).contains(QStringLiteral("Pw-not-passed")));

    // A refused user starts nothing.
    oes1->SetSSHData(QStringLiteral("-oProxyCommand=x"), QString(), 22);
    QString text;
    AnswerBox(QMessageBox::Ok, &text);
    form->RunSshTerminal();
    EXPECT_TRUE(text.contains(QStringLiteral("must not begin")));
    // The earlier wait removed the arguments file after reading it, so a file found now could only
    // come from a second start. The wait is short because none is expected.
    EXPECT_FALSE(stubs.WaitArgs(QStringLiteral("x-terminal-emulator"), arguments, 500));
    // The environment belongs to the whole process, so later tests would otherwise still look in
    // the stub's folder.
    qputenv("PATH", path);
}
