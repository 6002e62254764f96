// The file view over workstation files and server files: sizes, the first
// and last screens and the line count, find without restarting, the veto
// of a clear, and printing through the preview (a one-line selection, long
// lines wrapped whole).
#include "console/pages/files/ByteSource.h"
#include "console/pages/files/FileViewForm.h"
#include "console/pages/files/LineIndex.h"
#include "console/pages/files/TextFileView.h"
#include "FilesTestSupport.h"
#include "testsupport/PreviewPdf.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Opens real files in one file view form and checks what the form shows, finds, clears and prints.
// The fixture writes bytes into a temporary directory, or a test puts them on the simulated
// server, and Open loads the path and waits for the line index. Tests then put lambdas into the
// form's callbacks, so that questions are answered without a user, and compare status texts,
// selection offsets or text exported from the print preview. Line counts hold only after that
// wait, so a test that needs them goes through Open.
class FileView : public ::testing::Test {
protected:
    // Uses EXPECT because ASSERT returns without a value and cannot stand in a function that
    // returns the path. The local QFile closes on return, so the bytes are on disk before the form
    // opens them.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The ASSERT leaves only this helper, not the calling test. Waiting for the index makes the
    // line count and the caret's line final.
    void Open(const QString& path)
    {
        form.OpenFile(path);
        ASSERT_TRUE(form.IsOpen());
        form.Viewer()->Index()->Wait();
    }
    // The options are captured by value because the lambda stays in the form after this call has
    // returned.
    void FindWith(const TFindOptions& options)
    {
        form.AskFind = [options](TFindOptions& o) {
            o = options;
            return true;
        };
        form.FindText();
    }

    QTemporaryDir dir;
    TFileViewForm form;
    QStringList infos;
};

QByteArray MixedLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "line " + QByteArray::number(i) + ' ' + QByteArray(i % 37, 'x') + "\r\n";
    return text;
}

} // namespace

TEST_F(FileView, SizesScreensAndLineNumbers)
{
    // 10239 letters and the line feed make 10240 bytes, exactly 10 times 1024.
    Open(Write(QStringLiteral("ten.log"), QByteArray(10239, 'a') + '\n'));
    EXPECT_EQ(form.StatusText(3), QStringLiteral("Size: 10 KB"));

    Open(Write(QStringLiteral("empty.log"), QByteArray()));
    EXPECT_EQ(form.StatusText(3), QStringLiteral("Size: 0 KB"));
    EXPECT_EQ(form.Viewer()->CaretLine(), 1);
    EXPECT_TRUE(form.Viewer()->ScreenLines(60).isEmpty());

    // The first and the last screen, and the caret's line once counted,
    // in a window of several rows.
    form.resize(640, 480);
    form.show();
    const QByteArray text = MixedLines(20000);
    Open(Write(QStringLiteral("big.log"), text + "last line without end"));
    TTextFileView* view = form.Viewer();
    // Splitting leaves an empty element after the last CR LF; the unfinished line takes its place,
    // and the list then matches the view line for line.
    QStringList lines = QString::fromLatin1(text).split(QStringLiteral("\r\n"));
    lines.last() = QStringLiteral("last line without end");
    EXPECT_EQ(view->Index()->LineCount(), 20001);
    // The view opens at its end, with the caret on the last line.
    EXPECT_EQ(view->CaretLine(), 20001);
    const int rows = view->VisibleRows();
    EXPECT_GT(rows, 3);
    EXPECT_EQ(view->ScreenLines(rows), lines.mid(lines.size() - rows)) << "the last screen ends with the last line";
    view->MoveToStart();
    EXPECT_EQ(view->ScreenLines(3), lines.mid(0, 3));
    EXPECT_EQ(form.StatusText(1), QStringLiteral("1"));
}

TEST_F(FileView, ServerFilesAreReadInPages)
{
    ASSERT_NE(filestest::Connection(QStringLiteral("FS1")), 0u);
    const QString unc = QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\VIEW.LOG");
    const QByteArray text = MixedLines(30000);
    ASSERT_EQ(nwclient::WriteServerFile(unc, text), 0);
    QString error;
    std::unique_ptr<TByteSource> source = OpenByteSource(unc, &error);
    ASSERT_TRUE(source) << error.toStdString();
    EXPECT_EQ(source->Size(), text.size());
    const qint64 last = source->LineStart(source->Size() - 1);
    EXPECT_EQ(source->LineAt(last, 100), "line 29999 " + QByteArray(29999 % 37, 'x'));
    // Even at 9 bytes a line the file is over 270000 bytes, so reading it whole would break this
    // bound of 131072.
    EXPECT_LE(source->Touched(), 2 * 65536) << "the last pages only";
    Open(unc);
    EXPECT_EQ(form.StatusText(4), QStringLiteral("SYS:SYSTEM\\VIEW.LOG"));
    // The closing CR LF starts no further line: 30000 lines, not 30001.
    EXPECT_EQ(form.Viewer()->CaretLine(), 30000);
}

