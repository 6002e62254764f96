// The text file editor against the real simulator: encodings kept byte for
// byte, read-only without the Write right, find and replace, the unsaved
// prompt, STARTUP.NCF saved in place and through the agent's copy, a write
// that fails half-way, and the caching wait.
#include "console/pages/files/FileEditForm.h"
#include "FilesTestSupport.h"
#include "netware/Volumes.h"
#include "netware/client/ServerMgmtClient.h"
#include "platform/nwwire/Roles.h"
#include "testsupport/PreviewPdf.h"

#include "shell/textfiles/QsciHeaders.h"

#include <QAction>
#include <QTemporaryDir>

#include <gtest/gtest.h>


#include <algorithm>
#include <deque>

namespace {

using filestest::Attach;
using filestest::Connection;

// Reads from the server and not from the editor, so a test sees what was really stored. A failed
// read is recorded as a test failure, but the test goes on with whatever data holds.
QByteArray ServerBytes(const QString& path)
{
    QByteArray data;
    EXPECT_EQ(nwclient::ReadServerFile(path, data), 0) << path.toStdString();
    return data;
}

// An editor whose questions are answered from a queue.
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ref = Connection(QStringLiteral("FS1"));
        // Questions are recorded and answered from the front of the queue. With the queue empty
        // the answer is No, so an unplanned question neither blocks the test nor saves anything,
        // and still shows up in questions.
        form.Ask = [this](const QString& text, QMessageBox::StandardButtons) {
            questions << text;
            if (answers.empty())
                return QMessageBox::No;
            const auto answer = answers.front();
            answers.pop_front();
            return answer;
        };
        form.ShowError = [this](const QString& text) { errors << text; };
        form.ShowInfo = [this](const QString& text) { infos << text; };
    }

    // As the user types: a read-only editor refuses it.
    void Type(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        // Replaces the selection, or inserts at the caret when nothing is selected. After OpenFile
        // the tests rely on the caret being at the start, so the typed text comes first.
        form.Editor()->SendScintilla(QsciScintilla::SCI_REPLACESEL, 0UL, bytes.constData());
    }

    // Puts fixed options in place of the dialog and runs Find. The options are captured by value,
    // because the function stays in the form after this call has returned.
    void FindWith(TFindOptions options)
    {
        form.AskFind = [options](TFindOptions& o) {
            o = options;
            return true;
        };
        form.Find();
    }

    QString Selected() const { return form.Editor()->selectedText(); }
    long SelectionStart() const { return form.Editor()->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART); }

    nwclient::ConnRef ref = 0;
    TFileEditForm form;
    std::deque<QMessageBox::StandardButton> answers;
    QStringList questions, errors, infos;
    QTemporaryDir dir;
};

} // namespace

// Opens, edits, undoes and saves one file per encoding; the stored bytes must be the ones written
// at the start, byte order mark included.
TEST_F(Editor, EncodingsRoundTripByteForByte)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* encoding;
    };
    // The UTF-16 text needs its length of 16 given, because it contains zero bytes and would
    // otherwise end at the first of them: 2 for the mark and 2 for each of the 7 characters.
    const Case cases[] = {
        {"ANSI", QByteArray("LOAD caf\xE9.NLM \x80 5\r\nSET X = 1\r\n"), "ANSI"},
        {"UTF-8", QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("SET Name = Gr\xC3\xBC\xC3\x9F\r\n").toUtf8(), "UTF-8"},
        {"UTF-16", QByteArray("\xFF\xFE" "S\0E\0T\0 \0\xAC\x20\r\0\n\0", 16), "UTF-16"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString unc = QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\ENC%1.CFG").arg(++n);
        ASSERT_EQ(nwclient::WriteServerFile(unc, c.bytes), 0);
        form.OpenFile(unc, int(ref), false);
        ASSERT_TRUE(form.Loaded());
        EXPECT_EQ(form.StatusText(0), c.encoding);
        // mid(6) drops "\\FS1\", leaving "SYS\SYSTEM\ENC1.CFG", which becomes
        // "SYS:SYSTEM\ENC1.CFG" as the status bar shows it.
        EXPECT_EQ(form.StatusText(3), unc.mid(6).replace(QStringLiteral("SYS\\"), QStringLiteral("SYS:")));
        Type(QStringLiteral("#"));
        // The text is back to what was loaded, so a difference in the saved file can come only
        // from converting or saving.
        form.Editor()->undo();
        form.Save();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        EXPECT_EQ(ServerBytes(unc), c.bytes);
        // One form serves all cases, so it must be unmodified here or the next OpenFile would ask
        // about saving.
        EXPECT_FALSE(form.Modified());
    }
}

