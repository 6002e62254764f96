// The Configuration page and its General and Devices sub-pages against the
// real simulator: the tree by version, rights and agent, the "Files"
// branch, reselection after a server switch, sub-page reuse, what a
// periodic refresh reloads, and the general sheet's values.
#include "testsupport/SimEnvironment.h"
#include "console/pages/config/DevForm.h"
#include "ui/ExportTreeNT.h"
#include "console/pages/config/ServerInfoForm.h"
#include "console/pages/config/SrvInfoForm.h"
#include "shell/NWConn.h"
#include "netware/Connections.h"
#include "netware/NlmMgr.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/NWClient.h"
#include "netware/client/StatsClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "platform/Registry.h"

#include <gtest/gtest.h>

// Drives the configuration page and two of its sub-pages through their public methods and checks
// what they show for simulated servers. Helpers add a server and attach to it, and a fixture
// builds a page on that connection, fills its tree and shows it. In the tree tests, recording
// sub-pages replace the real ones and append each Show to one shared list, so a test clears that
// list before the step it measures. The sheet and device tests fill the real forms directly.
// Nothing here removes an added server, so each test gives its own a new name.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
// Both printers sit in the global namespace because GoogleTest finds PrintTo by the namespace of
// the argument's type. Moved into the unnamed namespace below, they would no longer be picked up
// and failures would print unreadable values.
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace {

// GoogleTest takes ownership of the environment and deletes it, so nothing here may. Its SetUp
// runs inside RUN_ALL_TESTS, after all static initializers.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);
// The console registers its agent at start; the tree asks for it by name.
[[maybe_unused]] const bool agentRegistered = [] {
    // Wrapped in a lambda so that the call happens once, as the initializer of a static, before
    // the first test builds a tree.
    NlmMgr().AddNlm(QStringLiteral("KLAGENT"), QStringLiteral("KLAGENT.NLM"), QStringLiteral("TOVIK:STD5"), 4.11);
    return true;
}();

// What the stand-in sub-pages were shown, in order: the kind, the node's
// caption and what the page worked out for it.
QStringList& Calls()
{
    static QStringList calls;
    return calls;
}

class TStandIn : public TConfigSubPage {
public:
    TStandIn(QString kind, QWidget* owner) : TConfigSubPage(owner), kind_(std::move(kind)) {}
    QString Kind() const override { return kind_; }
    void Show(const TConfigNode& node) override
    {
        // Gives one line per call, such as "KnownObjects Show Protocols known 3", which lets a
        // test compare whole calls as plain strings.
        QString call = kind_ + QStringLiteral(" Show ") + node.caption;
        // The suffix is left out at zero, so an expected line without "known" also asserts that
        // the node carries no list number.
        if (node.knownObjects)
            call += QStringLiteral(" known %1").arg(node.knownObjects);
        // Likewise, a line without "at" asserts that the node has no server path.
        if (!node.serverPath.isEmpty())
            call += QStringLiteral(" at ") + node.serverPath;
        Calls() << call;
    }

private:
    QString kind_;
};

// Every kind made by a stand-in.
class StandIns {
public:
    StandIns()
    {
        // The lambda captures the kind by value, since the loop variable and the list behind it
        // are gone when the page calls the factory.
        for (const QString& kind : {subpage::General, subpage::Devices, subpage::Statistics, subpage::KnownObjects,
                                    subpage::Parameters, subpage::FileEdit, subpage::SearchPath, subpage::LogViewer,
                                    subpage::Scripts, subpage::Scheduler})
            subPages.Register(kind, [kind](QWidget* owner) { return new TStandIn(kind, owner); });
        // Drops the calls left by earlier tests, so each test that makes a StandIns starts with an
        // empty record.
        Calls().clear();
    }

    // Tests declare StandIns before the PageFixture, so the factories are destroyed after the page
    // that was built with them.
    TConfigSubPages subPages;
};

// Uses EXPECT because ASSERT returns without a value, which a function returning a ConnRef can't
// do. After a failure the test therefore goes on with whatever reference it got.
ConnRef attach(const QString& server, const QString& user)
{
    ConnRef ref = 0;
    EXPECT_EQ(nwclient::AttachToServer(server, user, ref), 0) << server.toStdString() << " " << user.toStdString();
    return ref;
}

// Takes up a connection that an earlier test left open and logs in only when the lookup gives 0,
// so the demo servers can be shared between tests in any order.
ConnRef attachDemo(const QString& server)
{
    ConnRef ref = FindConnRefByServer(server, true);
    return ref ? ref : attach(server, QStringLiteral("admin.corp"));
}

// A failed ASSERT leaves only this helper, not the calling test, which would then go on to fail at
// its attach.
void addServer(const QJsonObject& server)
{
    ASSERT_EQ(nwclient::SimAddServer(QJsonDocument(server).toJson(QJsonDocument::Compact)), 0)
        << server.value("name").toString().toStdString();
}

// A bindery server of a version, with the agent or without; ADMIN is its
// operator, GUEST has no rights.
QJsonObject binderyServer(const QString& name, const QString& version, bool agent, const QJsonObject& extra = {})
{
    QJsonObject s{{"name", name},
                  {"version", version},
                  {"operators", QJsonArray{"ADMIN"}},
                  {"managers", QJsonArray{"ADMIN"}},
                  {"bindery", QJsonArray{QJsonObject{{"name", "ADMIN"}, {"type", 256}},
                                         QJsonObject{{"name", "GUEST"}, {"type", 256}}}}};
    if (agent)
        s.insert("addNlms", QJsonArray{"KLAGENT.NLM"});
    // Runs last, so a key in extra replaces the default whole: passing "bindery" would drop both
    // ADMIN and GUEST instead of adding to them.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        s.insert(it.key(), it.value());
    return s;
}

// A null node gives an empty list. The result of FindNode can thus be passed straight in, and a
// missing branch shows up as a failed comparison instead of a crash.
QStringList childCaptions(const QTreeWidgetItem* node)
{
    QStringList list;
    for (int i = 0; node && i < node->childCount(); ++i)
        list << node->child(i)->text(0);
    return list;
}

// A page without parent or shell, brought to the state a user first sees: tree filled, page shown,
// then one refresh that isn't periodic.
struct PageFixture {
    PageFixture(ConnRef ref, const TConfigSubPages& subPages)
        : connection(std::make_shared<TNWConn>(int(ref))), page(nullptr, nullptr, connection, subPages)
    {
        page.resize(800, 600);
        page.RefreshSubPageTree();
        page.show();
        page.Refresh(false);
    }
    // Must stay declared before page: members are initialized in declaration order, and the page
    // is constructed from this pointer. Tests also switch servers through it, since the page
    // shares the same object.
    std::shared_ptr<TNWConn> connection;
    TServerInfoForm page;
};

// Gives every case a new server, TREE1 to TREE9, and works out the expected captions from the
// flags. QStringList compares in order, so the position of each item is checked as well as its
// presence.
TEST(ConfigurationTree, ItemsByVersionRightsAndAgent)
{
    struct Case {
        const char* version;
        // Chooses the login: ADMIN is listed as operator and manager, GUEST is neither.
        bool console;
        bool agent;
        bool at42; // Abends and Network
        // In the table this is true just where the version is 4.11 or later and the agent is
        // there. Rights play no part: 4.11 without console rights still has the item.
        bool searchPath;
    };
    // The three 4.11 rows change one condition at a time: all present, then no rights, then no
    // agent. A wrong condition in the tree thus fails in a row that points to it.
    const Case cases[] = {
        {"3.12", true, true, false, false},  {"4.00", true, true, false, false}, {"4.00", true, false, false, false},
        {"4.11", true, true, true, true},    {"4.11", false, true, true, true},  {"4.11", true, false, true, false},
        {"5.00", true, true, true, true},    {"6.50", false, false, true, false}, {"6.50", true, true, true, true},
    };
    StandIns standIns;
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("TREE%1").arg(++n);
        addServer(binderyServer(name, QString::fromLatin1(c.version), c.agent));
        PageFixture f(attach(name, c.console ? QStringLiteral("ADMIN") : QStringLiteral("GUEST")), standIns.subPages);
        QTreeWidget* tree = f.page.NavigationTree();
        // Names the failing row, which the line number alone can't do inside a loop.
        const std::string what = std::string(c.version) + (c.console ? " console" : " no rights") +
                                 (c.agent ? " agent" : " no agent");
        // Asserted first because the checks below index the branches: 0 is "Information", 1 holds
        // the scripts and scheduled commands, 2 is "Configuration".
        ASSERT_EQ(tree->topLevelItemCount(), 4) << what;
        QStringList info{"General", "Devices", "Totals"};
        if (c.at42)
            info << "Abends";
        // "Memory" needs both the version and the rights, and belongs between "Abends" and
        // "Network"; hence the separate steps instead of one block per condition.
        if (c.at42 && c.console)
            info << "Memory";
        if (c.at42)
            info << "Network";
        if (c.at42 && c.console)
            info << "Other...";
        EXPECT_EQ(childCaptions(tree->topLevelItem(0)), info) << what;
        // Without rights two of the seven children are missing. Older versions are skipped, as
        // they have no "Network" branch to look up.
        if (c.at42)
            EXPECT_EQ(childCaptions(f.page.FindNode(QStringLiteral("Information\\Network"))).size(), c.console ? 7 : 5)
                << what;
        QStringList config;
        // Depends on rights alone: the 3.12 row and the 4.00 row without the agent expect it too.
        if (c.console)
            config << "Parameters";
        config << "Files";
        if (c.searchPath)
            config << "Search Path";
        EXPECT_EQ(childCaptions(tree->topLevelItem(2)), config) << what;
        EXPECT_EQ(childCaptions(tree->topLevelItem(1)), QStringList({"Keyboard Scripts", "Scheduled Commands"}));
        // "General" is chosen first.
        ASSERT_NE(tree->currentItem(), nullptr) << what;
        // NodePath joins the captions from the top with backslashes, the same form that
        // SelectNodeByPath and FindNode take.
        EXPECT_EQ(TServerInfoForm::NodePath(tree->currentItem()), QStringLiteral("Information\\General"));
        EXPECT_EQ(f.page.CurrentGroup(), QStringLiteral("General"));
    }
}

