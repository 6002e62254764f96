// The abend viewer: the list and the detail tabs of a report, the select
// dialog, the export caption from the title, the HTML page of one abend
// (escaped), one abend as a PDF, and the Abends node of FS1 on the
// Configuration page against the real simulator.
#include "console/pages/config/ServerInfoForm.h"
#include "console/pages/logs/AbendLogViewerForm.h"
#include "console/pages/logs/LogViewerSubPage.h"
#include "console/pages/logs/analyzer/LogAnalyzerManager.h"
#include "shell/NWConn.h"
#include "netware/Connections.h"
#include "netware/NlmMgr.h"
#include "console/pages/logs/LogViewerForm.h"
#include "console/pages/logs/analyzer/AbendLog.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerFiles.h"
#include "testsupport/PreviewPdf.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/TestSupport.h"
#include "ui/GridView.h"
#include "ui/report/Report.h"
#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The variable exists only so that its initializer runs before main and registers the environment.
// GoogleTest takes ownership of the object, so it is not deleted here.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// One report with the description in two places, the abend line and Additional Information. It has
// no line break at the end, so a caller that puts more after it must add one.
QByteArray Report(const QString& description)
{
    const QStringList lines = {
        QStringLiteral("Server FS1 halted Tuesday, March 2, 2004   1:50:23.656 pm"),
        QStringLiteral("Abend 3 on P01: Server-5.70-1: %1").arg(description),
        QString(),
        QStringLiteral("Registers:"),
        QStringLiteral("    CS = 0008 DS = 0010"),
        QStringLiteral("    EAX = 00000000 EBX = 8F8F8F8F"),
        QString(),
        QStringLiteral("The violation occurred while processing the following instruction:"),
        QStringLiteral("9B3A1250 8B01            MOV     EAX, [ECX]=?"),
        QString(),
        QStringLiteral("Stack pointer: 9B3A0F80"),
        QStringLiteral("Stack: "),
        QStringLiteral("        9B3A1300  (MYAPP.NLM|MainLoop+20)"),
        QString(),
        QStringLiteral("Additional Information:"),
        QStringLiteral("    %1").arg(description),
        QString(),
        QStringLiteral("Loaded Modules:"),
        QStringLiteral("MYAPP.NLM       My Application"),
        QStringLiteral("  Version 1.02a      June 1, 2003"),
        QStringLiteral("  Code Address: 9B3A1250h  Length: 000005F0h"),
        QStringLiteral("  Data Address: 9B3B0000h  Length: 00000400h"),
    };
    return lines.join(QStringLiteral("\r\n")).toLatin1();
}

// A viewer that has read the log, on the main thread.
void Analyze(TAbendLogViewerForm& viewer, QByteArray log)
{
    // Each call gives the viewer a new analyzer, so a test starts from the given log alone.
    viewer.SetAnalyzer(std::make_unique<TAbendLogAnalyzer>());
    viewer.BeginUpdate();
    QBuffer buffer(&log);
    buffer.open(QIODevice::ReadOnly);
    viewer.GetAnalyzer()->Analyze(buffer);
    viewer.EndUpdate();
}

// Needs at least one row in the list. Row 0 is the first report read, which need not be the top
// line on screen, so its index is translated into the grid's own before it is made current. The
// groups are expanded first so that the row is not inside a closed one.
void SelectFirstAbend(TAbendLogViewerForm& viewer)
{
    TGridView* grid = viewer.Grid();
    grid->expandAll();
    const QModelIndex source = viewer.ListModel()->index(0, TAbendLogViewerForm::Description);
    grid->setCurrentIndex(grid->ViewIndexOf(source));
}

