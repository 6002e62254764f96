// The small shared forms: the about box, the form viewer, the program
// starter and the navigation bar's stored state.
#include "ui/CommonAboutDlg.h"
#include "ui/ExLabel.h"
#include "ui/ExecFile.h"
#include "ui/FormUtils.h"
#include "ui/FormViewer.h"

#include "ui/tests/export/ExportTestSupport.h"

#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <vector>

namespace {

TEST(AboutBox, LinksCaptionsAndCredits)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Kalmora Console"));
    TCommonAboutDlg box;
    box.Fill(QStringLiteral("Evaluation edition"), QString(), QString(), QString(), QString(), 2009,
             QStringLiteral("https://support.example.test/"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Kalmora Console"));
    EXPECT_EQ(box.EvalLabel->text(), QStringLiteral("Evaluation edition"));
    // The box is not shown yet, so isVisible would be false for each child; isVisibleTo asks
    // whether the label would appear once the box does.
    EXPECT_FALSE(box.UpdatesLabel->isVisibleTo(&box)) << "no address, no link";
    EXPECT_EQ(box.UpdatesLabel->text(), QStringLiteral("Product Updates Page"));
    EXPECT_TRUE(box.SupportLabel->isVisibleTo(&box));
    EXPECT_EQ(box.SupportLabel->text(), QStringLiteral("Kalmora Support Page"));
    EXPECT_TRUE(box.NoticeLabel->text().startsWith(QStringLiteral("Copyright \u00A9 2009-")));
    box.show();
    box.ShowCredits();
    EXPECT_FALSE(box.CreditsShown()) << "nothing to show without credits";
    // The empty updates caption above fell back to a built-in one. This second Fill turns the
    // cases round: the updates link gets an address and its own caption, the support address is
    // empty and credits are given, so nothing of the first call may linger.
    box.Fill(QString(), QStringLiteral("https://updates.example.test/"), QStringLiteral("Help desk"),
             QStringLiteral("Updates"), QStringLiteral("Written by the team"), 2009, QString());
    EXPECT_TRUE(box.UpdatesLabel->isVisibleTo(&box));
    EXPECT_EQ(box.UpdatesLabel->text(), QStringLiteral("Updates"));
    EXPECT_FALSE(box.SupportLabel->isVisibleTo(&box));
    box.ShowCredits();
    EXPECT_TRUE(box.CreditsShown());
}

TEST(FormViewer, HostsOneControlAtATimeAndNeverOwnsIt)
{
    QWidget window;
    auto* viewer = new TFormViewer(&window);
    viewer->resize(300, 200);
    QMenuBar mainMenu;
    viewer->SetMainMenu(&mainMenu);
    std::vector<TFormViewer*> activated;
    // The callback captures a local vector by reference, so it has to be cleared before the test
    // returns; a later activation would otherwise write into a dead vector.
    TFormViewer::FormViewerActivated = [&](TFormViewer* v) { activated.push_back(v); };
    QSignalSpy deactivating(viewer, &TFormViewer::deactivating);

    auto* page = new QMainWindow;
    page->menuBar()->addMenu(QStringLiteral("&Page"));
    QPointer<QWidget> other = new QWidget;
    window.show();
    viewer->SetActive(page);
    EXPECT_EQ(page->parentWidget(), viewer);
    EXPECT_EQ(page->geometry(), viewer->rect());
    EXPECT_TRUE(page->isVisible());
    ASSERT_EQ(mainMenu.actions().size(), 1);
    EXPECT_EQ(mainMenu.actions().first()->text(), QStringLiteral("&Page"));

    viewer->SetActive(other);
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(page->parentWidget(), nullptr) << "back to its former parent";
    EXPECT_TRUE(mainMenu.actions().isEmpty()) << "the page's menus leave with it";
    ASSERT_EQ(deactivating.count(), 1);
    EXPECT_EQ(deactivating.first().first().value<QWidget*>(), page);
    EXPECT_EQ(activated, std::vector<TFormViewer*>({viewer, viewer}));

    // Hosting an ancestor would make a parent cycle. The refused call still lets go of the current
    // control, so Active is null and other has to be set again for the delete check.
    viewer->SetActive(&window);
    EXPECT_EQ(viewer->Active(), nullptr) << "its own parent is refused";
    viewer->SetActive(other);
    // A QWidget deletes its children, so the viewer must hide and unparent the hosted control
    // before its own destruction reaches them. The QPointer would turn null if it did not.
    delete viewer;
    ASSERT_FALSE(other.isNull()) << "the hosted control survives the viewer";
    EXPECT_EQ(other->parentWidget(), nullptr);
    EXPECT_FALSE(other->isVisible());
    delete other;
    delete page;
    TFormViewer::FormViewerActivated = nullptr;
}

TEST(ExecFile, ProgramsAreStartedDocumentsOpened)
{
    exporttest::StandInPrograms programs;
    programs.Add(QStringLiteral("xdg-open"));
    programs.Add(QStringLiteral("klreport"));

    // A document is no program: the desktop's opener gets it.
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("list.html"));
    QFile(page).open(QIODevice::WriteOnly);
    EXPECT_TRUE(ExecuteFile(nullptr, page));
    EXPECT_EQ(programs.Arguments(QStringLiteral("xdg-open")), QStringList{page});

    // A program with its parameters as they are; waiting means it has run.
    TExecFile exec;
    exec.CommandLine = QStringLiteral("klreport");
    // A space and shell characters show that the parameters arrive as separate arguments, with no
    // shell splitting the first or expanding $HOME in the second.
    exec.Parameters = {QStringLiteral("a b"), QStringLiteral("$HOME;x")};
    exec.Wait = true;
    exec.WaitStyle = TWaitStyle::wSuspend;
    ASSERT_TRUE(exec.Execute());
    EXPECT_TRUE(programs.Ran(QStringLiteral("klreport")));
    EXPECT_EQ(programs.Arguments(QStringLiteral("klreport"), 0), exec.Parameters);

    exec.WaitStyle = TWaitStyle::wRegular;
    // Removing the record of the first run makes the next Ran check depend on the second run.
    QFile::remove(programs.Folder() + QStringLiteral("/klreport.args"));
    ASSERT_TRUE(exec.Execute());
    EXPECT_TRUE(programs.Ran(QStringLiteral("klreport")));
    EXPECT_FALSE(exec.Waiting());

    // The file was never created in the temporary folder. Failure must show in three ways: a false
    // result, one failed signal and an error text naming the file.
    TExecFile missing;
    missing.CommandLine = dir.filePath(QStringLiteral("gone.html"));
    QSignalSpy failed(&missing, &TExecFile::failed);
    EXPECT_FALSE(missing.Execute());
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(missing.LastError().contains(QStringLiteral("gone.html")));
}

// Keeps the bar's state in plain vectors indexed by group, which must stay equally long because
// GroupCount looks at visible alone. The third group is visible but cannot expand, which gives the
// test its special case.
class FakeNavBar : public INavBarState {
public:
    int panelItems = 3;
    std::vector<bool> visible{true, false, true};
    std::vector<bool> expandable{true, true, false};
    std::vector<bool> expanded{true, false, false};
    int updates = 0;