TEST(ConfigurationTree, FilesWithOnlyNcfFilesShowOtherAndNcf)
{
    // The demo's NW5 has no well-known files and no agent, only NCF files.
    StandIns standIns;
    PageFixture f(attach(QStringLiteral("NW5"), QStringLiteral("SUPERVISOR")), standIns.subPages);
    // Selecting the branch comes first because SubNodes lists the children of the node that is
    // current.
    ASSERT_TRUE(f.page.SelectNodeByPath(QStringLiteral("Configuration\\Files")));
    QTreeWidgetItem* files = f.page.FindNode(QStringLiteral("Configuration\\Files"));
    EXPECT_EQ(childCaptions(files), QStringList({"Other..."}));
    QTreeWidgetItem* other = f.page.FindNode(QStringLiteral("Configuration\\Files\\Other..."));
    EXPECT_EQ(childCaptions(other), QStringList({"NCF"}));
    EXPECT_EQ(childCaptions(f.page.FindNode(QStringLiteral("Configuration\\Files\\Other...\\NCF"))),
              QStringList({"NW5APP.NCF"}));
    // The branch itself shows its children, the NCF file the editor.
    EXPECT_EQ(f.page.SubNodes()->count(), 1);
    // Removes the calls made while the page opened, so the comparison below sees the editor's call
    // alone.
    Calls().clear();
    // The path is in lower case on purpose: lookup ignores case, while the recorded call carries
    // the caption as the tree shows it.
    ASSERT_TRUE(f.page.SelectNodeByPath(QStringLiteral("Configuration\\Files\\Other...\\NCF\\nw5app.ncf")));
    EXPECT_EQ(f.page.CurrentSubPage()->Kind(), subpage::FileEdit);
    // Unescaped, the path is \\NW5\SYS\SYSTEM\NW5APP.NCF: server, volume, directory and file.
    EXPECT_EQ(Calls(), QStringList({"FileEdit Show NW5APP.NCF at \\\\NW5\\SYS\\SYSTEM\\NW5APP.NCF"}));
}

