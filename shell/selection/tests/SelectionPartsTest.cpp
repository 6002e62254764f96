// The pieces of choosing a server: server icons and the monitor's server
// lines, the no-connection page's list, the enabled states of the server
// commands, the context button's caption.
#include "shell/KLViewPlugin.h"
#include "shell/parts/ImagesModule.h"
#include "shell/selection/NoConnsForm.h"
#include "shell/selection/SelConnsForm.h"
#include "shell/selection/ServerCommands.h"
#include "shell/selection/ServerImageUtils.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Expected values are written as base + offset where both matter. State 7 is not in the switch and
// keeps base 1, so "4.20" gives 1 + 10. "6.50" matches none of the texts, which leaves the bare
// base 0 of state 3.
TEST(ServerImages, ConnectionStateAndTheFirstVersionTextFound)
{
    struct Case {
        const char* info;
        int connState;
        int index;
    };
    const Case cases[] = {
        {"Linux 5.1 kernel", 1, 2 + 35}, // "Linux" is looked for first
        {"Novell NetWare 5.70.06", 3, 0 + 30},
        {"", 0, 1},
        {"Novell NetWare 4.11", 2, 4 + 5},
        {"NetWare 4.20 SP9", 7, 1 + 10},
        {"NetWare 5.00", 1, 2 + 15},
        {"NetWare 5.60", 3, 25},
        {"NetWare 6.50", 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetServerImageIndex(QString::fromLatin1(c.info), c.connState), c.index) << c.info;
}

// In "7=LEGACY,,0,0" the text after the name is ",0,0", with its last two commas at 0 and 2, so
// the info comes out empty and both numbers are 0. "5=BARE" has no comma and returns early with
// the default numbers. A missing or non-numeric id becomes -1 while the remaining fields are still
// read.
TEST(ServerImages, ServerLinesKeepCommasOfTheInformationText)
{
    struct Case {
        const char* line;
        int id;
        const char* name;
        const char* info;
        int state, connState;
    };
    const Case cases[] = {
        {"3=FS1,Novell NetWare 6.50,3,1", 3, "FS1", "Novell NetWare 6.50", 3, 1},
        {"12=APPS,NetWare 4.11, SP9, Zurich, 2nd floor,4,0", 12, "APPS", "NetWare 4.11, SP9, Zurich, 2nd floor", 4, 0},
        {"7=LEGACY,,0,0", 7, "LEGACY", "", 0, 0},
        {"x=ODD,info,2,1", -1, "ODD", "info", 2, 1},
        {"=NONE,info,2,1", -1, "NONE", "info", 2, 1},
        {"5=BARE", 5, "BARE", "", 0, 0},
    };
    for (const Case& c : cases) {
        const TServerListLine line = ParseServerListLine(QString::fromLatin1(c.line));
        EXPECT_EQ(line.id, c.id) << c.line;
        EXPECT_EQ(line.name, QString::fromLatin1(c.name)) << c.line;
        EXPECT_EQ(line.info, QString::fromLatin1(c.info)) << c.line;
        EXPECT_EQ(line.state, c.state) << c.line;
        EXPECT_EQ(line.connState, c.connState) << c.line;
    }
}

// Walks one form through several refreshes. The source captures lines and monitor by reference, so
// changing these variables changes what the next RefreshList receives.
TEST(NoConnectionPage, MergesTheMonitorsLinesByIdAndKeepsTheSelectionWhileListed)
{
    TNoConnsForm form;
    QStringList lines = {"1=FS1,NetWare 6.50,3,1", "2=APPS,NetWare 4.11, SP9, Zurich,3,1", "3=LEGACY,NetWare 3.12,0,0"};
    bool monitor = true;
    form.SetServerListSource([&](QStringList& out) {
        out = lines;
        return monitor;
    });
    form.RefreshList();
    QListWidget* list = form.ServerList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(form.ItemIds(), QList<int>({1, 2, 3}));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("APPS")) << "the commas stay in the information text";
    EXPECT_EQ(form.GetSelectedServer(), QString());

    // Selects id 2, the entry the following refreshes first keep and then remove.
    list->setCurrentRow(1);
    // Id 2 returns under another name and in another position. Matching by id keeps it selected,
    // which is why the selected name turns into APPS2. Id 1 disappears, and the line with the
    // unreadable id is listed as -1.
    lines = {"9=NEW,NetWare 5.70,3,1", "2=APPS2,NetWare 4.11,3,1", "x=ODD,,0,0", "3=LEGACY,NetWare 3.12,4,1"};
    form.RefreshList();
    EXPECT_EQ(form.ItemIds(), QList<int>({2, 3, 9, -1})) << "kept items stay in place, new ones follow in order";
    EXPECT_EQ(form.GetSelectedServer(), QStringLiteral("APPS2")) << "the selected server is still listed";
    EXPECT_TRUE(list->item(0)->isSelected());

    // The preset name takes precedence over the row selected in the list.
    form.SetPresetServer(QStringLiteral("PRESET"));
    EXPECT_EQ(form.GetSelectedServer(), QStringLiteral("PRESET"));
    // Cleared again, otherwise the empty result expected at the end would be hidden by the preset.
    form.SetPresetServer({});

    // The source now returns false with no lines. This has to differ from a monitor that answers
    // with an empty list, so the four entries must survive.
    monitor = false;
    lines.clear();
    form.RefreshList();
    EXPECT_EQ(list->count(), 4) << "without a monitor the list stays";

    monitor = true;
    // Id 2 is missing from a valid answer this time, so its entry and the selection go together,
    // and the selection does not move on to id 3.
    lines = {"3=LEGACY,NetWare 3.12,4,1"};
    form.RefreshList();
    EXPECT_EQ(form.ItemIds(), QList<int>({3}));
    EXPECT_EQ(form.GetSelectedServer(), QString()) << "the selected server has gone";
    EXPECT_TRUE(list->selectedItems().isEmpty());
}

