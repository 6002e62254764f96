// Page 8 against the monitor's real local server and data lists: the kinds
// with their columns and filters (evaluated by the monitor), grouping,
// "Owned by", the texts, the saved settings and following another server.
#include "RecordingLists.h"
#include "console/widgets/RadioGroup.h"
#include "console/pages/linux/LinuxListLink.h"
#include "console/pages/linux/LinuxTextModel.h"
#include "console/pages/linux/OESOpenFilesPage.h"
#include "foundation/ObjDataSet.h"
#include "testsupport/TestSupport.h"
#include "ui/GridView.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>

using linuxtest::TRecordingMonitor;
using C = TOESOpenFilesPage;

namespace {

// A page wired to a recording monitor with two servers: server 1 holds six files of alice and bob,
// server 2 a single one of carol. Tests steer the page through its controls and through serverId,
// then read back the data set, the grid and the recorded calls.
struct OpenFilesFixture {
    OpenFilesFixture()
    {
        // The last arguments are descriptor, size, connection state and protocol. Files 1 and 5
        // have real descriptors, file 2 is mapped (-6), and 3, 4 and 6 are sockets with the
        // unknown size -1. Each kind and owner thus selects a different, predictable set of ids.
        auto& one = monitor.Lists(1);
        one.AddFile(1, 10, QStringLiteral("sleep"), QStringLiteral("alice"), QStringLiteral("/home/alice/held"),
                    QStringLiteral("REG"), 3, 1023);
        one.AddFile(2, 10, QStringLiteral("sleep"), QStringLiteral("alice"), QStringLiteral("/home/alice/mapped"),
                    QStringLiteral("REG"), -6, 3145728);
        one.AddFile(3, 10, QStringLiteral("sleep"), QStringLiteral("alice"), QStringLiteral("127.0.0.1:4000"),
                    QStringLiteral("IPv4"), 4, -1, 1, 0);
        one.AddFile(4, 12, QStringLiteral("avahi-daemon"), QStringLiteral("bob"), QStringLiteral("*:5353"),
                    QStringLiteral("IPv6"), 12, -1, 0, 1);
        one.AddFile(5, 12, QStringLiteral("avahi-daemon"), QStringLiteral("bob"), QStringLiteral("/etc/hosts"),
                    QStringLiteral("REG"), 7, 1536);
        one.AddFile(6, 13, QStringLiteral("named"), QStringLiteral("bob"), QStringLiteral("127.0.0.7:53"),
                    QStringLiteral("IPv4"), 20, -1, 4, 1);
        monitor.Lists(2).user = QStringLiteral("carol");
        monitor.Lists(2).AddFile(9, 30, QStringLiteral("cupsd"), QStringLiteral("carol"),
                                 QStringLiteral("/run/cups"), QStringLiteral("REG"), 5, 10);
        // Comes last, so the rows and users are in place when the page first loads.
        Make();
    }
    // Kept apart from the constructor so that a test can build a second page on the same monitor
    // and see what the first one saved. The page must be shown and the events processed, because
    // the saved settings are applied at the first showing.
    void Make()
    {
        page = std::make_unique<TOESOpenFilesPage>(nullptr, nullptr, nullptr);
        page->MonitorLink = [this] { return std::shared_ptr<IRemoteClient>(client); };
        // Reads serverId at the time of the call, so a test moves the page to another server by
        // changing the field and calling Refresh.
        page->CurrentMonitor = [this] { return TRecordingMonitor::Monitor(client, serverId); };
        // Collects the messages, so tests can compare them and no message box holds up the run.
        page->ShowError = [this](const QString& m) { errors << m; };
        page->resize(900, 600);
        page->show();
        QCoreApplication::processEvents();
    }
    // The file ids the data set holds after the monitor has applied the filter. Record numbers run
    // from 1 to RecordCount inclusive; sorting makes the result independent of the row order.
    QList<int> Ids() const
    {
        QList<int> ids;
        for (int recNo = 1; recNo <= page->OpenedFilesData().RecordCount(); ++recNo)
            ids << page->OpenedFilesData().FieldValue(recNo, QStringLiteral("FileID")).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QString Text(int fileId, int column) const
    {
        const QAbstractItemModel* model = page->TextModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, C::cFileId).data(Qt::EditRole).toInt() == fileId)
                return model->index(row, column).data().toString();
        return QStringLiteral("<none>");
    }
    // Gives the visible columns in ascending column number, so expected lists must be written in
    // that order too.
    QList<int> Visible() const
    {
        QList<int> shown;
        for (int column = 0; column < C::ColumnCount; ++column)
            if (page->Grid()->IsColumnVisible(column))
                shown << column;
        return shown;
    }

