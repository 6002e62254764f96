// The log viewer against the real simulator: logs copied from FS1 through
// the workstation's file access, analysed, shown, printed and cleared.
#include "console/pages/logs/GridLogViewerForm.h"
#include "console/pages/logs/LogViewerForm.h"
#include "console/pages/files/FileViewForm.h"
#include "console/pages/logs/analyzer/LogAnalyzerManager.h"
#include "console/pages/logs/analyzer/LogViewerIntf.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerFiles.h"
#include "testsupport/SimEnvironment.h"
#include "ui/GridView.h"
#include "ui/report/Report.h"
#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/preview/GridReport.h"

#include "testsupport/PreviewPdf.h"
#include "testsupport/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The initializer runs before main, so the environment is registered before any test starts.
// GoogleTest takes ownership of the object; the variable exists only to have something to
// initialize.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// Builds the UNC form of a file in SYS:SYSTEM: BIG.LOG becomes \\FS1\SYS\SYSTEM\BIG.LOG, which the
// form reports as SYS:SYSTEM\BIG.LOG.
QString Unc(const QString& name)
{
    return QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\") + name;
}

// Shared steps of the viewer tests: a connection to FS1, logs written straight to the server, and
// an open that waits for its analysis.
class LogViewer : public ::testing::Test {
protected:
    // Runs before each test but attaches only when FS1 has no connection yet, so a connection left
    // by an earlier test is used again.
    void SetUp() override
    {
        if (nwclient::FindServerConnection(QStringLiteral("FS1")) == 0) {
            nwclient::ConnRef ref = 0;
            ASSERT_EQ(nwclient::AttachToServer(QStringLiteral("FS1"), QStringLiteral("admin.corp"), ref), 0);
        }
    }

    // A failed ASSERT here records the failure and leaves only this helper; the calling test runs
    // on.
    static void Put(const QString& name, const QByteArray& bytes)
    {
        ASSERT_EQ(nwclient::WriteServerFile(Unc(name), bytes), 0);
    }

    // Each full line is 30 bytes and carries its own number, so a tail cut at a wrong offset does
    // not compare equal. The last line is cut to meet the size: 10000 bytes are 333 lines and 10
    // bytes of the next.
    static QByteArray Lines(int bytes)
    {
        QByteArray text;
        for (int i = 0; text.size() < bytes; ++i)
            text += "line " + QByteArray::number(i).rightJustified(8, '0') + " of the test log\n";
        return text.left(bytes);
    }

    // Waits for one analysis, false after two minutes. The spy is connected before Open so that an
    // early signal is not missed. The path must not be the one already open: that starts no
    // analysis, and the wait would run out.
    static bool OpenAndWait(TLogViewerForm& form, const QString& path)
    {
        QSignalSpy finished(&form, &TLogViewerForm::analysisFinished);
        form.Open(path);
        return testsupport::waitUntil([&] { return finished.count() > 0 && !form.Analysing(); }, 120000);
    }

    // A file that cannot be opened reads as empty, so comparing it with expected content that is
    // not empty still fails.
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(LogViewer, ViewSizesCopyTheTailOfTheLog)
{
    const QByteArray big = Lines(200000);
    const QByteArray small = Lines(10000);
    Put(QStringLiteral("BIG.LOG"), big);
    Put(QStringLiteral("SMALL.LOG"), small);

    TLogViewerForm form(std::make_shared<TLogAnalyzerManager>());
    form.ReadLastBox()->setCurrentText(QStringLiteral("50"));
    ASSERT_TRUE(OpenAndWait(form, Unc(QStringLiteral("BIG.LOG"))));
    EXPECT_EQ(form.ServerPath(), QStringLiteral("SYS:SYSTEM\\BIG.LOG"));
    // No binding: only "Raw Text".
    EXPECT_FALSE(form.DataTabVisible());
    // Page 0 holds the analysed data and page 1 the raw text; with the data tab hidden the raw
    // text has to be the current one.
    EXPECT_EQ(form.PageControl()->currentIndex(), 1);
    EXPECT_EQ(ReadFile(form.CurrentCopy()), big.right(51200));
    EXPECT_EQ(form.FileView()->Text().size(), 51200);
    // The copy is private to the user.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Masking with the group and other bits must leave nothing; the owner's read bit is checked
    // apart, since a file without any rights would pass this line too.
    EXPECT_EQ(QFileInfo(form.CurrentCopy()).permissions() & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFileInfo(form.CurrentCopy()).permissions() & QFileDevice::ReadOwner);

    // 10000 bytes are fewer than the 51200 asked for, so the copy is the whole log and not a
    // padded or failed tail.
    ASSERT_TRUE(OpenAndWait(form, Unc(QStringLiteral("SMALL.LOG"))));
    EXPECT_EQ(ReadFile(form.CurrentCopy()), small);

    // A new "View:" size analyses the open log again, here all of it.
    QSignalSpy finished(&form, &TLogViewerForm::analysisFinished);
    // Changing the text is what starts the analysis, so the spy has to be in place before this
    // line.
    form.ReadLastBox()->setCurrentText(QStringLiteral("All"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished.count() > 0 && !form.Analysing(); }, 60000));
    EXPECT_EQ(ReadFile(form.CurrentCopy()), small);