// Ties the refresh to visibility: it runs after show and stops after hide. The interval is checked
// as a constant, so the test does not wait a second.
TEST(NoConnectionPage, RefreshesEverySecondWhileShownAndAsksTheMonitorToAddAServer)
{
    TNoConnsForm form;
    int asked = 0;
    form.SetServerListSource([&](QStringList& out) {
        ++asked;
        out = {"1=FS1,NetWare 6.50,3,1"};
        return true;
    });
    QPoint centre;
    form.SetAddServerCall([&](int x, int y) {
        centre = {x, y};
        return true;
    });
    // Set before show, so that the empty name read afterwards proves that showing cleared it.
    form.SetPresetServer(QStringLiteral("FS9"));
    form.resize(400, 300);
    form.move(100, 50);
    form.show();
    EXPECT_TRUE(form.RefreshRunning());
    // A lower bound, since further refreshes do no harm to what is tested here.
    EXPECT_GE(asked, 1) << "showing refreshes at once";
    EXPECT_EQ(form.GetSelectedServer(), QString()) << "showing forgets the preset server";
    EXPECT_EQ(TNoConnsForm::RefreshMs, 1000);
    form.findChild<QPushButton*>(QStringLiteral("btnAddServer"))->click();
    // The callback receives screen coordinates, so the form's centre is mapped to global before
    // the comparison.
    EXPECT_EQ(centre, form.mapToGlobal(form.rect().center()));
    form.hide();
    EXPECT_FALSE(form.RefreshRunning());
}

// The console hands the page its pictures: a site's strip of server icons
// replaces the page's own drawings; a page handed none keeps them.
TEST(NoConnectionPage, ShowsTheServersWithThePicturesItIsHanded)
{
    QTemporaryDir dir;
    // The strip has room for 64 icons of 32 by 32 pixels. All of it has one colour, so the test
    // does not depend on which index the server line leads to.
    QImage strip(32 * 64, 32, QImage::Format_ARGB32);
    strip.fill(QColor(255, 0, 255));
    ASSERT_TRUE(strip.save(dir.filePath(QStringLiteral("ServerIcons.png"))));
    const TImagesModule images(32, dir.path());
    // The cast gives both list elements the same pointer type, without which the braced list could
    // not be deduced.
    for (const TImagesModule* handed : {static_cast<const TImagesModule*>(nullptr), &images}) {
        TNoConnsForm form(nullptr, handed);
        form.SetServerListSource([](QStringList& out) {
            out = {"1=FS1,NetWare 6.50,3,1"};
            return true;
        });
        form.show();
        form.RefreshList();
        QListWidget* list = form.ServerList();
        ASSERT_EQ(list->count(), 1);
        const QImage icon = list->item(0)->icon().pixmap(32, 32).toImage();
        // One comparison covers both passes: the centre pixel must be magenta with the handed
        // pictures and must not be magenta without them.
        EXPECT_EQ(icon.pixelColor(16, 16) == QColor(255, 0, 255), handed != nullptr) << (handed ? "handed" : "none");
        form.hide();
    }
}