TEST(ConfigurationTree, SwitchingServersSelectsTheSamePathAgain)
{
    StandIns standIns;
    PageFixture f(attachDemo(QStringLiteral("FS1")), standIns.subPages);
    ASSERT_TRUE(f.page.SelectNodeByPath(QStringLiteral("information\\NETWORK\\known servers")));
    EXPECT_EQ(f.page.CurrentSubPage()->Kind(), subpage::KnownObjects);
    // The header names the node by its own caption and leaves out the "Network" branch above it.
    EXPECT_EQ(f.page.PageHeader()->text(), QStringLiteral(" Server - Known Servers"));

    // Only the shared connection changes here; the refresh that follows makes the page notice and
    // rebuild its tree.
    f.connection->SetConnRef(int(attachDemo(QStringLiteral("APPS"))));
    f.page.Refresh(false);
    ASSERT_NE(f.page.NavigationTree()->currentItem(), nullptr);
    EXPECT_EQ(TServerInfoForm::NodePath(f.page.NavigationTree()->currentItem()),
              QStringLiteral("Information\\Network\\Known Servers"));
    ASSERT_NE(f.page.CurrentSubPage(), nullptr);
    EXPECT_EQ(f.page.CurrentSubPage()->Kind(), subpage::KnownObjects);

    // LEGACY has no "Network": nothing is selected, no sub-page shows.
    f.connection->SetConnRef(int(attachDemo(QStringLiteral("LEGACY"))));
    f.page.Refresh(false);
    // The page doesn't fall back to "General" as it does when first opened: a path that the new
    // server lacks leaves both the selection and the sub-page null.
    EXPECT_EQ(f.page.NavigationTree()->currentItem(), nullptr);
    EXPECT_EQ(f.page.CurrentSubPage(), nullptr);
}