    // The size panel: bytes up to 1024, kilobytes above.
    Put(QStringLiteral("K1024.LOG"), QByteArray(1024, 'x'));
    // One byte on either side of the switch: 1024 still shows as bytes, 1025 as whole kilobytes,
    // with the odd byte dropped.
    Put(QStringLiteral("K1025.LOG"), QByteArray(1025, 'x'));
    ASSERT_TRUE(OpenAndWait(form, Unc(QStringLiteral("K1024.LOG"))));
    // The expected number is formatted with the default locale, so the check holds whatever
    // grouping sign the machine uses.
    EXPECT_EQ(form.SizeText(), QStringLiteral("Size: %1 bytes").arg(QLocale().toString(1024)));
    ASSERT_TRUE(OpenAndWait(form, Unc(QStringLiteral("K1025.LOG"))));
    EXPECT_EQ(form.SizeText(), QStringLiteral("Size: 1 KB"));
}

TEST_F(LogViewer, SystemErrorsInTheGridPrintedToPdf)
{
    TLogViewerForm form(std::make_shared<TLogAnalyzerManager>());
    form.resize(1000, 600);
    // The whole log is needed here, because the row count below covers the records at its very
    // start as well as the generated ones.
    form.ReadLastBox()->setCurrentText(QStringLiteral("All"));
    ASSERT_TRUE(OpenAndWait(form, Unc(QStringLiteral("SYS$LOG.ERR"))));
    // The analyzer is picked from the log's path alone; the test names none. That is what makes
    // the data tab appear, unlike the unbound logs above.
    EXPECT_EQ(form.AnalyzerName(), TLogViewerForm::SystemErrorsAnalyzer);
    ASSERT_TRUE(form.DataTabVisible());
    EXPECT_EQ(form.PageControl()->currentIndex(), 0);
    auto* grid = dynamic_cast<TGridLogViewerForm*>(form.ViewerControl());
    ASSERT_NE(grid, nullptr);
    // The demo log: three records before the generated ones, one of them
    // without a severity (rejected), then 12000 pairs.
    EXPECT_EQ(grid->Model()->rowCount(), 2 + 24000);
    EXPECT_EQ(grid->Model()->index(0, 1).data().toString(), QStringLiteral("SERVER-5.70-1534"));
    EXPECT_TRUE(form.StatusText().startsWith(QStringLiteral("SYS:SYSTEM\\SYS$LOG.ERR")));
    EXPECT_TRUE(form.CanPrint());
    EXPECT_TRUE(form.CanExport());

    form.show();
    QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));
    EXPECT_TRUE(form.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/logviewer-system-errors.png")));

    // The print of the last 50 KB: Letter pages with the log's rows.
    QSignalSpy finished(&form, &TLogViewerForm::analysisFinished);
    // A smaller view keeps the printed report short. The spy is made after the first analysis, so
    // it counts only the one this change starts.
    form.ReadLastBox()->setCurrentText(QStringLiteral("50"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished.count() > 0 && !form.Analysing(); }, 60000));
    // The viewer is fetched again after the new analysis, so the test does not rely on the old
    // pointer still being the one shown.
    grid = dynamic_cast<TGridLogViewerForm*>(form.ViewerControl());
    ASSERT_NE(grid, nullptr);
    EXPECT_GT(grid->Model()->rowCount(), 300);
    // Both objects stay alive to the end of the test, so the layout below can still use whatever
    // BuildReport tied to them.
    TReport report;
    TGridReport gridReport;
    grid->BuildReport(report, gridReport);
    EXPECT_EQ(report.page.paper.id(), QPageSize::Letter);
    const TReportDocument document = LayOutReport(report);
    EXPECT_GT(document.PageCount(), 1);
    const QString pdf = QStringLiteral(KAL_SCREENSHOT_DIR "/logviewer-system-errors.pdf");
    QString error;
    ASSERT_TRUE(WriteReportPdf(document, pdf, &error)) << error.toStdString();
    QProcess text;
    // Extracts page 1 only (-f 1 -l 1), and the final "-" sends the text to standard output. The
    // tool must be on the path: if it cannot start, waitForFinished returns false and the test
    // stops there.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                             QStringLiteral("1"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(page.contains(QStringLiteral("Severity"))) << page.left(400).toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("TIMESYNC-6.61"))) << page.left(400).toStdString();
    // Renders the first page at 60 dpi. With -singlefile the tool adds .png to the name but no
    // page number. A tool that cannot be started gives a negative result, not 0.
    EXPECT_EQ(QProcess::execute(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                 QStringLiteral("-singlefile"), pdf,
                                 QStringLiteral(KAL_SCREENSHOT_DIR "/logviewer-system-errors-print")}),
              0);
}

