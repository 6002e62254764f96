// Trustee backups: the file byte for byte, a backup of the demo's tree and
// its restore elsewhere and on a server where the names have other ids, a
// backup that cannot be written, and files that would lead elsewhere.
#include "netware/filescore/TrusteeBackup.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "console/files/trustees/TrusteeBackupDialogs.h"
#include "netware/DirEntries.h"
#include "testsupport/ModalAnswer.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace disktest;

namespace {

// Builds one record for the writer. Level is the nesting depth and Rights the mask, which the file
// shows as three hex digits: 0x41 becomes "041".
TTrusteeNode node(std::uint8_t kind, const QString& name, int level, std::uint16_t rights)
{
    TTrusteeNode n;
    n.Kind = kind;
    n.Name = name;
    n.Level = level;
    n.Rights = rights;
    return n;
}

// A file that cannot be opened gives an empty array, so a missing backup shows up as a failed
// comparison in the caller.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The function has to return void because ASSERT_TRUE leaves it with a plain return. That ends
// only this helper; the calling test runs on. The QFile destructor closes the file, so the data
// can be read back as soon as the call returns.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The trustees of a path as "name=rights" (full names).
QStringList trusteesOf(const QString& server, const QString& path)
{
    ConnHandle h = 0;
    EXPECT_EQ(nwclient::OpenConnByReference(refOf(server), 1, 0, h), 0);
    TTrusteeList list;
    // An exception ends the listing but not the helper, so the handle is closed on both ways out.
    // A path that cannot be listed can therefore look like one without trustees, and callers
    // comparing two results must also check that one is not empty.
    try {
        ListTrustees(h, path, list, true);
    } catch (const std::exception&) {
    }
    nwclient::CloseConn(h);
    QStringList out;
    for (const TRightsObject& t : list)
        out << QStringLiteral("%1=%2").arg(t.Name, RightsToText(std::uint16_t(t.Rights)));
    // Sorting makes two folders comparable whatever order their trustees were listed in.
    out.sort();
    return out;
}

std::uint16_t maskOf(const QString& server, const QString& path)
{
    ConnHandle h = 0;
    EXPECT_EQ(nwclient::OpenConnByReference(refOf(server), 1, 0, h), 0);
    // Zeroed first, so the mask returned after a failed read does not come from uninitialised
    // memory.
    TNWEntryInfo info{};
    EXPECT_EQ(ReadEntryInfo(h, path, info, 0x0800, SearchDirs), 0) << path.toStdString();
    nwclient::CloseConn(h);
    return info.inheritedRightsMask;
}

// Runs a backup through the dialog's own fields without showing it. start has the form
// "FS1/SYS:DATA", server before the slash. A failure is recorded but does not stop the caller,
// which gets the file name back either way.
QString backupOf(const QString& start, bool files, const QString& fileName)
{
    TBackupTrusteesDlg dlg;
    dlg.edBackupFile->setText(fileName);
    dlg.edStartFrom->setText(start);
    dlg.cbSubdirs->setChecked(true);
    dlg.cbIncludeFiles->setChecked(files);
    EXPECT_TRUE(dlg.RunBackup()) << dlg.LastError().toStdString();
    return fileName;
}

} // namespace

TEST(TrusteeBackup, TheFileByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("golden.xml");
    TTrusteeBackupWriter w(path);
    // The order of calls is the order of the lines in the file: header, nodes, then an end for
    // each open file and folder from the innermost outwards, each with the level its node was
    // opened with.
    ASSERT_TRUE(w.WriteHeader("FS1", "12/16/2026 11:05:00 PM"));
    ASSERT_TRUE(w.WriteNode(node(tnkFolder, QStringLiteral("SYS:DATA\\Caf\u00e9 \"Q\""), 1, 0x1FB)));
    // A trustee carries the level of the folder or file it belongs to, not one deeper: staff.corp
    // has level 1 like the folder above it.
    ASSERT_TRUE(w.WriteNode(node(tnkTrustee, "staff.corp", 1, 0x41)));
    ASSERT_TRUE(w.WriteNode(node(tnkFolder, "SUB", 2, 0x41)));
    ASSERT_TRUE(w.WriteNode(node(tnkFile, "a.txt", 3, 0)));
    ASSERT_TRUE(w.WriteNode(node(tnkTrustee, "jsmith.sales.corp", 3, 0xDB)));
    ASSERT_TRUE(w.WriteFileEnd(3));
    ASSERT_TRUE(w.WriteFolderEnd(2));
    ASSERT_TRUE(w.WriteFolderEnd(1));
    ASSERT_TRUE(w.WriteEnd());
    // Lines end in CR LF and are indented by their level, except that a file's opening line gets
    // one space more: a.txt at level 3 has four, its entry and end tag three. In names a backslash
    // goes before each quote, backslash and non-ASCII letter, and the é is the single byte E9, not
    // UTF-8.
    const QByteArray golden = "<trustees server=\"FS1\" date=\"12/16/2026 11:05:00 PM\">\r\n"
                              " <folder name=\"SYS:DATA\\\\Caf\\\xE9 \\\"Q\\\"\" mask=\"1FB\">\r\n"
                              " <entry name=\"staff.corp\" mask=\"041\"/>\r\n"
                              "  <folder name=\"SUB\" mask=\"041\">\r\n"
                              "    <file name=\"a.txt\" mask=\"000\">\r\n"
                              "   <entry name=\"jsmith.sales.corp\" mask=\"0DB\"/>\r\n"
                              "   </file>\r\n"
                              "  </folder>\r\n"
                              " </folder>\r\n"
                              "</trustees>\r\n";
    EXPECT_EQ(readAll(path), golden);

    // Read back: the names come back as they were.
    TTrusteeBackupFile back;
    back.Load(path);
    EXPECT_EQ(back.Server(), "FS1");
    EXPECT_EQ(back.Date(), "12/16/2026 11:05:00 PM");
    EXPECT_EQ(back.Location(), QStringLiteral("SYS:DATA\\Caf\u00e9 \"Q\""));
    // A backslash is dropped and the character after it kept as it is; one at the very end has
    // nothing to protect and stays.
    EXPECT_EQ(UnescapeBackupText(QStringLiteral("a\\\"b\\\\c\\")), QStringLiteral("a\"b\\c\\"));
}