    TRecordingMonitor monitor;
    std::shared_ptr<IRemoteClientEx> client = monitor.NewClient();
    qint32 serverId = 1;
    // Declared after the monitor, client and serverId, so it is destroyed before them; its
    // callbacks refer to these members.
    std::unique_ptr<TOESOpenFilesPage> page;
    QStringList errors;
};

TEST(OESOpenFilesPage, KindsOwnedByMeColumnsAndWhatTheMonitorSends)
{
    OpenFilesFixture f;
    EXPECT_FALSE(f.page->CanPrint());
    EXPECT_EQ(f.page->OwnedByMe()->text(), QStringLiteral("Owned by alice"));
    EXPECT_EQ(f.Ids(), (QList<int>{1, 2, 3, 4, 5, 6}));
    struct Case {
        int show;
        bool owned;
        QList<int> ids;
        QList<int> columns; // grouped by user: "User Name" hidden
    };
    // For example, kind 1 with "Owned by" on: files 1, 2 and 5 are REG, file 2 drops out because
    // its descriptor is -6, and file 5 because it is bob's, which leaves file 1.
    const Case cases[] = {
        {0, false, {1, 2, 3, 4, 5, 6}, {C::cPid, C::cProcessName, C::cFileName, C::cType, C::cSize, C::cDescriptor}},
        {0, true, {1, 2, 3}, {C::cPid, C::cProcessName, C::cFileName, C::cType, C::cSize, C::cDescriptor}},
        {1, false, {1, 5}, {C::cPid, C::cProcessName, C::cFileName, C::cSize, C::cDescriptor}},
        {1, true, {1}, {C::cPid, C::cProcessName, C::cFileName, C::cSize, C::cDescriptor}},
        {2, false, {2}, {C::cPid, C::cProcessName, C::cFileName, C::cSize}},
        {2, true, {2}, {C::cPid, C::cProcessName, C::cFileName, C::cSize}},
        {3, false, {3, 4, 6},
         {C::cPid, C::cProcessName, C::cFileName, C::cType, C::cProtocol, C::cConnState, C::cDescriptor}},
        // bob's sockets stay out: the user's condition holds for both kinds
        {3, true, {3}, {C::cPid, C::cProcessName, C::cFileName, C::cType, C::cProtocol, C::cConnState, C::cDescriptor}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.show << " " << c.owned);
        // The same page serves all cases, so both controls are set each time instead of relying on
        // the previous case.
        f.page->OwnedByMe()->setChecked(c.owned);
        f.page->ShowBox()->SetItemIndex(c.show);
        // The page must send just what OpenFilesFilter builds for this user; the ids then show
        // that the monitor evaluates that text as intended.
        QString expected;
        ASSERT_TRUE(OpenFilesFilter(TOpenFilesShow(c.show), c.owned, QStringLiteral("alice"), expected));
        EXPECT_EQ(f.page->List().Filter(), expected);
        EXPECT_EQ(f.Ids(), c.ids);
        EXPECT_EQ(f.Visible(), c.columns);
    }

    // The texts: sizes in bytes (empty when unknown), descriptors, sockets.
    f.page->OwnedByMe()->setChecked(false);
    // The last case left the page on alice's sockets; all six files are needed for the texts
    // below.
    f.page->ShowBox()->SetItemIndex(0);
    EXPECT_EQ(f.Text(1, C::cSize), QStringLiteral("1023"));
    EXPECT_EQ(f.Text(5, C::cSize), QStringLiteral("1.5 K"));
    EXPECT_EQ(f.Text(2, C::cSize), QStringLiteral("3.0 M"));
    EXPECT_EQ(f.Text(3, C::cSize), QString());
    EXPECT_EQ(f.Text(2, C::cDescriptor), QStringLiteral("Memory Mapped File"));
    EXPECT_EQ(f.Text(1, C::cDescriptor), QStringLiteral("3"));
    EXPECT_EQ(f.Text(6, C::cConnState), QStringLiteral("ESTABLISHED"));
    EXPECT_EQ(f.Text(6, C::cProtocol), QStringLiteral("UDP"));
    // "avahi-daemon" takes 12 characters and " (PID: " 7, so the cut at 20 leaves only the first
    // digit of PID 12.
    EXPECT_EQ(f.Text(4, C::cProcess), QStringLiteral("avahi-daemon (PID: 1"));
    // Named descriptors stand left and numeric ones right. A missing row yields an empty
    // alignment, which fails either check.
    const auto alignment = [&](int fileId) {
        for (int row = 0; row < f.page->TextModel()->rowCount(); ++row)
            if (f.page->TextModel()->index(row, C::cFileId).data(Qt::EditRole).toInt() == fileId)
                return Qt::Alignment(
                    f.page->TextModel()->index(row, C::cDescriptor).data(Qt::TextAlignmentRole).toInt());
        return Qt::Alignment();
    };
    EXPECT_TRUE(alignment(2) & Qt::AlignLeft);
    EXPECT_TRUE(alignment(1) & Qt::AlignRight);

    // A name with both quotes turns "Owned by" off with a message.
    f.monitor.Lists(1).user = QStringLiteral("x'y\"z");
    f.serverId = 2;
    f.page->Refresh(true);
    f.serverId = 1;
    f.page->Refresh(true);
    f.page->OwnedByMe()->setChecked(true);
    EXPECT_FALSE(f.page->OwnedByMe()->isChecked());
    EXPECT_EQ(f.errors, QStringList{UnquotableUserText(QStringLiteral("x'y\"z"))});
    // The kind is still All, whose filter without the user's condition is empty.
    EXPECT_EQ(f.page->List().Filter(), QString());
}

