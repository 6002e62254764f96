// End to end on the Configuration page of the demo's FS1: Files >
// Autoexec.ncf opens in the editor, is changed and saved, and keeps its
// previous text as AUTOEXEC.BAK.
#include "console/pages/config/ServerInfoForm.h"
#include "console/pages/files/FileEditForm.h"
#include "console/pages/files/FilePages.h"
#include "shell/textfiles/QsciHeaders.h"
#include "shell/NWConn.h"
#include "shell/KLViewPlugin.h"
#include "netware/Connections.h"
#include "FilesTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

// Compares the server's bytes before and after, so the whole way is covered: page tree, editor,
// save and backup.
TEST(ConfigPageFiles, AutoexecEditedAndSavedOnFs1)
{
    TConfigSubPages subPages;
    // The pages are made through subPages, so the file pages have to be registered before the tree
    // is built.
    RegisterFilePages(subPages);
    const ConnRef ref = filestest::Connection(QStringLiteral("FS1"));
    ASSERT_NE(ref, 0u);
    QByteArray before;
    // The file is read directly from the server, not through the editor, to have an independent
    // copy to compare with.
    ASSERT_EQ(nwclient::ReadServerFile(QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\AUTOEXEC.NCF"), before), 0);
    auto connection = std::make_shared<TNWConn>(int(ref));
    TServerInfoForm page(nullptr, nullptr, connection, subPages);
    page.resize(1100, 650);
    page.RefreshSubPageTree();
    page.show();
    page.Refresh(false);

    ASSERT_TRUE(page.SelectNodeByPath(QStringLiteral("Configuration\\Files\\Autoexec.ncf")));
    auto* editor = dynamic_cast<TFileEditForm*>(page.CurrentSubPage());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->Loaded());
    EXPECT_TRUE(editor->NcfMode());
    EXPECT_EQ(editor->StatusText(3), QStringLiteral("SYS:SYSTEM\\AUTOEXEC.NCF"));
    EXPECT_EQ(editor->Editor()->text().toLatin1(), before);
    // The caret goes to the end first. With nothing selected, SCI_REPLACESEL then inserts there,
    // which is why the saved file must equal the old bytes followed by the added line.
    editor->Editor()->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    const QByteArray added = "LOAD EDITED.NLM\r\n";
    editor->Editor()->SendScintilla(QsciScintilla::SCI_REPLACESEL, 0UL, added.constData());
    EXPECT_TRUE(editor->Action(QStringLiteral("acnSave"))->isEnabled());
    QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));
    EXPECT_TRUE(page.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/configuration-autoexec-edit.png")));
    editor->Save();
    EXPECT_FALSE(editor->Modified());

    QByteArray after, backup;
    ASSERT_EQ(nwclient::ReadServerFile(QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\AUTOEXEC.NCF"), after), 0);
    // The backup is read after the save and must hold the old text alone, without the added line.
    ASSERT_EQ(nwclient::ReadServerFile(QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\AUTOEXEC.BAK"), backup), 0);
    EXPECT_EQ(after, before + added);
    EXPECT_EQ(backup, before);
}

// Checks both ways an editor gets its shell: from the page that holds it and straight from the
// factory. The event list runs through both parts, so the counts go from 0 to 1 to 2.
TEST(ConfigPageFiles, TheEditorAsksThePagesShellForTheLoadWindow)
{
    TConfigSubPages subPages;
    RegisterFilePages(subPages);
    // Declared before the shell because the callback refers to it and must not outlive it.
    QList<int> events; // what the shell told the main window
    const std::shared_ptr<TKlViewPlugin> shell = TKlViewPlugin::Create();
    shell->SetOnShellEvent([&events](std::uint8_t code, QVariant&) { events.append(code); });
    const ConnRef ref = filestest::Connection(QStringLiteral("FS1"));
    ASSERT_NE(ref, 0u);
    auto connection = std::make_shared<TNWConn>(int(ref));
    {
        // The inner block destroys the page and its editor before the second part, so the second
        // event cannot come from them.
        TServerInfoForm page(nullptr, shell, connection, subPages);
        page.RefreshSubPageTree();
        page.show();
        page.Refresh(false);
        ASSERT_TRUE(page.SelectNodeByPath(QStringLiteral("Configuration\\Files\\Autoexec.ncf")));
        auto* editor = dynamic_cast<TFileEditForm*>(page.CurrentSubPage());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Shell(), shell);
        EXPECT_EQ(editor->Connection(), connection);
        ASSERT_TRUE(editor->ShowLoadDialog);
        EXPECT_EQ(events.count(shellevent::ShowLoadDialog), 0);
        editor->ShowLoadDialog();
        EXPECT_EQ(events.count(shellevent::ShowLoadDialog), 1);
    }
    // Made outside any page, the editor still reaches the shell it was given.
    QWidget owner;
    TConfigSubPage* made = subPages.Create(subpage::FileEdit, &owner, shell, connection);
    auto* editor = dynamic_cast<TFileEditForm*>(made);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentWidget(), &owner);
    editor->ShowLoadDialog();
    EXPECT_EQ(events.count(shellevent::ShowLoadDialog), 2);
    // Deleting the editor takes it out of owner's children, so owner does not delete it a second
    // time.
    delete made;
}