// Opens the same file over two connections. The rights of the connection decide, so the same form
// must switch from read-only to writable.
TEST_F(Editor, ReadOnlyWithoutTheWriteRight)
{
    const QString unc = QStringLiteral("\\\\FS1\\SYS\\PUBLIC\\RIGHTS.CFG");
    ASSERT_EQ(nwclient::WriteServerFile(unc, "A=1\r\n"), 0);
    // A second login on the same server, beside the one in ref that wrote the file.
    const nwclient::ConnRef user = Attach(QStringLiteral("FS1"), QStringLiteral("jsmith.sales.corp"));
    ASSERT_NE(user, 0u);
    form.OpenFile(unc, int(user), false);
    ASSERT_TRUE(form.Loaded());
    EXPECT_TRUE(form.Editor()->isReadOnly());
    // Sent straight to the editing control, so this checks that the control itself refuses, not
    // just that the action is disabled.
    Type(QStringLiteral("changed"));
    EXPECT_FALSE(form.Modified());
    EXPECT_FALSE(form.Action(QStringLiteral("acnSave"))->isEnabled());
    // The administrator may write it.
    form.OpenFile(unc, int(ref), false);
    EXPECT_FALSE(form.Editor()->isReadOnly());
}

// Each line is 8 bytes long with its line end, so the three matches start at 0, 8 and 16. The
// positions below follow from that.
TEST_F(Editor, FindAndReplace)
{
    const QString unc = QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\FIND.NCF");
    ASSERT_EQ(nwclient::WriteServerFile(unc, "load a\r\nLOAD b\r\nload c\r\n"), 0);
    form.SetNcfMode(true);
    form.OpenFile(unc, int(ref), false);
    ASSERT_TRUE(form.Loaded());

    // Global and backward starts from the end; Find Next goes on and never
    // wraps around.
    FindWith({QStringLiteral("load"), false, true, true});
    // Going backward over the whole file, the last match comes first; case is ignored, so the next
    // one is "LOAD" at 8.
    EXPECT_EQ(SelectionStart(), 16);
    form.FindNext();
    EXPECT_EQ(SelectionStart(), 8);
    form.FindNext();
    EXPECT_EQ(SelectionStart(), 0);
    form.FindNext();
    // No match lies before position 0. The search reports this once and leaves the selection where
    // it was.
    EXPECT_EQ(infos, QStringList{QStringLiteral("Search string 'load' not found")});
    EXPECT_EQ(SelectionStart(), 0);
    // Case sensitive from the start.
    FindWith({QStringLiteral("LOAD"), true, true, false});
    // With case respected, "LOAD" at 8 is the one match, so the next Find Next adds a second
    // message.
    EXPECT_EQ(SelectionStart(), 8);
    form.FindNext();
    EXPECT_EQ(infos.size(), 2);

    // Replace All with a prompt: No skips one, Yes replaces, Cancel stops.
    form.AskReplace = [](TReplaceOptions& o) {
        o.text = QStringLiteral("load");
        o.replaceWith = QStringLiteral("loadx load");
        o.global = true;
        o.prompt = true;
        return TTextReplaceDlg::ReplaceAllResult;
    };
    // One answer per match: No keeps "load a", Yes replaces "LOAD" on the second line, Cancel
    // leaves "load c".
    answers = {QMessageBox::No, QMessageBox::Yes, QMessageBox::Cancel};
    form.Replace();
    // Three questions, not four: the search goes on behind the inserted "loadx load", so the words
    // just put in are not offered again.
    EXPECT_EQ(questions.size(), 3);
    EXPECT_EQ(form.Editor()->text(), "load a\r\nloadx load b\r\nload c\r\n");
    // Without a prompt every occurrence goes once, also where the
    // replacement holds the search text.
    form.AskReplace = [](TReplaceOptions& o) {
        o.text = QStringLiteral("b");
        o.replaceWith = QStringLiteral("bb");
        o.global = true;
        return TTextReplaceDlg::ReplaceAllResult;
    };
    form.Replace();
    // The single "b" becomes "bb" and the search ends there. Starting again inside the replacement
    // would keep finding a "b".
    EXPECT_EQ(form.Editor()->text(), "load a\r\nloadx load bb\r\nload c\r\n");
    // Replace leaves the options of Find Next alone (case sensitive, forward).
    EXPECT_EQ(form.FindText(), "b");
}