TEST(TrusteeBackup, BackupAndRestoreUnderAnotherFolder)
{
    QTemporaryDir dir;
    const QString file = backupOf("FS1/SYS:DATA\\PROJECTS", false, dir.filePath("projects.xml"));
    const QByteArray text = readAll(file);
    EXPECT_TRUE(text.startsWith("<trustees server=\"FS1\" date=\"")) << text.toStdString();
    EXPECT_TRUE(text.contains(" <folder name=\"SYS:DATA\\\\PROJECTS\" mask=\"041\">\r\n"));
    EXPECT_TRUE(text.contains("  <folder name=\"PLANS\" mask=\"1FB\">\r\n  <entry name=\"")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(" </folder>\r\n</trustees>\r\n"));

    // The subfolders get the same names as in the source, since only the top folder is replaced on
    // restore: SYS:DATA\PROJECTS\PLANS becomes SYS:NEW\PLACE\PLANS.
    makeFolder("FS1", "SYS", "NEW/PLACE/PLANS");
    makeFolder("FS1", "SYS", "NEW/PLACE/ARCHIVE/OLD");
    TRestoreTrusteesDlg dlg;
    dlg.Prepare(refOf("FS1"), "SYS:NEW\\PLACE");
    dlg.edBackupFile->setText(file);
    EXPECT_EQ(dlg.RecordedLocation(), "SYS:DATA\\PROJECTS");
    dlg.cbAlternateDest->setChecked(true);
    EXPECT_EQ(dlg.dstLocation->text(), "SYS:NEW\\PLACE");
    QStringList questions;
    dlg.OnQuestion = [&](const QString& m) {
        questions << m;
        return true;
    };
    dlg.RunRestore();
    EXPECT_TRUE(questions.isEmpty()) << questions.join(" | ").toStdString();
    // 0x41 is the mask recorded for PROJECTS, so the top folder's own mask has moved to the new
    // place too.
    EXPECT_EQ(maskOf("FS1", "SYS:NEW\\PLACE"), 0x41);
    EXPECT_EQ(trusteesOf("FS1", "SYS:NEW\\PLACE\\PLANS"), trusteesOf("FS1", "SYS:DATA\\PROJECTS\\PLANS"));
    EXPECT_EQ(trusteesOf("FS1", "SYS:NEW\\PLACE\\ARCHIVE\\OLD"), trusteesOf("FS1", "SYS:DATA\\PROJECTS\\ARCHIVE\\OLD"));
    // Two empty lists would also compare equal, so this shows that there was something to restore.
    EXPECT_FALSE(trusteesOf("FS1", "SYS:NEW\\PLACE\\PLANS").isEmpty());
}