TEST_F(LogViewer, RawTextPrintsThroughThePreviewUnderTheServersLog)
{
    QByteArray longLine;
    // A word and its space take 9 bytes, so the loop stops at 45 words, 405 bytes. The cut to 400
    // leaves 44 whole words and "even". The numbers show a lost or swapped piece.
    for (int i = 1; longLine.size() < 400; ++i)
        longLine += "event" + QByteArray::number(i).rightJustified(3, '0') + ' ';
    longLine.truncate(400);
    Put(QStringLiteral("WIDE.LOG"), "opening line\n" + longLine + "\nclosing line\n");
    TLogViewerForm form(std::make_shared<TLogAnalyzerManager>());
    ASSERT_TRUE(OpenAndWait(form, Unc(QStringLiteral("WIDE.LOG"))));
    // An unbound log has no grid, so Print has to work from the raw text page.
    ASSERT_EQ(form.PageControl()->currentIndex(), 1);
    ASSERT_TRUE(form.CanPrint());
    form.Print();
    TReportPreview* preview = testsupport::WaitForPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->Document().title, QStringLiteral("SYS:SYSTEM\\WIDE.LOG"));
    QTemporaryDir dir;
    const QString text = testsupport::ExportPreviewText(preview, dir.filePath(QStringLiteral("log.pdf")));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 5) << text.toStdString();
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("SYS:SYSTEM\\WIDE.LOG"));
    EXPECT_EQ(lines[1].trimmed(), QStringLiteral("opening line"));
    // The match is exact, so the closing line must come out without padding. If it is missing the
    // index is -1 and the next check fails.
    const qsizetype closing = lines.indexOf(QStringLiteral("closing line"));
    // Index 0 is the title and 1 the opening line, so a closing index of at least 4 means the long
    // line was wrapped into two or more pieces.
    ASSERT_GT(closing, 3) << text.toStdString();
    QStringList pieces;
    for (qsizetype i = 2; i < closing; ++i)
        pieces << lines[i].trimmed();
    // Joining with one space restores the line only if it was broken at spaces and nothing was
    // dropped or printed twice.
    EXPECT_EQ(pieces.join(QLatin1Char(' ')), QString::fromLatin1(longLine).trimmed());
}

TEST_F(LogViewer, TheNewestOfTwoOpensIsShownAndNoCopyStays)
{
    // The first log is large and the second tiny, so the second job could well be ready first; the
    // result must not depend on that order.
    Put(QStringLiteral("FIRST.LOG"), Lines(300000));
    Put(QStringLiteral("SECOND.LOG"), "the second log\n");
    TLogViewerForm form(std::make_shared<TLogAnalyzerManager>());
    form.ReadLastBox()->setCurrentText(QStringLiteral("All"));
    QSignalSpy finished(&form, &TLogViewerForm::analysisFinished);
    form.Open(Unc(QStringLiteral("FIRST.LOG")));
    // Called without waiting for the first analysis, which this open replaces.
    form.Open(Unc(QStringLiteral("SECOND.LOG")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished.count() > 0 && !form.Analysing(); }, 60000));
    // The replaced job must not report: a second signal would tell listeners of a log no longer
    // shown.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(form.FilePath(), Unc(QStringLiteral("SECOND.LOG")));
    EXPECT_EQ(form.FileView()->Text(), QStringLiteral("the second log\n"));
    // The first job has let its copy go.
    ASSERT_TRUE(testsupport::waitUntil([&] { return form.JobCount() == 1; }, 10000));
    // The path is kept in a local because it is still needed after the form has closed.
    const QString copy = form.CurrentCopy();
    ASSERT_TRUE(QFile::exists(copy));

    // Opening the open log again does nothing.
    form.Open(Unc(QStringLiteral("SECOND.LOG")));
    EXPECT_FALSE(form.Analysing());

    // Closing has to drop the last job and delete its copy at once; there is no wait before the
    // two checks.
    form.close();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(form.JobCount(), 0);
}