// The second OpenFile has to save the first file before it loads the new text, or the change would
// be lost.
TEST_F(Editor, SwitchingFilesAsksToSaveAndPrintsLines)
{
    const QString first = QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\FIRST.NCF");
    const QString second = QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\SECOND.NCF");
    ASSERT_EQ(nwclient::WriteServerFile(first, "LOAD ONE\r\n"), 0);
    ASSERT_EQ(nwclient::WriteServerFile(second, "LOAD TWO\r\n  SET A = 1\r\n"), 0);
    form.OpenFile(first, int(ref), false);
    Type(QStringLiteral("# "));
    answers = {QMessageBox::Yes};
    form.OpenFile(second, int(ref), false);
    EXPECT_EQ(questions, QStringList{QStringLiteral("File FIRST.NCF has been modified.\rDo you want to save changes?")});
    // The typed text stands in front, as the caret was at the start of the file. The backup
    // checked next holds the text from before.
    EXPECT_EQ(ServerBytes(first), "# LOAD ONE\r\n");
    EXPECT_EQ(ServerBytes(QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\FIRST.BAK")), "LOAD ONE\r\n");
    EXPECT_EQ(form.Editor()->text(), "LOAD TWO\r\n  SET A = 1\r\n");
    // Print: every line, or the selection set at its starting column.
    EXPECT_EQ(form.PrintLines(false), (QStringList{"LOAD TWO", "  SET A = 1"}));
    form.Editor()->setSelection(1, 2, 1, 5);
    EXPECT_EQ(form.PrintLines(true), (QStringList{"  SET"}));
}

// Exports the preview as PDF and reads its text back, so the check covers what lands on paper: a
// heading with the path, then the file with its long line broken but complete.
TEST_F(Editor, PrintPreviewsTheServerFileWithItsLongLineWrapped)
{
    const QString path = QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\WIDE.NCF");
    QByteArray longLine = "SEARCH ADD";
    // The start has 10 characters and each path adds 9, so 44 paths give 406. Cutting to 400
    // leaves " SY" of the last one.
    for (int i = 1; longLine.size() < 400; ++i)
        longLine += " SYS:P" + QByteArray::number(i).rightJustified(3, '0');
    longLine.truncate(400);
    ASSERT_EQ(nwclient::WriteServerFile(path, "LOAD FIRST.NLM\r\n" + longLine + "\r\nLOAD LAST.NLM\r\n"), 0);
    form.OpenFile(path, int(ref), false);
    ASSERT_TRUE(form.CanPrint());
    form.Print();
    const QString text = testsupport::ExportPreviewText(testsupport::WaitForPreview(), dir.filePath(QStringLiteral("ncf.pdf")));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Heading, first line, at least two pieces of the long line and the last line make five.
    ASSERT_GE(lines.size(), 5) << text.toStdString();
    EXPECT_EQ(lines[0].trimmed(), form.StatusText(3));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("WIDE.NCF"))) << text.toStdString();
    EXPECT_EQ(lines[1].trimmed(), QStringLiteral("LOAD FIRST.NLM"));
    const qsizetype last = lines.indexOf(QStringLiteral("LOAD LAST.NLM"));
    // The pieces start at index 2, so a last line beyond index 3 proves that the long line was
    // broken at least once.
    ASSERT_GT(last, 3) << text.toStdString();
    QStringList pieces;
    for (qsizetype i = 2; i < last; ++i)
        pieces << lines[i].trimmed();
    // Joining with a single space restores the line because the breaks fall on spaces, which
    // trimming takes away.
    EXPECT_EQ(pieces.join(QLatin1Char(' ')), QString::fromLatin1(longLine).trimmed());
}

