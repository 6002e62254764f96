// The pickers behind the pages' and dialogs' buttons, as they open with
// nothing replaced: the real object picker on the simulator's demo tree
// and the real server directory chooser. Each object picker shows the
// pictures and keeps its columns under the options of the shell it is
// handed.
#include "shell/files/views/NWFileListView.h"
#include "shell/files/views/NWPathComboBox.h"
#include "shell/files/views/SelectServerDirDlg.h"
#include "shell/ConsoleOptions.h"
#include "shell/KLViewPlugin.h"
#include "shell/NWConnRefBox.h"
#include "shell/directory/NDSObjectwin.h"
#include "shell/parts/ImagesModule.h"
#include "tasks/forms/AccountInfoDlg.h"
#include "tasks/forms/AddServerDlg.h"
#include "tasks/forms/CleanupFilesFrame.h"
#include "tasks/forms/ClearConnFrame.h"
#include "tasks/forms/DirectoryPickers.h"
#include "tasks/forms/GetUserDlg.h"
#include "tasks/forms/PurgeFilesFrame.h"
#include "tasks/forms/ServerDirChooser.h"
#include "tasks/forms/TaskPathsArea.h"
#include "testsupport/ModalAnswer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What the picker showed when it opened.
struct Opened {
    QString caption;
    QStringList classes;
    // Compared by address with the shell's list, to prove that the picker uses that very object
    // and not another with equal contents.
    const ImageList* pictures = nullptr;
    QString settingsKey;
};

// Answers the object picker: chooses the object (or cancels when empty)
// after noting how it was opened.
std::function<void(QWidget*)> PickerAnswer(Opened& seen, const QString& object, bool pictures = false)
{
    // The result is written through a reference, so the Opened object must outlive the returned
    // function. The object name is copied and has no such limit.
    return [&seen, object, pictures](QWidget* modal) {
        auto* dialog = qobject_cast<TGetUserDlg*>(modal);
        // An unexpected dialog is recorded as a failure and rejected, so that the click that
        // opened it can return instead of waiting for input.
        if (!dialog) {
            ADD_FAILURE() << "not the object picker: " << modal->metaObject()->className();
            static_cast<QDialog*>(modal)->reject();
            return;
        }
        seen.caption = dialog->windowTitle();
        seen.classes = dialog->Browser()->GetClassFilter();
        seen.pictures = dialog->Browser()->ObjectImages();
        seen.settingsKey = dialog->Browser()->ObjectsView()->SettingsKey();
        // Saves a picture of the open picker into the folder set by the build. The fixed size
        // keeps the picture's dimensions the same from run to run.
        if (pictures) {
            const QString folder = QStringLiteral(KAL_SCREENSHOT_DIR);
            QDir().mkpath(folder);
            dialog->resize(560, 460);
            dialog->grab().save(folder + "/object-picker.png");
        }
        if (object.isEmpty()) {
            dialog->reject();
            return;
        }
        // The selection has to be in place before accept, since that ends the modal run and the
        // caller then takes the chosen object.
        dialog->Browser()->SetSelectedObjects({{object, 0}});
        dialog->accept();
    };
}

