// A configuration sub-page is made by the factory registered for its kind,
// with the page's shell and connection, and is shown each tree node it
// stands for (against the real simulator's FS1).
#include "console/pages/config/ServerInfoForm.h"
#include "shell/KLViewPlugin.h"
#include "shell/NWConn.h"
#include "shell/tests/ShellTestSupport.h"
#include "netware/Connections.h"
#include "netware/client/NWClient.h"
#include "testsupport/SimEnvironment.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

// Checks what a configuration page hands to its sub-pages. A fixture registers a recording
// sub-page for every kind, then builds the page with a shell and a connection to FS1. Selecting a
// node makes the page create or reuse the sub-page of that kind and pass it a description of the
// node, which the probe stores. The tests then compare the last stored description with the tree
// and check that shell and connection are the page's own.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// A kind missing from this list would get no probe, and a node of that kind would fail the tests.
const QString kAllKinds[] = {subpage::General,    subpage::Devices,  subpage::Statistics, subpage::KnownObjects,
                             subpage::Parameters, subpage::FileEdit, subpage::SearchPath, subpage::LogViewer,
                             subpage::Scripts,    subpage::Scheduler};

// Keeps every node it is shown.
class TProbeSubPage : public TConfigSubPage {
public:
    TProbeSubPage(QString kind, QWidget* owner, std::shared_ptr<IKLShell> shell,
                  std::shared_ptr<IKLConnection> connection)
        : TConfigSubPage(owner, std::move(shell), std::move(connection)), kind_(std::move(kind))
    {
    }
    QString Kind() const override { return kind_; }
    // Appends a copy, so earlier nodes remain readable after the page has moved on.
    void Show(const TConfigNode& node) override { shown.append(node); }

    QList<TConfigNode> shown;

private:
    QString kind_;
};

class SubPageServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration comes before the page is built, because the first refresh already selects a
        // node and needs a factory.
        for (const QString& kind : kAllKinds)
            context.SubPages().Register(kind, [kind](QWidget* owner, std::shared_ptr<IKLShell> shell,
                                                     std::shared_ptr<IKLConnection> connection) {
                return new TProbeSubPage(kind, owner, std::move(shell), std::move(connection));
            });
        shell = TKlViewPlugin::Create();
        shell->SetOnShellEvent(main.Handler());
        shell->SetMainWindow(&main);
        ref = FindConnRefByServer(QStringLiteral("FS1"), true);
        // A fatal failure here skips the test body, but TearDown still runs and finds a null page,
        // which reset accepts.
        if (!ref)
            ASSERT_EQ(nwclient::AttachToServer(QStringLiteral("FS1"), QStringLiteral("admin.corp"), ref), 0);
        connection = std::make_shared<TNWConn>(int(ref));
        page = std::make_unique<TServerInfoForm>(nullptr, shell, connection, context.SubPages());
        page->resize(800, 600);
        page->RefreshSubPageTree();
        page->show();
        page->Refresh(false);
    }
    // Takes things down in the reverse order: the page first, as it uses the shell, then the
    // shell's link to the window, then the shell.
    void TearDown() override
    {
        page.reset();
        shell->SetMainWindow(nullptr);
        shell.reset();
    }

    // Gives null both when no sub-page is showing and when it isn't a probe, so callers assert the
    // result before using it.
    TProbeSubPage* Shown() const { return dynamic_cast<TProbeSubPage*>(page->CurrentSubPage()); }

    TConsoleContext context; // outlives the page
    shelltest::TFakeMainWindow main;
    std::shared_ptr<TKlViewPlugin> shell;
    ConnRef ref = 0;
    std::shared_ptr<TNWConn> connection;
    // Held by pointer so that SetUp can build it late and TearDown can destroy it before the shell
    // is released.
    std::unique_ptr<TServerInfoForm> page;
};

} // namespace