// Compares sub-page pointers, not just kinds, so a second instance of the same kind would fail.
TEST(ConfigurationTree, SubPagesOfAKindAreReused)
{
    StandIns standIns;
    PageFixture f(attachDemo(QStringLiteral("FS1")), standIns.subPages);
    ASSERT_TRUE(f.page.SelectNodeByPath(QStringLiteral("Information\\Network\\Known Servers")));
    TConfigSubPage* known = f.page.CurrentSubPage();
    ASSERT_TRUE(f.page.SelectNodeByPath(QStringLiteral("Information\\Network\\Protocols")));
    EXPECT_EQ(f.page.CurrentSubPage(), known);
    // The number tells one shared page which list to show: "Known Servers" comes as 1 and
    // "Protocols" as 3.
    EXPECT_TRUE(Calls().contains(QStringLiteral("KnownObjects Show Known Servers known 1")));
    EXPECT_EQ(Calls().last(), QStringLiteral("KnownObjects Show Protocols known 3"));

    ASSERT_TRUE(f.page.SelectNodeByPath(QStringLiteral("Information\\Memory\\Cache")));
    TConfigSubPage* stats = f.page.CurrentSubPage();
    EXPECT_EQ(stats->Kind(), subpage::Statistics);
    ASSERT_TRUE(f.page.SelectNodeByPath(QStringLiteral("Information\\Memory\\Garbage Collection")));
    EXPECT_EQ(f.page.CurrentSubPage(), stats);
    // "Totals" lies outside the "Memory" branch yet uses the same statistics page, so reuse goes
    // by kind and not by branch.
    ASSERT_TRUE(f.page.SelectNodeByPath(QStringLiteral("Information\\Totals")));
    EXPECT_EQ(f.page.CurrentSubPage(), stats);
    EXPECT_TRUE(f.page.CanExport());
    EXPECT_FALSE(f.page.CanPrint()); // totals export only

    // A branch lists its children instead of a sub-page.
    ASSERT_TRUE(f.page.SelectNodeByPath(QStringLiteral("Information\\Network")));
    EXPECT_EQ(f.page.CurrentSubPage(), nullptr);
    // Guards the next step: item(6) is the seventh and last entry, and would be null in a shorter
    // list.
    ASSERT_EQ(f.page.SubNodes()->count(), 7);
    // Emits the list's signal directly to stand for a user activating the entry; the page must
    // answer by selecting that node in the tree.
    Q_EMIT f.page.SubNodes()->itemActivated(f.page.SubNodes()->item(6));
    EXPECT_EQ(f.page.NavigationTree()->currentItem()->text(0), QStringLiteral("Known Servers"));
}