TEST_F(LogViewer, ClearEmptiesTheServersFile)
{
    Put(QStringLiteral("CLEARME.LOG"), Lines(5000));
    TLogViewerForm form(std::make_shared<TLogAnalyzerManager>());
    QStringList errors;
    // Messages are collected instead of shown. Both forms of this test add to the same list, so
    // the single error expected at the end also proves that the first clear raised none.
    form.ShowError = [&](const QString& text) { errors << text; };
    // Answers the question in place of a dialog, which would hold up the test.
    form.FileView()->Confirm = [](const QString& question) {
        EXPECT_EQ(question, QStringLiteral("Do you want to clear log file?"));
        return true;
    };
    ASSERT_TRUE(OpenAndWait(form, Unc(QStringLiteral("CLEARME.LOG"))));
    EXPECT_FALSE(form.FileView()->Text().isEmpty());
    form.ClearAction()->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Starts with text so that an empty result can only come from the read.
    QByteArray content = "not read";
    ASSERT_EQ(nwclient::ReadServerFile(Unc(QStringLiteral("CLEARME.LOG")), content), 0);
    EXPECT_TRUE(content.isEmpty());
    EXPECT_TRUE(form.FileView()->Text().isEmpty());

    // A log that cannot be deleted: the message, and the text stays.
    Put(QStringLiteral("GONE.LOG"), "text\n");
    TLogViewerForm other(std::make_shared<TLogAnalyzerManager>());
    other.ShowError = [&](const QString& text) { errors << text; };
    other.FileView()->Confirm = [](const QString&) { return true; };
    ASSERT_TRUE(OpenAndWait(other, Unc(QStringLiteral("GONE.LOG"))));
    // The file goes after the viewer has made its copy, so the text is still on show when the
    // clear fails on the server.
    ASSERT_EQ(nwclient::DeleteServerFile(Unc(QStringLiteral("GONE.LOG"))), 0);
    other.ClearAction()->trigger();
    ASSERT_EQ(errors.size(), 1);
    // Only the first line of the message, up to the carriage return, is fixed here; what follows
    // is left open.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Can't clear log file\r"))) << errors[0].toStdString();
    EXPECT_EQ(other.FileView()->Text(), QStringLiteral("text\n"));
}

TEST_F(LogViewer, EditedDefinitionsCountAtTheNextOpen)
{
    Put(QStringLiteral("MINE.LOG"), "SERVER 1 up\nDS 2 down\n");
    Put(QStringLiteral("OTHER.LOG"), "SERVER 3 up\n");
    const QString definitions = QDir(qEnvironmentVariable("KALMORA_HOME")).filePath(QStringLiteral("loganalyzer.xml"));
    // Writes a complete definitions file that binds both logs to one analyzer, with the columns
    // given, and then sets its modification time.
    auto write = [&](const QByteArray& columns, const QDateTime& stamp) {
        QFile file(definitions);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<config><analyzerlist><analyzer name=\"Lines\" separator=\"\\n\">" + columns +
                   "</analyzer></analyzerlist><filelist><file name=\"SYS:SYSTEM\\MINE.LOG\" analyzer=\"Lines\"/>"
                   "<file name=\"SYS:SYSTEM\\OTHER.LOG\" analyzer=\"Lines\"/></filelist></config>");
        file.close();
        // The time is set in a second open, after the content has been flushed by close, so that
        // no later write moves it. ReadWrite keeps the content, where Truncate would empty it.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    };
    const QDateTime now = QDateTime::currentDateTime();
    // The two versions are stamped 100 and 50 seconds back. Written moments apart, they could
    // otherwise carry the same time and the edit would go unnoticed by a check of the time.
    write("<column type=\"string\" name=\"Module\" grouping=\"true\"><expression>^[A-Z]+</expression></column>",
          now.addSecs(-100));
    TLogViewerForm form(std::make_shared<TLogAnalyzerManager>());
    ASSERT_TRUE(OpenAndWait(form, Unc(QStringLiteral("MINE.LOG"))));
    ASSERT_TRUE(form.DataTabVisible());
    auto* grid = dynamic_cast<TGridLogViewerForm*>(form.ViewerControl());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Model()->columnCount(), 1);
    EXPECT_EQ(grid->Model()->rowCount(), 2);

    // Adds a second column, so the column count alone tells which version of the definitions an
    // analysis used.
    write("<column type=\"string\" name=\"Module\"><expression>^[A-Z]+</expression></column>"
          "<column type=\"Integer\" name=\"Number\"><expression>[0-9]+</expression></column>",
          now.addSecs(-50));
    // The open log stays as it is, though the file is read again.
    form.Open(Unc(QStringLiteral("MINE.LOG")));
    EXPECT_FALSE(form.Analysing());
    ASSERT_TRUE(OpenAndWait(form, Unc(QStringLiteral("OTHER.LOG"))));
    grid = dynamic_cast<TGridLogViewerForm*>(form.ViewerControl());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Model()->columnCount(), 2);
    // The line "SERVER 3 up" gives Module SERVER and Number 3; the edit role returns the number
    // itself, not its text.
    EXPECT_EQ(grid->Model()->index(0, 1).data(Qt::EditRole).toLongLong(), 3);
    // Removed so that later tests do not pick up these definitions.
    QFile::remove(definitions);
}