// Runs the same edit both ways. In place, the editor works on the file itself; otherwise it works
// on a copy on the server that has to be carried back and removed.
TEST_F(Editor, StartupNcfInPlaceAndThroughTheAgentCopy)
{
    const QString dosPath = QStringLiteral("C:\\NWSERVER\\STARTUP.NCF");
    struct Case {
        const char* server;
        bool mounted;
    };
    // FS1 (6.50) runs DOSFAT.NSS: with its volume DOSFAT_C mounted the
    // file is edited in place; APPS (4.11) has only the agent's copy.
    MountVolume(Connection(QStringLiteral("FS1")), QStringLiteral("DOSFAT_C"));
    // The third argument of OpenFile tells that the path is a DOS path of the server and not a
    // network path.
    for (const Case c : {Case{"FS1", true}, Case{"APPS", false}}) {
        SCOPED_TRACE(c.server);
        const QString server = QString::fromLatin1(c.server);
        const nwclient::ConnRef conn = Connection(server);
        form.OpenFile(dosPath, int(conn), true);
        ASSERT_TRUE(form.Loaded()) << errors.join('|').toStdString();
        EXPECT_EQ(form.ServerPath().startsWith(QStringLiteral("DOSFAT_")), c.mounted) << form.ServerPath().toStdString();
        // Kept before closing, because the check after CloseFile asks the server for this path.
        const QString copy = form.WorkPath();
        Type(QStringLiteral("SET EDITED = ON\r\n"));
        form.Save();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        EXPECT_FALSE(form.Modified());
        // A fresh look through the agent shows the DOS file changed.
        form.CloseFile();
        nwclient::ServerEntry entry;
        // With the volume mounted, the work path is the file itself and must still exist. Without
        // it, the path named the copy, which must be gone.
        EXPECT_EQ(nwclient::StatServerEntry(copy, entry) == 0, c.mounted) << "the agent's copy is deleted on close";
        form.OpenFile(dosPath, int(conn), true);
        // Closing first forces a new load, so this text comes from the server and not from the
        // editor's memory.
        EXPECT_TRUE(form.Editor()->text().startsWith(QStringLiteral("SET EDITED = ON\r\n")));
        form.CloseFile();
    }
    // Dismounted, the DOS partition keeps the text saved in place.
    DismountVolume(Connection(QStringLiteral("FS1")), QStringLiteral("DOSFAT_C"));
    QByteArray dos;
    QDateTime modified;
    // Reads the DOS side directly from the simulator, past volume and agent, to show that the
    // change reached the partition.
    ASSERT_EQ(nwclient::SimReadServerFile(QStringLiteral("FS1"), dosPath, dos, modified), 0);
    EXPECT_TRUE(dos.startsWith("SET EDITED = ON\r\n"));
}