TEST(OESOpenFilesPage, GroupingSettingsAndAnotherServer)
{
    auto f = std::make_unique<OpenFilesFixture>();
    // By user by default.
    EXPECT_EQ(f->page->GroupByBox()->ItemIndex(), C::gUser);
    EXPECT_EQ(f->page->Grid()->GroupColumns(), QList<int>{C::cUser});
    // Grouping by process hides the PID and name columns, whose content the group caption carries,
    // and brings the user column back.
    f->page->GroupByBox()->SetItemIndex(C::gProcess);
    EXPECT_EQ(f->page->Grid()->GroupColumns(), QList<int>{C::cProcess});
    EXPECT_FALSE(f->page->Grid()->IsColumnVisible(C::cPid));
    EXPECT_FALSE(f->page->Grid()->IsColumnVisible(C::cProcessName));
    EXPECT_TRUE(f->page->Grid()->IsColumnVisible(C::cUser));
    // One group per process, captioned "name (PID: n)" cut at 20.
    TGridGroupModel* groups = f->page->Grid()->GroupModel();
    QStringList captions;
    for (int row = 0; row < groups->rowCount(); ++row)
        captions << groups->index(row, 0).data(TGridGroupModel::GroupTextRole).toString();
    // Sorted, so the comparison does not depend on the order of the groups.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("avahi-daemon (PID: 1"), QStringLiteral("named (PID: 13)"),
                                     QStringLiteral("sleep (PID: 10)")}));
    f->page->GroupByBox()->SetItemIndex(C::gNone);
    EXPECT_TRUE(f->page->Grid()->GroupColumns().isEmpty());
    for (int column : {C::cPid, C::cProcessName, C::cUser})
        EXPECT_TRUE(f->page->Grid()->IsColumnVisible(column)) << column;
    // Together with the grouping set above, all three settings now differ from a new page's
    // defaults, so finding them again proves that they were restored.
    f->page->ShowBox()->SetItemIndex(3);
    f->page->OwnedByMe()->setChecked(true);

    // Kept under "OESOpenedFiles", applied at the next first showing.
    f->page.reset();
    f->Make();
    EXPECT_EQ(f->page->GroupByBox()->ItemIndex(), C::gNone);
    EXPECT_EQ(f->page->ShowBox()->ItemIndex(), 3);
    EXPECT_TRUE(f->page->OwnedByMe()->isChecked());
    // Of the sockets 3, 4 and 6 only the first is alice's, so the restored filter has reached the
    // data and not just the controls.
    EXPECT_EQ(f->Ids(), QList<int>{3});

    // Another server: its rows, its user, its filter; the old list hears nothing.
    f->page->ShowBox()->SetItemIndex(0);
    // What was sent before the switch has arrived.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !f->page->List().RefreshPending(); }));
    // Changing the field has no effect on the page until the next Refresh asks CurrentMonitor. The
    // calls are cleared in between, so the record holds only what follows the switch.
    f->serverId = 2;
    f->monitor.ClearCalls();
    f->page->Refresh(true);
    EXPECT_EQ(f->page->OwnedByMe()->text(), QStringLiteral("Owned by carol"));
    // "Owned by" stays checked across the switch, but the condition is rebuilt with the new
    // server's user.
    EXPECT_EQ(f->page->List().Filter(), QStringLiteral("Select * where (UpCase(User) = \"CAROL\")"));
    EXPECT_EQ(f->Ids(), QList<int>{9});
    // A second refresh, now without a change of server, adds its calls to the record; any call
    // that names a list other than server 2's fails the loop.
    f->page->Refresh(true);
    for (const QString& call : f->monitor.Calls())
        EXPECT_TRUE(call.startsWith(QStringLiteral("OpenedFiles.2:"))) << call.toStdString();
}

} // namespace