TEST_F(FileView, FindNeverStartsOver)
{
    form.ShowInfo = [this](const QString& text) { infos << text; };
    Open(Write(QStringLiteral("find.log"), "alpha\nBeta\nalpha beta\n"));
    TTextFileView* view = form.Viewer();
    // The offsets in this text are alpha 0, Beta 6, alpha 11 and beta 17. Ignoring case, the first
    // match is "Beta" at 6.
    FindWith({QStringLiteral("beta"), false, true, false});
    EXPECT_EQ(view->SelectionStart(), 6);
    form.FindNext();
    EXPECT_EQ(view->SelectionStart(), 17);
    // The first search drops the Global flag; if it stayed set, the next search would begin at the
    // top and find 6 again.
    EXPECT_EQ(form.SearchOptions() & TFileViewForm::Global, 0);
    form.FindNext();
    EXPECT_EQ(infos, QStringList{QStringLiteral("Search string 'beta' not found")});
    // A search that fails leaves the last match selected.
    EXPECT_EQ(view->SelectionStart(), 17);
    // Case sensitive, backward from the end.
    FindWith({QStringLiteral("alpha"), true, true, true});
    EXPECT_EQ(view->SelectionStart(), 11);
    form.FindNext();
    EXPECT_EQ(view->SelectionStart(), 0);
    EXPECT_EQ(view->CaretLine(), 1);
}

TEST_F(FileView, ClearAsksAndMayBeVetoed)
{
    const QString path = Write(QStringLiteral("clear.log"), "keep me\n");
    Open(path);
    struct Case {
        bool confirm;
        bool allow;
        bool cleared;
    };
    // The one case that clears comes last, because the cases share the file and the earlier ones
    // must still find its text.
    for (const Case c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        int asked = 0;
        form.Confirm = [&](const QString& question) {
            EXPECT_EQ(question, QStringLiteral("Do you want to clear log file?"));
            return c.confirm;
        };
        form.BeforeClear = [&] {
            ++asked;
            return c.allow;
        };
        form.ClearFile();
        // The veto is consulted only after the question was answered with yes.
        EXPECT_EQ(asked, c.confirm ? 1 : 0);
        // The file is read back from disk, so a form that merely emptied its own display would
        // fail here.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().isEmpty(), c.cleared);
        EXPECT_EQ(form.Text().isEmpty(), c.cleared);
        EXPECT_TRUE(form.IsOpen());
    }
}

TEST_F(FileView, PrintsSelectionsAndWrapsLongLines)
{
    const QByteArray longLine = QByteArray(1500, 'L');
    const QString path = Write(QStringLiteral("print.log"), "first line\nsecond line here\n" + longLine + "\n");
    Open(path);
    // The closing line feed adds no fourth line, and the long line comes back in one piece:
    // wrapping happens later, in the report.
    const QStringList all = form.PrintLines(false);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[2], QString::fromLatin1(longLine));
    // A selection inside one line prints that part at its column.
    form.Viewer()->SetSelection(18, 22);
    EXPECT_EQ(form.PrintLines(true), QStringList{QStringLiteral("       line")});
    // Over two lines: blanks before the start, the last line cut at the end.
    form.Viewer()->SetSelection(6, 17);
    EXPECT_EQ(form.PrintLines(true), (QStringList{QStringLiteral("      line"), QStringLiteral("second")}));

    // The selection, asked for, previews alone under the file's name.
    bool asked = false;
    form.AskSelection = [&](bool& selectionOnly) {
        asked = true;
        selectionOnly = true;
        return true;
    };
    form.Viewer()->SetSelection(18, 22);
    form.PrintAction()->trigger();
    EXPECT_TRUE(asked);
    QString text = testsupport::ExportPreviewText(testsupport::WaitForPreview(), dir.filePath(QStringLiteral("sel.pdf")));
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << text.toStdString();
    EXPECT_EQ(lines[0].trimmed(), path);
    EXPECT_EQ(lines[1].trimmed(), QStringLiteral("line"));
    EXPECT_FALSE(text.contains(QStringLiteral("first"))) << text.toStdString();

    // The whole file: the long line wraps over printed lines, every L kept.
    form.AskSelection = [](bool& selectionOnly) {
        selectionOnly = false;
        return true;
    };
    form.Print();
    text = testsupport::ExportPreviewText(testsupport::WaitForPreview(), dir.filePath(QStringLiteral("all.pdf")));
    lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString ls;
    int pieces = 0;
    // No other printed line begins with a capital L, so joining these pieces rebuilds the long
    // line and shows a lost or doubled letter.
    for (const QString& line : lines)
        if (line.trimmed().startsWith(QLatin1Char('L'))) {
            ls += line.trimmed();
            ++pieces;
        }
    EXPECT_EQ(ls, QString::fromLatin1(longLine));
    EXPECT_GE(pieces, 10) << "1500 characters wrap onto many lines";
    EXPECT_TRUE(text.contains(QStringLiteral("second line here"))) << text.toStdString();

    // Cancelled, nothing is previewed.
    form.AskSelection = [](bool&) { return false; };
    form.Print();
    // Pending events run first, so a preview that was only queued would show up in the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(TReportPreview::Current(), nullptr);
}