// Runs each button twice, first cancelled and then answered with an object, and checks what the
// picker was opened with as well as what reaches the field.
TEST(DirectoryPickers, EveryUserAndServerButtonOpensTheObjectPicker)
{
    ASSERT_NE(PrimaryConnRef(), 0u) << "the simulator's workstation is logged in";
    // The shell of a run of its own: its pictures and its options' key.
    TImagesModule images(32, QStringLiteral("/nonexistent"));
    TConsoleOptions options(QStringLiteral("Software\\Tovik\\KalmoraTest\\Pickers"));
    // The shell is given the addresses of the images and options, and the pages and dialogs the
    // address of the shell. Locals are destroyed in reverse order, so with this order of
    // declaration each user goes before what it points to.
    const auto shell = TKlViewPlugin::Create();
    shell->SetImages(&images);
    shell->SetOptions(&options);
    TfrmClearConn clear;
    TfrmCleanupFiles cleanup;
    TfrmPurgeFiles purge;
    // The pages take the shell through a setter, which must run before their buttons are used; the
    // two dialogs below take it in their constructors.
    for (TTaskOptionsForm* page : std::initializer_list<TTaskOptionsForm*>{&clear, &cleanup, &purge})
        page->SetShell(shell.get());
    TAddServerDlg addServer(shell.get());
    TdlgAccountInfo account(shell.get());
    struct Case {
        const char* what;
        std::function<void()> click;
        std::function<QString()> result;
        QString caption;
        QStringList classes;
        QString object;
        // Kept apart from the object because they can differ: adding a server turns "APPS.it.corp"
        // into "APPS", while the user fields take the full name.
        QString expected;
    };
    const QStringList users{"user"};
    // The lambdas hold the pages and dialogs by reference and run only in the loop below. Captions
    // are compared exactly, including the lower-case "user" of the purge page.
    const Case cases[] = {
        {"clear connections", [&] { clear.UserButton()->setChecked(true), clear.PickUser(); },
         [&] { return clear.UserBox()->currentText(); }, "Select User", users, "jsmith.sales.corp",
         "jsmith.sales.corp"},
        {"cleanup owner", [&] { cleanup.Paths()->PickButton()->click(); },
         [&] { return cleanup.Paths()->OwnerBox()->currentText(); }, "Select User", users, "mkeller.it.corp",
         "mkeller.it.corp"},
        {"purge owner", [&] { purge.Paths()->PickButton()->click(); },
         [&] { return purge.Paths()->OwnerBox()->currentText(); }, "Select user", users, "admin.corp", "admin.corp"},
        {"add server", [&] { addServer.Browse(); }, [&] { return addServer.ServerName(); }, "Select Server",
         {"server", "ncp_server"}, "APPS.it.corp", "APPS"},
        {"account", [&] { account.BrowseButton()->click(); }, [&] { return account.NWUserEdit()->text(); },
         "Select User", users, "jsmith.sales.corp", "jsmith.sales.corp"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read afresh for each case, since a field need not start out empty.
        const QString before = c.result();
        // Cancelled: the field keeps its text.
        Opened seen;
        {
            // The braces end this answer before the next one is made, so the cancelling and the
            // choosing answer are never in place together.
            ModalAnswer cancel(PickerAnswer(seen, QString()));
            c.click();
        }
        EXPECT_EQ(seen.caption, c.caption);
        EXPECT_EQ(seen.classes, c.classes);
        EXPECT_EQ(seen.pictures, &images.ObjectImages);
        // The key is the one given to the options with "\DSView" added, which shows that the
        // columns are stored under this shell and not under a fixed place.
        EXPECT_EQ(seen.settingsKey, QStringLiteral("Software\\Tovik\\KalmoraTest\\Pickers\\DSView"));
        EXPECT_EQ(c.result(), before);
        // Chosen: the name goes into the field.
        {
            // The flag is true only for the first case, so one screenshot is taken for the whole
            // table.
            ModalAnswer choose(PickerAnswer(seen, c.object, first));
            c.click();
        }
        first = false;
        EXPECT_EQ(c.result(), c.expected);
    }
    EXPECT_EQ(account.TreeBox()->currentText(), "DEMO_TREE") << "the picker's tree goes with its user";
}

TEST(DirectoryPickers, BrowseButtonsOpenTheServerDirectoryChooser)
{
    // Sets no replacement, so that the call below reaches the real dialog even if a chooser had
    // been set before.
    SetServerDirChooser(nullptr);
    for (const bool pickFile : {false, true}) {
        SCOPED_TRACE(pickFile);
        // Set inside the answer, so the test can tell a path that came through the dialog from a
        // call that returned without opening it.
        bool opened = false;
        ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<TSelectServerDirDlg*>(modal);
            ASSERT_NE(dialog, nullptr) << "not the directory chooser";
            opened = true;
            EXPECT_EQ(dialog->windowTitle(), pickFile ? "Select file path" : "Select path to directory");
            // The same dialog serves both uses; the list of files belongs to picking a file and is
            // hidden when a directory is wanted.
            EXPECT_EQ(dialog->FileList()->isVisibleTo(dialog), pickFile);
            // Differs from the starting directory on purpose: getting this path back proves that
            // it came from the edited box and not from the argument.
            dialog->PathCombo()->setEditText("FS1/SYS:PUBLIC");
            dialog->accept();
        });
        QString path;
        EXPECT_TRUE(ChooseServerDir("FS1/SYS:SYSTEM", pickFile, path, nullptr));
        EXPECT_TRUE(opened);
        EXPECT_EQ(path, "FS1/SYS:PUBLIC");
    }
}

} // namespace