// Runs the pdftotext program, which must be installed; the final "-" sends the text to standard
// output. If it cannot start, the result is empty and the caller's searches fail.
QString PdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(AbendViewer, ShowsTheListAndTheSelectedAbend)
{
    TAbendLogViewerForm viewer;
    const QByteArray stars = QByteArray(57, '*') + "\r\n";
    // A good report followed by one dated February 30, which the reader skips, so the list gets a
    // single row.
    Analyze(viewer, stars + Report(QStringLiteral("Page Fault")) + "\r\n" + stars +
                        "Server FS1 halted Monday, February 30, 2004\r\nAbend 1 on P00: A: Broken\r\n");
    ASSERT_EQ(viewer.ListModel()->rowCount(), 1);
    EXPECT_EQ(viewer.ListModel()->index(0, TAbendLogViewerForm::Description).data().toString(), "Page Fault");

    // Without a selection only the list is offered.
    bool abendEnabled = true, listChecked = false;
    viewer.RunSelectDialog = [&](TAbendSelectViewDlg& dialog) {
        abendEnabled = dialog.AbendButton()->isEnabled();
        listChecked = dialog.ListButton()->isChecked();
        // Answers as if the user had cancelled, so Print only shows what the dialog offers and
        // goes no further.
        return false;
    };
    viewer.Print();
    EXPECT_FALSE(abendEnabled);
    EXPECT_TRUE(listChecked);

    SelectFirstAbend(viewer);
    ASSERT_TRUE(viewer.CurrentAbend());
    // The display sets its own indent of two blanks: the registers had four in the report and the
    // instruction below had none. Line breaks become a plain "\n".
    EXPECT_EQ(viewer.RegistersText(), "\n  CS = 0008 DS = 0010\n  EAX = 00000000 EBX = 8F8F8F8F");
    EXPECT_EQ(viewer.CodeText(), "\n  9B3A1250 8B01            MOV     EAX, [ECX]=?");
    ASSERT_EQ(viewer.ModuleView()->topLevelItemCount(), 1);
    EXPECT_EQ(viewer.ModuleView()->topLevelItem(0)->text(4), "9B3A1250h");
    // The length is held as a number and written back in the report's form, so 0x5F0 shows as
    // eight digits with a trailing "h".
    EXPECT_EQ(viewer.ModuleView()->topLevelItem(0)->text(5), "000005F0h");
    EXPECT_EQ(viewer.ModuleFooter(), "Count: 1");
    EXPECT_EQ(viewer.StackView()->topLevelItem(0)->text(1), "(MYAPP.NLM|MainLoop+20)");
    // Uses the same hook again, now with an abend selected, and overwrites the false left by the
    // first call.
    viewer.Print();
    EXPECT_TRUE(abendEnabled);

    // The export caption names the server of the log's UNC title.
    EXPECT_EQ(viewer.ExportCaption(), QString());
    // With the escapes resolved the title is \\FS1\SYS\SYSTEM\ABEND.LOG, and the server is its
    // first part.
    viewer.SetOnGetTitle([](QObject*, QString& title) { title = QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\ABEND.LOG"); });
    EXPECT_TRUE(viewer.ExportCaption().startsWith(QStringLiteral("Exported from FS1 at "))) << viewer.ExportCaption().toStdString();

    viewer.Clear();
    EXPECT_EQ(viewer.ListModel()->rowCount(), 0);
    // Clearing drops the selected abend together with the rows.
    EXPECT_FALSE(viewer.CurrentAbend());
}

TEST(AbendViewer, HtmlPageIsEscapedAndOneAbendPrintsAsPdf)
{
    TAbendLogViewerForm viewer;
    // The description is markup that a browser would run if it reached the page unescaped.
    Analyze(viewer, Report(QStringLiteral("<script>alert('x')</script> & more")));
    SelectFirstAbend(viewer);
    ASSERT_TRUE(viewer.CurrentAbend());
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("abend.htm"));
    viewer.ExportAbendHtml(html, *viewer.CurrentAbend(), QStringLiteral("Exported from FS1 at now"));
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    EXPECT_EQ(page.indexOf(QLatin1String("<script>")), -1);
    // Stops before the apostrophe, so the way quotes are written is left open.
    EXPECT_NE(page.indexOf(QLatin1String("&lt;script&gt;alert(")), -1);
    EXPECT_NE(page.indexOf(QLatin1String("<TITLE>Abend Data</TITLE>")), -1);
    // Blanks have to be replaced after escaping. The other way round, the "&" of each "&nbsp;"
    // would itself be escaped and the page would show the entity as text.
    EXPECT_NE(page.indexOf(QLatin1String("&nbsp;&nbsp;CS&nbsp;=&nbsp;0008")), -1) << "blanks shown after escaping";
    EXPECT_NE(page.indexOf(QLatin1String("Exported from FS1 at now")), -1);

    TReport report;
    // Goes the same way as a printout: the report is built, laid out into pages, then written as a
    // PDF whose text is read back.
    viewer.BuildAbendReport(report, *viewer.CurrentAbend());
    const TReportDocument doc = LayOutReport(report);
    const QString pdf = dir.filePath(QStringLiteral("abend.pdf"));
    QString error;
    ASSERT_TRUE(WriteReportPdf(doc, pdf, &error)) << error.toStdString();
    const QString text = PdfText(pdf);
    // Each piece is looked up by itself, as the layout decides what stands next to it.
    for (const char* expected : {"Abend Data", "Server Name", "FS1", "Stack Pointer: 9B3A0F80", "9B3A1250h",
                                 "MYAPP.NLM"})
        EXPECT_NE(text.indexOf(QLatin1String(expected)), -1) << expected;
}

TEST(AbendViewer, PrintPreviewsTheAbendOrTheListWithLongTextWrapped)
{
    QString description;
    // Each word, such as "fault001 ", takes nine characters, so the loop stops after 45 words at
    // 405 characters. The cut to 400 leaves the last one as "faul".
    for (int i = 1; description.size() < 400; ++i)
        description += QStringLiteral("fault%1 ").arg(i, 3, 10, QLatin1Char('0'));
    description = description.left(400).trimmed();
    TAbendLogViewerForm viewer;
    Analyze(viewer, Report(description));
    SelectFirstAbend(viewer);
    ASSERT_TRUE(viewer.CurrentAbend());
    // The description as the viewer holds it (the reader keeps its first
    // 255 characters): still far wider than its column in either report.
    const QString held = viewer.ListModel()->index(0, TAbendLogViewerForm::Description).data().toString();
    // Makes sure the text is long enough to need wrapping, since the checks below would prove
    // little with a short one.
    ASSERT_GT(held.size(), 200);
    // 28 words of nine characters make 252, so the cut at 255 leaves "fau" as the 29th and last
    // word.
    const QStringList expected = held.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    struct Case {
        bool selectedAbend;
        const char* title;
        QStringList rows;
    };
    for (const Case& c : {Case{true, "Abend Data", {"Server Name", "FS1", "Stack Pointer: 9B3A0F80", "MYAPP.NLM"}},
                          Case{false, "Abend List", {"Description", "Running", "Thread"}}}) {
        // Stands in for the user: it ticks one of the two choices and accepts, so Print goes on to
        // the preview. It is set anew for each case because it refers to the loop's own case.
        viewer.RunSelectDialog = [&](TAbendSelectViewDlg& dialog) {
            (c.selectedAbend ? dialog.AbendButton() : dialog.ListButton())->setChecked(true);
            return true;
        };
        viewer.Print();
        TReportPreview* preview = testsupport::WaitForPreview();
        ASSERT_NE(preview, nullptr) << c.title;
        EXPECT_EQ(preview->Document().title, QString::fromLatin1(c.title));
        QTemporaryDir dir;
        const QString text = testsupport::ExportPreviewText(preview, dir.filePath(QStringLiteral("abend.pdf")));
        EXPECT_TRUE(text.contains(QLatin1String(c.title))) << text.toStdString();
        for (const QString& row : c.rows)
            EXPECT_TRUE(text.contains(row)) << c.title << ": " << row.toStdString();
        // The description is there word for word, wrapped, none cut off.
        // Reading order may put a neighbouring cell between two of its lines:
        // only its own words are compared.
        QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // The filter is "fau" and not "fault" so that the cut last word is kept as well.
        words.removeIf([](const QString& word) { return !word.startsWith(QLatin1String("fau")); });
        const qsizetype first = words.indexOf(expected.first());
        ASSERT_GE(first, 0) << text.toStdString();
        // Compares only as many words as the viewer holds, starting at the first. Further words,
        // for instance from a second copy of the description, do not matter.
        EXPECT_EQ(words.mid(first, expected.size()), expected) << c.title << ": " << text.toStdString();
    }
}

TEST(AbendViewer, TheAbendsNodeOfFS1)
{
    NlmMgr().AddNlm(QStringLiteral("KLAGENT"), QStringLiteral("KLAGENT.NLM"), QStringLiteral("TOVIK:STD5"), 4.11);
    TConfigSubPages subPages;
    // The sub page is registered before the form is built, since the form receives the set of sub
    // pages in its constructor.
    RegisterLogViewerSubPage(subPages, std::make_shared<TLogAnalyzerManager>());
    // An existing connection to FS1 is used again. Only when there is none, shown by 0, does the
    // test attach, which fills in the reference and returns 0 on success.
    ConnRef ref = FindConnRefByServer(QStringLiteral("FS1"), true);
    if (ref == 0)
        ASSERT_EQ(nwclient::AttachToServer(QStringLiteral("FS1"), QStringLiteral("admin.corp"), ref), 0);
    TServerInfoForm page(nullptr, nullptr, std::make_shared<TNWConn>(int(ref)), subPages);
    page.resize(1100, 650);
    // The tree must be filled before a node can be selected by its path below.
    page.RefreshSubPageTree();
    page.show();
    page.Refresh(false);
    ASSERT_TRUE(page.SelectNodeByPath(QStringLiteral("Information\\Abends")));
    // The cast gives null if the node opened another kind of sub page, and the check after it ends
    // the test before the pointer is used.
    auto* sub = dynamic_cast<TLogViewerSubPage*>(page.CurrentSubPage());
    ASSERT_NE(sub, nullptr);
    TLogViewerForm* form = sub->Viewer();
    EXPECT_EQ(form->ServerPath(), TLogViewerForm::AbendLog);
    EXPECT_EQ(form->AnalyzerName(), TLogViewerForm::AbendAnalyzer);
    // The log is analysed in the background, so the rows and the viewer are looked at only once
    // that has ended.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !form->Analysing(); }, 60000));
    auto* viewer = dynamic_cast<TAbendLogViewerForm*>(form->ViewerControl());
    ASSERT_NE(viewer, nullptr);
    // Three reports, the one with a date that does not exist skipped.
    EXPECT_EQ(viewer->ListModel()->rowCount(), 2);
    SelectFirstAbend(*viewer);
    ASSERT_TRUE(viewer->CurrentAbend());
    EXPECT_EQ(viewer->CurrentAbend()->ServerName, "FS1");
    EXPECT_TRUE(sub->CanPrint());
    EXPECT_TRUE(sub->CanExport());
    // The folder is created first, because saving the picture does not create it. The macro has to
    // be a string literal, as it is joined with the file name at compile time.
    QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));
    EXPECT_TRUE(page.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/configuration-abends.png")));
}