// Visits a node, empties the record and refreshes periodically. Whatever is recorded after that
// comes from the refresh.
TEST(ConfigurationTree, APeriodicRefreshReloadsOnlyWhatMoves)
{
    StandIns standIns;
    PageFixture f(attachDemo(QStringLiteral("FS1")), standIns.subPages);
    struct Case {
        const char* path;
        const char* periodicCall; // empty: a periodic refresh asks nothing
    };
    // Live figures, lists, scripts and the schedule are shown again; parameters, an open file, the
    // abend log and the search path are left as they are.
    const Case cases[] = {
        {"Information\\General", "General Show General"},
        {"Information\\Totals", "Statistics Show Totals"},
        {"Information\\Memory\\Cache", "Statistics Show Cache"},
        {"Information\\Network\\Known Networks", "KnownObjects Show Known Networks known 2"},
        {"Tovik Tools\\Keyboard Scripts", "Scripts Show Keyboard Scripts"},
        {"Tovik Tools\\Scheduled Commands", "Scheduler Show Scheduled Commands"},
        {"Configuration\\Parameters\\All", ""},
        {"Configuration\\Files\\Autoexec.ncf", ""},
        {"Information\\Abends", ""},
        {"Configuration\\Search Path", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(f.page.SelectNodeByPath(QString::fromLatin1(c.path))) << c.path;
        // Selecting the node has already called Show, and without this line that call would be
        // counted as the refresh's.
        Calls().clear();
        f.page.Refresh(true);
        // The whole record is compared, so a second Show in one refresh fails as well as a missing
        // one.
        EXPECT_EQ(Calls(), c.periodicCall[0] ? QStringList{QString::fromLatin1(c.periodicCall)} : QStringList())
            << c.path;
    }
}

TEST(ConfigurationTree, AServerChangeSeenWhileHiddenRebuildsAtTheNextShow)
{
    StandIns standIns;
    PageFixture f(attachDemo(QStringLiteral("FS1")), standIns.subPages);
    // Proves that FS1 has the node, so that its absence at the end can only come from a rebuilt
    // tree.
    ASSERT_NE(f.page.FindNode(QStringLiteral("Information\\Abends")), nullptr);
    f.page.hide();
    f.connection->SetConnRef(int(attachDemo(QStringLiteral("LEGACY"))));
    f.page.Refresh(false); // seen while hidden
    // No Refresh follows this show: the page has to remember the change it saw while hidden and
    // rebuild by itself.
    f.page.show();
    EXPECT_EQ(f.page.FindNode(QStringLiteral("Information\\Abends")), nullptr);
    EXPECT_EQ(childCaptions(f.page.NavigationTree()->topLevelItem(0)), QStringList({"General", "Devices", "Totals"}));
}

TEST(ConfigurationTree, TheNavigationTreeKeepsItsWidth)
{
    StandIns standIns;
    const ConnRef ref = attachDemo(QStringLiteral("FS1"));
    {
        // The inner block destroys the first page before the second is made, so the width can only
        // reach the second one through the stored state.
        PageFixture f(ref, standIns.subPages);
        f.page.NavigationTree()->resize(234, 300);
        f.page.hide(); // every hide stores the state
    }
    PageFixture again(ref, standIns.subPages);
    EXPECT_EQ(again.page.NavigationTree()->width(), 234);
    const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser,
                                                 QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Configuration"));
    // Stops here when the key is missing, since reading an empty optional is undefined.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->readString(QStringLiteral("NavigationTree.Width")), QStringLiteral("234"));
}

// --- General -----------------------------------------------------------------

TEST(GeneralSheet, ProcessorTexts)
{
    // The high hex digit is the family and the low one the model: 0x69 has no name of its own and
    // becomes "x86 Family 6 Model 9". The bare 7 gives no text at all, which the next test relies
    // on.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x67, "Pentium III"}, {0x63, "Pentium II/Pro"}, {0x69, "x86 Family 6 Model 9"}, {7, ""},
        {0x68, "Pentium III"}, {0x66, "Celeron"},        {0x55, "Pentium"},             {3, "80386"},
    };
    for (const auto& [type, text] : cases)
        EXPECT_EQ(TSrvInfoForm::ProcessorText(type), QString::fromLatin1(text)) << type;
}