// Runs through 3 versions, 4 combinations of rights and 2 agent states, 24 cases in all. Each
// expectation is a formula over these inputs, and the row text names the failing combination.
TEST(ServerCommands, EnabledStatesByVersionRightsAndAgent)
{
    // Versions stand in by what the window reads of them: from 4.2 on (4.11
    // counts), and eDirectory for 4.11 and 6.50.
    struct Version {
        const char* text;
        bool atLeast42;
        bool nds;
    };
    const Version versions[] = {{"3.12", false, false}, {"4.11", true, true}, {"6.50", true, true}};
    for (const Version& v : versions)
        for (int rights = 0; rights < 4; ++rights)
            for (bool agent : {false, true}) {
                // The counter serves as a bit mask: bit 0 is the console right and bit 1
                // management, so 3 means both.
                const bool console = rights & 1, management = rights & 2;
                const TServerCommandStates s =
                    ServerCommandStates({console, management, agent, v.atLeast42, v.nds});
                const std::string row = std::string(v.text) + (console ? " console" : "") +
                                        (management ? " management" : "") + (agent ? " agent" : "");
                // Either an agent or a version from 4.2 on is enough, but neither replaces the
                // console right.
                const bool canCommand = console && (agent || v.atLeast42);
                EXPECT_EQ(s.canCommand, canCommand) << row;
                EXPECT_EQ(s.consoleCommands, console) << row;
                EXPECT_EQ(s.parameters, canCommand) << row;
                // The second condition changes with the version. From 4.2 on management decides
                // and the agent does not matter; below it the agent decides and management does
                // not matter.
                EXPECT_EQ(s.loadUnload, console && (v.atLeast42 ? management : agent)) << row;
                EXPECT_EQ(s.restart, v.atLeast42 && management && console) << row;
                EXPECT_EQ(s.binderyContext, v.atLeast42 && console) << row;
                EXPECT_EQ(s.ndsContextCommand, v.atLeast42) << row;
                EXPECT_EQ(s.contextButton, v.nds) << row;
            }
    // A 3.12 server runs commands only through its agent.
    EXPECT_FALSE(ServerCommandStates({true, true, false, false, false}).parameters);
    // An old server with an agent may load and unload without the management right.
    EXPECT_TRUE(ServerCommandStates({true, false, true, false, false}).loadUnload);
}

// The caption gets a leading space that does not count towards the 25. The 30-character input
// becomes the space, "ou1.ou2.ou3.ou4.branches." and three dots, 29 characters in total. Exactly
// 25 characters stay whole, which fixes the boundary.
TEST(ServerCommands, ContextCaptionIsCutAfter25Characters)
{
    EXPECT_EQ(ContextButtonCaption(QStringLiteral("BINDERY")), QStringLiteral(" BINDERY"));
    const QString thirty = QStringLiteral("ou1.ou2.ou3.ou4.branches.corp");
    // Guards the literal's length, because the next check appends one character to reach 30.
    ASSERT_EQ(thirty.size(), 29);
    EXPECT_EQ(ContextButtonCaption(thirty + QLatin1Char('x')), QLatin1Char(' ') + thirty.left(25) + QStringLiteral("..."));
    const QString exactly = QString(25, QLatin1Char('c'));
    EXPECT_EQ(ContextButtonCaption(exactly), QLatin1Char(' ') + exactly);
}

// The handler stores event codes in click order, so the final comparison checks both which event a
// link sends and that it sends it once.
TEST(StartPage, ItsLinksCheckTheServerAndNotifyTheShell)
{
    auto plugin = TKlViewPlugin::Create();
    QList<int> events;
    plugin->SetOnShellEvent([&](std::uint8_t code, QVariant&) { events << code; });
    {
        // The inner scope destroys the form before the plugin it was given is released.
        TSelConnsForm form(plugin);
        EXPECT_EQ(form.LoginLink()->text(), QStringLiteral("Login to eDirectory"));
        EXPECT_EQ(form.SelectLink()->text(), QStringLiteral("Select Server from eDirectory"));
        form.LoginLink()->click();
        form.SelectLink()->click();
    }
    EXPECT_EQ(events, QList<int>({shellevent::ServerCheck, shellevent::Event5}));
    plugin.reset();
}

} // namespace