TEST_F(SubPageServices, EachNodeIsShownToASubPageMadeWithThePagesServices)
{
    struct Case {
        const char* path;
        const QString& kind;
        const char* group;
        int knownObjects;
        const char* serverPathEnd; // "": no server path
    };
    // The group isn't simply the parent's caption: "Cache" lies under "Memory" but belongs to
    // "Statistics", whereas "All" belongs to "Parameters". The number tells lists on the same page
    // apart, 2 for networks and 4 for drivers.
    const Case cases[] = {
        {"Information\\General", subpage::General, "General", 0, ""},
        {"Information\\Devices", subpage::Devices, "Devices", 0, ""},
        {"Information\\Totals", subpage::Statistics, "Totals", 0, ""},
        {"Information\\Memory\\Cache", subpage::Statistics, "Statistics", 0, ""},
        {"Information\\Network\\Known Networks", subpage::KnownObjects, "Statistics", 2, ""},
        {"Information\\Network\\LAN/WAN Drivers", subpage::KnownObjects, "Statistics", 4, ""},
        {"Information\\Abends", subpage::LogViewer, "Abends", 0, "ABEND.LOG"},
        {"Configuration\\Parameters\\All", subpage::Parameters, "Parameters", 0, ""},
        {"Configuration\\Files\\Autoexec.ncf", subpage::FileEdit, "Files", 0, "AUTOEXEC.NCF"},
        {"Tovik Tools\\Keyboard Scripts", subpage::Scripts, "Tovik Tools", 0, ""},
        {"Tovik Tools\\Scheduled Commands", subpage::Scheduler, "Tovik Tools", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(page->SelectNodeByPath(QString::fromLatin1(c.path)));
        TProbeSubPage* sub = Shown();
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->Kind(), c.kind);
        EXPECT_EQ(sub->parentWidget() != nullptr, true);
        // Compares the shared pointers, so an equal but separate shell would not pass.
        EXPECT_EQ(sub->Shell(), shell) << "the page's shell";
        EXPECT_EQ(sub->Connection(), connection) << "the page's connection";
        ASSERT_FALSE(sub->shown.isEmpty()) << "the node is shown";
        // The last entry is the one just selected. A probe is reused for its kind, so the
        // statistics probe already holds "Totals" when "Cache" is shown.
        const TConfigNode& node = sub->shown.constLast();
        EXPECT_EQ(node.path, TServerInfoForm::NodePath(page->NavigationTree()->currentItem()));
        EXPECT_EQ(node.caption, page->NavigationTree()->currentItem()->text(0));
        EXPECT_EQ(node.group, QString::fromLatin1(c.group));
        EXPECT_EQ(node.connRef, int(ref));
        EXPECT_FALSE(node.periodic);
        EXPECT_EQ(node.knownObjects, c.knownObjects);
        // Only the end of the path is compared, without regard to case, which leaves server and
        // directory open.
        if (c.serverPathEnd[0])
            EXPECT_TRUE(node.serverPath.endsWith(QString::fromLatin1(c.serverPathEnd), Qt::CaseInsensitive))
                << node.serverPath.toStdString();
        else
            EXPECT_TRUE(node.serverPath.isEmpty()) << node.serverPath.toStdString();
    }
}

TEST_F(SubPageServices, AnNcfFileIsShownRunnableAndAPeriodicRefreshSaysSo)
{
    ASSERT_TRUE(page->SelectNodeByPath(QStringLiteral("Configuration\\Files\\Autoexec.ncf")));
    ASSERT_NE(Shown(), nullptr);
    // Taken as a copy, so it stays valid whatever the later selections do to the probe's list.
    const TConfigNode file = Shown()->shown.constLast();
    EXPECT_TRUE(file.ncfFile);
    // Compared with the shell's answer and not with a fixed value, so the test holds with or
    // without rights.
    EXPECT_EQ(file.mayExecute, shell->HasManagementRights());
    EXPECT_FALSE(file.onDosPartition);

    ASSERT_TRUE(page->SelectNodeByPath(QStringLiteral("Information\\Network\\Known Servers")));
    TProbeSubPage* known = Shown();
    ASSERT_NE(known, nullptr);
    const qsizetype before = known->shown.size();
    page->Refresh(true);
    // Exactly one more entry: the same probe is shown the node again, neither replaced nor called
    // twice.
    ASSERT_EQ(known->shown.size(), before + 1);
    EXPECT_TRUE(known->shown.constLast().periodic);
    EXPECT_EQ(known->shown.constLast().knownObjects, 1);
}