// The name must be one of the form's value labels, as the result of Value is used without a check.
QString value(const TSrvInfoForm& form, const char* name)
{
    return form.Value(QLatin1String(name))->text();
}

TEST(GeneralSheet, WithTheAgentAndAnUnknownProcessor)
{
    addServer(binderyServer(QStringLiteral("CPU7"), QStringLiteral("5.00"), true,
                            {{"facts", QJsonObject{{"processorType", 7}, {"processorSpeed", 500}}}}));
    TSrvInfoForm form;
    // Processor type 7 has no text, so the label keeps just the speed part with its leading space.
    form.Build(int(attach(QStringLiteral("CPU7"), QStringLiteral("ADMIN"))));
    // The CPU call fills the processor only when the agent left it empty.
    EXPECT_EQ(value(form, "lbl_CPU"), QStringLiteral(" (Speed: 500)"));
    EXPECT_EQ(value(form, "lbl_ServerName"), QStringLiteral("CPU7"));
    EXPECT_EQ(value(form, "lbl_ServerVersion"), QStringLiteral("5.0 rev 0"));
    EXPECT_EQ(value(form, "lbl_SerialNo"), QStringLiteral("78563412"));
    EXPECT_EQ(value(form, "lbl_LoginStatus"), QStringLiteral("Enabled"));
    // Tests isHidden instead of isVisible because the form is never shown: its labels are all
    // invisible, but only those hidden explicitly report isHidden.
    EXPECT_FALSE(form.Value(QStringLiteral("lbl_ReceiveBuffers"))->isHidden());
    EXPECT_NE(value(form, "lbl_ServiceProcesses"), QStringLiteral("NA"));
}

TEST(GeneralSheet, WithoutTheAgentAndWithZeroCounts)
{
    addServer(binderyServer(QStringLiteral("NOAGENT"), QStringLiteral("4.11"), false));
    // Pins each figure to 0 on this server, so the way a zero is displayed doesn't depend on the
    // simulator's own numbers.
    for (auto [role, field] : {std::pair{nwclient::Role::DirCacheInfo, "Number Of Dir Cache Buffers"},
                               std::pair{nwclient::Role::CacheInfo, "Num Dirty Blocks"},
                               std::pair{nwclient::Role::CacheInfo, "Original Num Of Cache Buffers"}})
        ASSERT_EQ(nwclient::SimPinStatistic(QStringLiteral("NOAGENT"), role, QString::fromLatin1(field), 0), 0);
    TSrvInfoForm form;
    form.Build(int(attach(QStringLiteral("NOAGENT"), QStringLiteral("ADMIN"))));
    // The value labels start with "lbl_" and their captions with "lbl"; both must go, or a caption
    // would stand without a value.
    for (const char* hidden : {"lbl_ReceiveBuffers", "lbl_ServiceProcesses", "lblReceiveBuffers", "lblServiceProcesses"})
        EXPECT_TRUE(form.findChild<QLabel*>(QLatin1String(hidden))->isHidden()) << hidden;
    // Up time and memory come from the cache information alone.
    EXPECT_FALSE(form.Value(QStringLiteral("lbl_ServerUpTime"))->isHidden());
    // Up time moves on while the test runs, so only its form is checked: "59.9 Sec " passes by its
    // ending, "1 Days " by the word.
    EXPECT_TRUE(value(form, "lbl_ServerUpTime").endsWith(QLatin1String("Sec ")) ||
                value(form, "lbl_ServerUpTime").contains(QLatin1String("Days")));
    EXPECT_EQ(value(form, "lbl_TotalMemory"), QStringLiteral("0"));
    EXPECT_EQ(value(form, "lbl_DirCache"), QString());       // zero shows nothing
    EXPECT_EQ(value(form, "lbl_DirtyCache"), QStringLiteral("0")); // zero shows "0"
    EXPECT_EQ(value(form, "lbl_UsedMem"), QString());        // no pages: no share
    EXPECT_FALSE(value(form, "lbl_CPU").isEmpty());           // the CPU call's name
}