    int PanelItemCount() const override { return panelItems; }
    void SetPanelItemCount(int count) override { panelItems = count; }
    int GroupCount() const override { return int(visible.size()); }
    bool GroupVisible(int group) const override { return visible[size_t(group)]; }
    void SetGroupVisible(int group, bool on) override { visible[size_t(group)] = on; }
    bool GroupExpandable(int group) const override { return expandable[size_t(group)]; }
    bool GroupExpanded(int group) const override { return expanded[size_t(group)]; }
    void SetGroupExpanded(int group, bool on) override { expanded[size_t(group)] = on; }
    void BeginUpdate() override { ++updates; }
};

TEST(NavBarState, SavedAndRestoredPerGroup)
{
    auto store = platform::RegistryKey::create(platform::RegRoot::CurrentUser,
                                               QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    FakeNavBar saved;
    SaveNavBarState(&saved, &store, QStringLiteral("Navigator"));
    const auto groups = store.openSubKey(QStringLiteral("Navigator\\Groups"));
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->readString(QStringLiteral("1Visible")), QStringLiteral("False"));
    EXPECT_EQ(groups->readString(QStringLiteral("0Expanded")), QStringLiteral("True"));
    EXPECT_FALSE(groups->valueExists(QStringLiteral("2Expanded"))) << "a group that cannot expand";

    FakeNavBar restored;
    // Each starting value differs from the saved one, so a match afterwards proves a write. The
    // third group's expanded flag was not stored, so its true survives although the saved bar held
    // false.
    restored.panelItems = 9;
    restored.visible = {false, true, false};
    restored.expanded = {false, true, true};
    RestoreNavBarState(&restored, &store, QStringLiteral("Navigator"));
    EXPECT_EQ(restored.panelItems, 3);
    EXPECT_EQ(restored.visible, saved.visible);
    EXPECT_EQ(restored.expanded, std::vector<bool>({true, false, true})) << "the third keeps its own state";
    EXPECT_EQ(restored.updates, 1);

    // Missing pieces do nothing.
    RestoreNavBarState(nullptr, &store, QStringLiteral("Navigator"));
    RestoreNavBarState(&restored, &store, QStringLiteral("Elsewhere"));
    EXPECT_EQ(restored.panelItems, 3);
}

TEST(ConfirmImage, IsLoaded)
{
    QLabel image;
    LoadConfirmImage(&image);
    EXPECT_FALSE(image.pixmap().isNull());
}

} // namespace