TEST(TrusteeBackup, RestoreMatchesNamesOnAServerWithOtherIds)
{
    QTemporaryDir dir;
    const QString file = backupOf("FS1/SYS:DATA\\PROJECTS", true, dir.filePath("files.xml"));
    TRestoreTrusteesDlg dlg;
    // The alternate destination is not chosen here, so the recorded path SYS:DATA\PROJECTS is used
    // on BR1, not the "SYS:" given here.
    dlg.Prepare(refOf("BR1"), "SYS:");
    dlg.edBackupFile->setText(file);
    QStringList questions;
    dlg.OnQuestion = [&](const QString& m) {
        questions << m;
        return true;
    };
    dlg.RunRestore();
    // BR1 knows no mkeller.it.corp: its entry is reported, the rest restored.
    ASSERT_EQ(questions.size(), 1) << questions.join(" | ").toStdString();
    // Only the text up to the carriage return is compared; what follows it is left open.
    EXPECT_TRUE(questions[0].startsWith(
        QStringLiteral("Can't add trustee to SYS:DATA\\PROJECTS\\PLANS\\Budget \u00e9t\u00e9.txt for mkeller.it.corp\r")))
        << questions[0].toStdString();
    ConnHandle h = 0;
    ASSERT_EQ(nwclient::OpenConnByReference(refOf("BR1"), 1, 0, h), 0);
    TTrusteeList list;
    ListTrustees(h, "SYS:DATA\\PROJECTS\\PLANS", list, true);
    nwclient::CloseConn(h);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].ObjectID, 0x02000104u); // jsmith.sales.corp of BRANCH_TREE
    EXPECT_EQ(list[0].Rights, 0xDBu);
    EXPECT_EQ(maskOf("BR1", "SYS:DATA\\PROJECTS"), 0x41);
}

TEST(TrusteeBackup, AFailedWriteLeavesNoFileAndIsShown)
{
    QTemporaryDir dir;
    // The folders in this path are never created, so the file cannot be opened for writing.
    const QString file = dir.filePath("missing/folder/backup.xml");
    QStringList shown;
    // Has to be in place before RunBackup, because the message box is modal and would otherwise
    // wait for a user.
    ModalAnswer answer([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            shown << box->text();
            box->accept();
        }
    });
    TBackupTrusteesDlg dlg;
    dlg.edBackupFile->setText(file);
    dlg.edStartFrom->setText("FS1/SYS:DATA");
    EXPECT_FALSE(dlg.RunBackup());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(dlg.LastError().isEmpty());
    EXPECT_EQ(shown.size(), 1);
}

TEST(TrusteeBackup, FilesThatWouldLeadElsewhereAreRefused)
{
    // Each case completes this header. Names are escaped twice, for C++ and for the file: "B\\\\C"
    // here is B\\C in the file and B\C once read.
    const QByteArray head = "<trustees server=\"FS1\" date=\"d\">\r\n";
    struct Case {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"no trustees element", "<other/>\r\n"},
        {"two top elements", head + "</trustees>\r\n<x/>\r\n"},
        {"no top folder", head + "</trustees>\r\n"},
        {"a top folder without a volume", head + " <folder name=\"..\\\\etc\" mask=\"0FB\">\r\n </folder>\r\n</trustees>\r\n"},
        {"a top folder on two volumes", head + " <folder name=\"SYS:A\\\\B:C\" mask=\"0FB\">\r\n </folder>\r\n</trustees>\r\n"},
        {"a way up in the top folder", head + " <folder name=\"SYS:A\\\\..\\\\B\" mask=\"0FB\">\r\n </folder>\r\n</trustees>\r\n"},
        {"a way up below", head + " <folder name=\"SYS:A\" mask=\"0FB\">\r\n  <folder name=\"..\" mask=\"0FB\">\r\n  </folder>\r\n </folder>\r\n</trustees>\r\n"},
        {"a path below", head + " <folder name=\"SYS:A\" mask=\"0FB\">\r\n  <folder name=\"B\\\\C\" mask=\"0FB\">\r\n  </folder>\r\n </folder>\r\n</trustees>\r\n"},
        {"a volume below", head + " <folder name=\"SYS:A\" mask=\"0FB\">\r\n  <file name=\"VOL:X\" mask=\"0FB\">\r\n  </file>\r\n </folder>\r\n</trustees>\r\n"},
        {"a slash below", head + " <folder name=\"SYS:A\" mask=\"0FB\">\r\n  <folder name=\"B/C\" mask=\"0FB\">\r\n  </folder>\r\n </folder>\r\n</trustees>\r\n"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath("hostile.xml");
        writeAll(path, c.text);
        // A new reader for each case, so nothing loaded earlier can affect the result.
        TTrusteeBackupFile f;
        try {
            f.Load(path);
            // Reached only when Load returns without throwing.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "Invalid file format") << c.what;
        }
    }
    // The same shape with a plain name is fine.
    writeAll(dir.filePath("fine.xml"), head + " <folder name=\"SYS:A\" mask=\"0FB\">\r\n  <folder name=\"B.C\" mask=\"0FB\">\r\n  </folder>\r\n </folder>\r\n</trustees>\r\n");
    // Guards against a reader that refuses everything: a single dot inside a name is allowed,
    // unlike the name "..".
    TTrusteeBackupFile fine;
    fine.Load(dir.filePath("fine.xml"));
    EXPECT_EQ(fine.Location(), "SYS:A");
}