// Uses one form for all three builds, because values left over from the server before could not
// show up in a new one.
TEST(GeneralSheet, ANewServerStartsFromNAAndAddressesAreReadOncePerServer)
{
    TSrvInfoForm form;
    const int fs1 = int(attachDemo(QStringLiteral("FS1")));
    // Marked before the first build, so that the count read afterwards covers that build's address
    // reads.
    ASSERT_EQ(nwclient::SimMarkRole(nwclient::Role::DirReadAttribute), 0);
    form.Build(fs1);
    std::uint32_t first = 0;
    ASSERT_EQ(nwclient::SimRoleCount(nwclient::Role::DirReadAttribute, first), 0);
    // Without this check the later comparison would also hold if the addresses were never read, as
    // 0 equals 0.
    EXPECT_GT(first, 0u);
    EXPECT_GT(form.AddressList()->count(), 0);
    EXPECT_EQ(value(form, "lbl_ServerName"), QStringLiteral("FS1"));
    form.Build(fs1); // a periodic refresh: the addresses stay
    std::uint32_t again = 0;
    ASSERT_EQ(nwclient::SimRoleCount(nwclient::Role::DirReadAttribute, again), 0);
    EXPECT_EQ(again, first);

    // Another server whose calls fail shows "NA", not FS1's values.
    addServer(binderyServer(QStringLiteral("FAILING"), QStringLiteral("5.00"), false));
    // The last argument limits each fault to FAILING. The attach below still has to succeed while
    // they are set.
    for (nwclient::Role role : {nwclient::Role::FileServerDescription, nwclient::Role::NetworkSerialNumber,
                                nwclient::Role::LoginStatus, nwclient::Role::CacheInfo, nwclient::Role::CpuInfo,
                                nwclient::Role::DirCacheInfo, nwclient::Role::ServerDateTime})
        ASSERT_EQ(nwclient::SimSetFault(role, 0x89FF, 0, false, 0, QStringLiteral("FAILING")), 0);
    form.Build(int(attach(QStringLiteral("FAILING"), QStringLiteral("ADMIN"))));
    // Faults are held by the simulator and not by the form, so they would otherwise last into
    // later tests.
    nwclient::SimClearFaults();
    for (const char* name : {"lbl_ServerName", "lbl_ServerVersion", "lbl_SerialNo", "lbl_ServerTime", "lbl_LoginStatus",
                             "lbl_TTSLevel", "lbl_DirCache", "lbl_CacheBuffers", "lbl_LongTermCacheHits"})
        EXPECT_EQ(value(form, name), QStringLiteral("NA")) << name;
    EXPECT_EQ(form.AddressList()->count(), 0); // a bindery server has none
}

// --- Devices -----------------------------------------------------------------

TEST(DevicesTree, MediaObjectsWithTheirTypeNames)
{
    // Nests an adapter, its devices and one device's parts. Types 3 and 14 are there because they
    // have no name and show as "[?]".
    const QJsonArray media{QJsonObject{
        {"name", "SCSI0"},
        {"type", 0},
        {"children",
         QJsonArray{QJsonObject{{"name", "CHANGER0"}, {"type", 1}},
                    QJsonObject{{"name", "DISK0"},
                                {"type", 2},
                                {"deviceType", 2},
                                {"children", QJsonArray{QJsonObject{{"name", "Q"}, {"type", 3}},
                                                        QJsonObject{{"name", "V"}, {"type", 14}},
                                                        QJsonObject{{"name", "P0"}, {"type", 5}}}}}}}}};
    addServer(binderyServer(QStringLiteral("MEDIA"), QStringLiteral("5.00"), false, {{"facts", QJsonObject{{"media", media}}}}));
    TDevForm form;
    form.Fill(int(attach(QStringLiteral("MEDIA"), QStringLiteral("ADMIN"))));
    QTreeWidget* tree = form.MediaTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("MEDIA"));
    ASSERT_EQ(root->childCount(), 1);
    QTreeWidgetItem* adapter = root->child(0);
    EXPECT_EQ(adapter->text(0), QStringLiteral("[ADAPTER] SCSI0"));
    EXPECT_EQ(childCaptions(adapter), QStringList({"[CHANGER] CHANGER0", "[DEVICE] DISK0"}));
    QTreeWidgetItem* disk = adapter->child(1);
    EXPECT_EQ(disk->data(0, Qt::UserRole).toInt(), 2); // a device of type 2
    // The children come out by type number and not in the order given: types 3, 14 and 5 went in,
    // and 3, 5 and 14 come out.
    EXPECT_EQ(childCaptions(disk), QStringList({"[?] Q", "[PARTITION] P0", "[?] V"}));
    // A type further up shows its number as four hex digits instead of "[?]": 20 is 0x14, hence
    // "[0014]".
    EXPECT_EQ(TDevForm::ObjectCaption(20, QStringLiteral("X")), QStringLiteral("[0014] X"));
    EXPECT_EQ(TDevForm::ObjectImage(2, 7), 3);
    EXPECT_EQ(TDevForm::ObjectImage(9, 0), 3);

    // Exported as "Devices List".
    QTemporaryDir dir;
    // Writes into a temporary directory that is removed with everything in it when dir goes out of
    // scope.
    form.Exporter()->FileName = dir.filePath(QStringLiteral("devices.html"));
    form.Export(false);
    // Asks the exporter where it wrote instead of assuming that the name was used unchanged.
    QFile file(form.Exporter()->WrittenFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains(QLatin1String("Devices List")));
    EXPECT_TRUE(html.contains(QLatin1String("[PARTITION] P0")));
    EXPECT_TRUE(html.contains(QLatin1String("Exported from MEDIA at")));
}

} // namespace

