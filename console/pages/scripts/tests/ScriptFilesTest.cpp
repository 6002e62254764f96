// Script files on a simulated server: new names, encoded detection,
// reading back what was saved, deleting protected scripts.
#include "console/pages/scripts/ScriptFiles.h"
#include "netware/NWErrors.h"
#include "ScriptsTestSupport.h"

using namespace scriptstest;

TEST(ScriptFiles, NewNamesEncodedDetectionAndDelete)
{
    const ConnRef ref = Connection(QStringLiteral("APPS"));
    ASSERT_NE(ref, 0u);
    const QString folder = QStringLiteral("\\\\APPS\\SYS\\SYSTEM\\");

    EXPECT_EQ(NewScriptFile(ref), QStringLiteral("NEW.ACE"));
    EXPECT_EQ(ServerBytes(folder + "NEW.ACE"), NewScriptContents);
    // With NEW.ACE and NEW(1).ACE both taken, the next free number is 2.
    PutServerFile(folder + "NEW(1).ACE", "x");
    EXPECT_EQ(NewScriptFile(ref), QStringLiteral("NEW(2).ACE"));
    const TSCList fresh = LoadScriptFile(ref, QStringLiteral("NEW(2).ACE"));
    ASSERT_EQ(fresh.items.size(), 1);
    EXPECT_EQ(fresh.items[0], (TSCItem{TSCItem::Screen, QStringLiteral("System Console")}));

    // The explicit length of 4 keeps the leading zero byte, which would otherwise end the C string
    // at once; a file that starts this way counts as encoded.
    PutServerFile(folder + "ENC.ACE", QByteArray("\0abc", 4));
    PutServerFile(folder + "EMPTY.ACE", QByteArray());
    EXPECT_TRUE(IsScriptEncoded(ref, QStringLiteral("ENC.ACE")));
    EXPECT_FALSE(IsScriptEncoded(ref, QStringLiteral("EMPTY.ACE")));
    EXPECT_FALSE(IsScriptEncoded(ref, QStringLiteral("NEW.ACE")));
    EXPECT_FALSE(IsScriptEncoded(ref, QStringLiteral("MISSING.ACE")));

    // Saved through a temporary name: the script reads back, nothing else
    // is left in the folder.
    TSCList steps;
    // The typed text has a backslash inside it, the character that starts key and screen lines, so
    // the round trip shows it is not taken for one.
    steps.items = {{TSCItem::Screen, QStringLiteral("Monitor")}, {TSCItem::Text, QStringLiteral("SYS:\\PUBLIC")},
                   {TSCItem::Key, QStringLiteral("Enter")}};
    SaveScriptFile(ref, QStringLiteral("NEW.ACE"), steps);
    EXPECT_EQ(LoadScriptFile(ref, QStringLiteral("NEW.ACE")).items, steps.items);
    QList<nwclient::ServerEntry> left;
    // An empty listing for KL*.* shows that no temporary file outlived the save.
    ASSERT_EQ(nwclient::ListServerDirectory(folder, QStringLiteral("KL*.*"), left), 0);
    EXPECT_TRUE(left.isEmpty());

    // Read-only and delete-inhibited scripts go too.
    ASSERT_EQ(nwclient::SetServerEntryAttributes(folder + "NEW(1).ACE", 0x1 | 0x40000), 0);
    DeleteScriptFile(ref, QStringLiteral("NEW(1).ACE"));
    nwclient::ServerEntry gone;
    EXPECT_NE(nwclient::StatServerEntry(folder + "NEW(1).ACE", gone), 0);
    // Deleting a missing script throws, whereas asking whether one is encoded just answers false.
    EXPECT_THROW(DeleteScriptFile(ref, QStringLiteral("MISSING.ACE")), TNWException);
    // The simulator serves the whole test program; leftovers here would change the names
    // NewScriptFile picks on APPS in a later test.
    for (const char* name : {"NEW.ACE", "NEW(2).ACE", "ENC.ACE", "EMPTY.ACE"})
        DeleteScriptFile(ref, QString::fromLatin1(name));
}