// The text is large enough to need several write calls, so a failure can be placed in the middle
// of the new text.
TEST_F(Editor, AWriteFailingHalfWayKeepsTheFileAndTheText)
{
    const QString unc = QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\BIG.CFG");
    QByteArray original;
    for (int i = 0; original.size() < 200000; ++i)
        original += "LINE " + QByteArray::number(i) + "\r\n";
    ASSERT_EQ(nwclient::WriteServerFile(unc, original), 0);
    form.OpenFile(unc, int(ref), false);
    Type(QStringLiteral("NEW FIRST LINE\r\n"));
    // The ".BAK" copy of the old text goes first; then the second piece
    // of the new text's write fails.
    const auto backupPieces = std::uint32_t((original.size() + nwclient::MaxFileTransfer - 1) / nwclient::MaxFileTransfer);
    // The piece count is rounded up, so a partly filled last piece counts too. With 4 backup
    // pieces, for example, 5 writes would pass and the sixth, the second of the new text, would
    // fail.
    ASSERT_EQ(nwclient::SimSetFault(nwclient::Role::WriteFile, 0x89FF, 0, false, 1, QStringLiteral("FS1"),
                                    backupPieces + 1),
              0);
    form.Save();
    // Cleared right after the save, so the fault cannot reach later work on the server.
    nwclient::SimClearFaults();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error saving the file\r")));
    // The old file must be whole, not partly overwritten. The text stays modified in the editor,
    // so the user can try the save again.
    EXPECT_EQ(ServerBytes(unc), original);
    EXPECT_TRUE(form.Modified());
    EXPECT_TRUE(form.Editor()->text().startsWith(QStringLiteral("NEW FIRST LINE\r\nLINE 0")));
    // A failed save has to clean up after itself: a name left over from the "KL" pattern would be
    // a temporary file.
    QList<nwclient::ServerEntry> left;
    nwclient::ListServerDirectory(QStringLiteral("\\\\FS1\\SYS\\SYSTEM"), QStringLiteral("KL*.*"), left);
    // The agent's module lives there too; only temporary files count.
    left.erase(std::remove_if(left.begin(), left.end(),
                              [](const nwclient::ServerEntry& e) { return e.name.compare(QStringLiteral("KLAGENT.NLM"), Qt::CaseInsensitive) == 0; }),
               left.end());
    EXPECT_TRUE(left.isEmpty()) << "no temporary file stays";
}

// Goes through three saves of one text: cancelled at the warning, given up after waiting, and
// successful once the file is free.
TEST_F(Editor, CancelAtTheCachingWarningKeepsTheTextModified)
{
    const nwclient::ConnRef apps = Connection(QStringLiteral("APPS"));
    form.OpenFile(QStringLiteral("C:\\NWSERVER\\STARTUP.NCF"), int(apps), true);
    ASSERT_TRUE(form.Loaded());
    // The workstation holds the agent's copy open for writing.
    nwclient::ServerFile held;
    // This handle stands for a workstation that still has the copy in use; it stays open until
    // held.close().
    ASSERT_EQ(held.open(form.WorkPath(), nwclient::openflags::Read | nwclient::openflags::Write, apps), 0);
    int warnings = 0;
    // Returning false is Cancel. The count shows that the user is warned once and not at each try.
    form.Warn = [&](const QString&) {
        ++warnings;
        return false;
    };
    // Limits the tries so that the test does not wait long for a file that stays open on purpose.
    form.releaseTries = 8;
    Type(QStringLiteral("SET CANCELLED = ON\r\n"));
    form.Save();
    EXPECT_EQ(warnings, 1);
    // Cancelling is the user's choice, so it is no error; the text stays modified because nothing
    // was saved.
    EXPECT_EQ(errors, QStringList());
    EXPECT_TRUE(form.Modified());
    // OK at the warning and a file that stays open: the wait ends with an
    // error instead of going on for ever.
    form.Warn = [&](const QString&) { return true; };
    form.Save();
    // errors was empty until now, so this one entry belongs to the save that ran out of tries.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error saving the file\r")));
    EXPECT_TRUE(form.Modified());
    held.close();
    // The same text is saved without being typed again, which shows that the two failed attempts
    // did not harm it.
    form.Save();
    EXPECT_FALSE(form.Modified());
    form.CloseFile();
}