// --- Pictures ------------------------------------------------------------------

namespace {

// The page with its tree beside it, as the main window lays them out.
QImage Shot(TServerInfoForm& page)
{
    QWidget frame;
    auto* layout = new QHBoxLayout(&frame);
    QWidget* tree = page.GetPageControl(0);
    tree->setParent(&frame);
    // Setting a new parent hides a widget, so tree and page each need a show of their own.
    tree->show();
    tree->setFixedWidth(260);
    layout->addWidget(tree);
    QWidget* oldParent = page.parentWidget();
    page.setParent(&frame);
    layout->addWidget(&page, 1);
    page.show();
    frame.resize(1280, 800);
    frame.show();
    // Lets pending layout and paint events run, so the picture has the final sizes.
    QCoreApplication::processEvents();
    const QImage image = frame.grab().toImage();
    layout->removeWidget(&page);
    page.setParent(oldParent);
    // Back under the page and hidden, so that the tree is destroyed with the page and a second
    // picture can borrow it again.
    tree->setParent(&page);
    tree->hide();
    return image;
}

} // namespace

TEST(ConfigurationPictures, GeneralAndDevicesOfFS1AndLegacy)
{
    TConsoleContext context;
    RegisterConfigurationPage(context); // the real General and Devices
    const QString folder = QStringLiteral(KAL_SCREENSHOT_DIR "/pages");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* server : {"FS1", "LEGACY"}) {
        // The fixture is made anew for each server, while the context outlives it and keeps the
        // factories.
        PageFixture f(attachDemo(QString::fromLatin1(server)), context.SubPages());
        ASSERT_NE(f.page.CurrentSubPage(), nullptr) << server;
        // The cast proves that the registered factory made the real form, which a check of the
        // kind alone would not.
        auto* general = dynamic_cast<TSrvInfoForm*>(f.page.CurrentSubPage());
        ASSERT_NE(general, nullptr) << server;
        EXPECT_EQ(general->Value(QStringLiteral("lbl_ServerName"))->text(), QString::fromLatin1(server));
        QImage image = Shot(f.page);
        // Holds at a device pixel ratio of 1; on a scaled display the grabbed image has more
        // pixels than the frame.
        EXPECT_EQ(image.size(), QSize(1280, 800));
        EXPECT_TRUE(image.save(QStringLiteral("%1/configuration-%2-general.png").arg(folder, QLatin1String(server))));
        ASSERT_TRUE(f.page.SelectNodeByPath(QStringLiteral("Information\\Devices")));
        ASSERT_NE(dynamic_cast<TDevForm*>(f.page.CurrentSubPage()), nullptr);
        image = Shot(f.page);
        EXPECT_TRUE(image.save(QStringLiteral("%1/configuration-%2-devices.png").arg(folder, QLatin1String(server))));
    }
}
