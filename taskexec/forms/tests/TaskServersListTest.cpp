// "Select servers" with stand-ins for the workstation: grey items for
// servers that are not attached, the selection buttons, OK, adding by hand
// and from a container, and the remembered names.
#include "taskexec/forms/TaskServersList.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Keeps the order of the list, so a comparison with its result checks where each server stands as
// well as which ones are there.
QStringList Names(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// The members play the user and the workstation: a test sets typed or known before the call that
// reads it, and finds the scans made in scanned. The callbacks hold this fixture by pointer, so a
// dialog must not outlive it.
class ServersDialog : public ::testing::Test {
protected:
    TTaskServersList::Sources Sources()
    {
        TTaskServersList::Sources s;
        s.Attached = [] { return QStringList{"FS1", "LEGACY"}; };
        s.Known = [this] { return known; };
        // An empty typed plays Cancel: the callback returns false, although it has already
        // overwritten server.
        s.ChooseServer = [this](QWidget*, QString& server) {
            server = typed;
            return !typed.isEmpty();
        };
        s.ChooseContainer = [](QWidget*, QString& tree, QString& container) {
            tree = "CORP_TREE";
            container = "servers.corp";
            return true;
        };
        // Answers before it returns, so a test can check the list right after the command. The
        // three entries try one rule each: blanks to trim, a class to skip, and a server already
        // listed whose name and class differ in case.
        s.ScanContainer = [this](const QString& tree, const QString& container,
                                 std::function<void(const QString&, const QString&)> found, std::function<void()> done) {
            scanned << tree + "/" + container;
            found(" apps ", "NCP Server");
            found("VOL1", "Volume");
            found("fs1", "ncp server");
            done();
        };
        return s;
    }

    QStringList known{"FS1", "NW5"};
    QString typed;
    QStringList scanned;
};

TEST_F(ServersDialog, UnattachedServersAreGreyAndOkNeedsASelection)
{
    TTaskServersList dialog(Sources());
    // The dialog gets its selection before it is filled. "fs1" and the workstation's "FS1" count
    // as one server: the given spelling stays and no second item appears.
    dialog.SetSelected({"NOSUCH", "fs1"});
    dialog.FillList();
    EXPECT_EQ(Names(dialog.ServersView), (QStringList{"NOSUCH", "fs1", "LEGACY", "NW5"}))
        << "the given servers first, then the remembered ones";
    EXPECT_EQ(dialog.GetSelected(), (QStringList{"NOSUCH", "fs1"}));
    const QListWidgetItem* unknown = dialog.ServersView->item(0);
    EXPECT_FALSE(dialog.IsAttachedItem(unknown));
    EXPECT_EQ(unknown->foreground().color(), QApplication::palette().color(QPalette::Dark)) << "grey";
    EXPECT_TRUE(dialog.IsAttachedItem(dialog.ServersView->item(1)));
    EXPECT_EQ(dialog.ServersView->item(1)->foreground().color(), QApplication::palette().color(QPalette::WindowText));
    // Attached and unattached servers have pictures of their own.
    const QImage attachedIcon = dialog.ServersView->item(1)->icon().pixmap(16, 16).toImage();
    const QImage otherIcon = unknown->icon().pixmap(16, 16).toImage();
    // If just one picture were missing, the two would still differ, so both are checked before
    // they are compared.
    EXPECT_FALSE(attachedIcon.isNull());
    EXPECT_FALSE(otherIcon.isNull());
    EXPECT_NE(attachedIcon, otherIcon);
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    {
        QDir().mkpath(KAL_SCREENSHOT_DIR);
        dialog.show();
        dialog.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/kltsk-select-servers.png"));
        dialog.hide();
    }

    dialog.btnUnselectAll->click();
    EXPECT_TRUE(dialog.GetSelected().isEmpty());
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    // Goes by attachment: NW5 is known and NOSUCH was given, but neither is attached, so both stay
    // unselected.
    dialog.btnSelectConnected->click();
    EXPECT_EQ(dialog.GetSelected(), (QStringList{"fs1", "LEGACY"}));
    dialog.btnSelectAll->click();
    EXPECT_EQ(dialog.GetSelected().size(), 4);
    dialog.ServersView->clearSelection();
    EXPECT_FALSE(dialog.btnOK->isEnabled()) << "after a selection change too";
}

TEST_F(ServersDialog, AddedServersAreSelectedAndOnlyAttachedOrKnownOnesRemembered)
{
    {
        // The block destroys this dialog before the next one is built, so only names remembered
        // outside it can reach the second.
        TTaskServersList dialog(Sources());
        dialog.FillList();
        // The typed name appears in upper case at the end of the list. GetSelected follows the
        // list and not the order of choosing, so FS1 comes before SRV1 although it was typed
        // later.
        typed = "srv1";
        dialog.AddServerCmd();
        typed = "fs1";
        dialog.AddServerCmd();
        EXPECT_EQ(Names(dialog.ServersView), (QStringList{"FS1", "LEGACY", "NW5", "SRV1"}));
        EXPECT_EQ(dialog.GetSelected(), (QStringList{"FS1", "SRV1"})) << "an existing item is selected, not added";
        typed.clear();
        dialog.AddServerCmd();
        EXPECT_EQ(dialog.ServersView->count(), 4) << "Cancel changes nothing";

        dialog.ServersView->clearSelection();
        dialog.AddContainerCmd();
        EXPECT_EQ(scanned, QStringList{"CORP_TREE/servers.corp"});
        EXPECT_EQ(Names(dialog.ServersView), (QStringList{"FS1", "LEGACY", "NW5", "SRV1", "APPS"}));
        EXPECT_EQ(dialog.GetSelected(), (QStringList{"FS1", "APPS"})) << "only NCP servers, trimmed, in upper case";
    }
    // A new dialog offers what was attached or known, not what was added.
    known.clear();
    // With known empty, neither source names NW5 any more; its item here can only come from the
    // remembered names.
    TTaskServersList again(Sources());
    again.FillList();
    EXPECT_EQ(Names(again.ServersView), (QStringList{"FS1", "LEGACY", "NW5"}));
}

} // namespace
