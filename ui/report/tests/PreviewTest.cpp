// The preview window: caption, status, paging and zoom rules, the stored
// zoom, printing and exporting.
#include "ReportFixture.h"

#include "testsupport/TestSupport.h"
#include "ui/report/preview/ReportPreview.h"
#include "ui/report/preview/ReportPrinting.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace reporttest;

namespace {

// The tests read the stored zoom back from this key of the current user, as the integer "Zoom".
const QString kStateKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Dialogs\\PreviewDlg");

// A new object of this class is made for each test, so the tests share no report. The open
// preview, however, is reached through the static TReportPreview::Current(), and the stored zoom
// lives in the registry. Both outlast a test and are cleared around it.
class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this, a zoom of 150 stored by one test would come back in the next, and the
        // checks for a fitted first preview would depend on the order of the tests.
        if (auto root = platform::RegistryKey::open(platform::RegRoot::CurrentUser, QString()))
            root->deleteSubKeyTree(kStateKey);
    }
    void TearDown() override
    {
        // A test may end early on a failed ASSERT or leave its window open on purpose, so the
        // window is closed here and not in the test bodies.
        if (TReportPreview* open = TReportPreview::Current())
            open->close();
        // Waiting matters because sample_, which holds the report and its callbacks, is destroyed
        // right after TearDown.
        testsupport::waitUntil([] { return TReportPreview::Current() == nullptr; });
    }

    // A three-page sample report, previewed and waited for.
    TReportPreview* OpenSample()
    {
        // Pages are not there yet when Open returns; the waiting title shows that. Once HasPages()
        // is true, callers can check page numbers and trigger actions without waiting themselves.
        TReportPreview* preview = TReportPreview::Open(sample_.report);
        EXPECT_EQ(preview->windowTitle(), QStringLiteral("Generating report, please wait..."));
        EXPECT_TRUE(testsupport::waitUntil([preview] { return preview->HasPages(); }));
        return preview;
    }

    // Closing also deletes the window, which the QPointer shows by turning null. The caller's
    // pointer dangles after this, so it must be given a new preview before it is used again.
    static void CloseAndWait(TReportPreview* preview)
    {
        QPointer<TReportPreview> guard(preview);
        preview->close();
        EXPECT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
    }

    // 100 rows of 5 mm need 500 mm. An A4 page with 10 mm margins has 277 mm, less 14 mm for page
    // header and footer: 263 mm. Two pages give 526 mm, but title, column header, group header and
    // footer, and summary take 36 mm of that, so the rows spill onto a third page. Changing the
    // count or a band height can break the page numbers expected below.
    Fixture sample_{ManyRows(100)};
};

} // namespace

TEST_F(Preview, FirstPreviewIsFittedAndTheStoredZoomComesBack)
{
    TReportPreview* preview = OpenSample();
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Fixture Report"));
    EXPECT_EQ(preview->PageCount(), 3);
    EXPECT_EQ(preview->PageStatus(), QStringLiteral("Page 1 of 3"));
    EXPECT_EQ(preview->View()->zoomMode(), QPrintPreviewWidget::FitInView);
    // Zoom() is the view's factor in whole percent, also when the view picked the factor itself to
    // fit the page; a factor of 0.634 would give 63.
    EXPECT_EQ(preview->Zoom(), qRound(preview->View()->zoomFactor() * 100));
    EXPECT_EQ(preview->ZoomStatus(), QStringLiteral("Zoom %1%").arg(preview->Zoom()));
    // The labels are searched in the status bar itself, so this covers what the user sees and not
    // just the string PageStatus() returns.
    const QList<QLabel*> panels = preview->statusBar()->findChildren<QLabel*>();
    QStringList shown;
    for (QLabel* panel : panels)
        shown << panel->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Page 1 of 3"))) << shown.join(QLatin1Char('|')).toStdString();

    // A fitted preview closes as "fit" (2); one zoomed to 150 % as 150.
    CloseAndWait(preview);
    // One integer holds either a mode or a percentage, and it is read after the window is gone so
    // that closing has stored it.
    EXPECT_EQ(platform::RegistryKey::open(platform::RegRoot::CurrentUser, kStateKey)->readInteger(QStringLiteral("Zoom")), 2);
    // Reopening shows that the stored 2 is taken as the fitting mode and not as 2 %.
    preview = OpenSample();
    EXPECT_EQ(preview->View()->zoomMode(), QPrintPreviewWidget::FitInView);
    preview->SetZoom(150);
    CloseAndWait(preview);
    EXPECT_EQ(platform::RegistryKey::open(platform::RegRoot::CurrentUser, kStateKey)->readInteger(QStringLiteral("Zoom")), 150);
    preview = OpenSample();
    EXPECT_EQ(preview->Zoom(), 150);
    EXPECT_EQ(preview->ZoomStatus(), QStringLiteral("Zoom 150%"));
    EXPECT_DOUBLE_EQ(preview->View()->zoomFactor(), 1.5);
}

TEST_F(Preview, ZoomRules)
{
    TReportPreview* preview = OpenSample();
    struct Case {
        int from;
        // A pointer to the member function that returns the action, so one loop can trigger
        // different commands.
        QAction* (TReportPreview::*action)() const;
        int expected;
    };
    // A step is 10 points and the result stays within 10 to 2000: 1995 + 10 would be 2005 and ends
    // at 2000, and 10 - 10 stays at 10. "Zoom 100%" jumps straight there from 37.
    for (const Case& c : {Case{100, &TReportPreview::ZoomInAction, 110}, Case{100, &TReportPreview::ZoomOutAction, 90},
                          Case{20, &TReportPreview::ZoomOutAction, 10}, Case{10, &TReportPreview::ZoomOutAction, 10},
                          Case{1995, &TReportPreview::ZoomInAction, 2000}, Case{37, &TReportPreview::Zoom100Action, 100}}) {
        // Setting the start value anew keeps the cases independent of each other.
        preview->SetZoom(c.from);
        (preview->*c.action)()->trigger();
        EXPECT_EQ(preview->Zoom(), c.expected) << c.from;
    }
    // The two limits behave differently: at 10 zooming out is still enabled although triggering it
    // changes nothing, while at 2000 zooming in is disabled.
    preview->SetZoom(10);
    EXPECT_TRUE(preview->ZoomOutAction()->isEnabled());
    EXPECT_TRUE(preview->ZoomInAction()->isEnabled());
    preview->SetZoom(2000);
    EXPECT_FALSE(preview->ZoomInAction()->isEnabled());
    EXPECT_TRUE(preview->ZoomOutAction()->isEnabled());
    // Below the lower limit of the steps, zooming out is disabled as well.
    preview->SetZoom(2);
    EXPECT_FALSE(preview->ZoomOutAction()->isEnabled());
    // The fitting commands, also in the view's context menu.
    preview->ZoomWidthAction()->trigger();
    EXPECT_EQ(preview->View()->zoomMode(), QPrintPreviewWidget::FitToWidth);
    preview->ZoomFitAction()->trigger();
    EXPECT_EQ(preview->View()->zoomMode(), QPrintPreviewWidget::FitInView);
    const QList<QAction*> menu = preview->View()->actions();
    // ASSERT rather than EXPECT, because the indexing below needs the five entries to exist.
    ASSERT_EQ(menu.size(), 5);
    EXPECT_EQ(menu[0], preview->ZoomInAction());
    EXPECT_EQ(menu[1], preview->ZoomOutAction());
    EXPECT_TRUE(menu[2]->isSeparator());
    EXPECT_EQ(menu[3], preview->ZoomFitAction());
    EXPECT_EQ(menu[4], preview->ZoomWidthAction());
    // Zooming in carries a drop-down menu of its own; the check ends the test before a null menu
    // is used.
    ASSERT_NE(preview->ZoomInAction()->menu(), nullptr);
    const QList<QAction*> zoomMenu = preview->ZoomInAction()->menu()->actions();
    ASSERT_EQ(zoomMenu.size(), 3);
    EXPECT_EQ(zoomMenu[0]->text(), QStringLiteral("Zoom 100%"));
    EXPECT_EQ(zoomMenu[1]->text(), QStringLiteral("Zoom To Fit"));
    EXPECT_EQ(zoomMenu[2]->text(), QStringLiteral("Zoom to Width"));
}

TEST_F(Preview, PrevAndNextAtTheEnds)
{
    TReportPreview* preview = OpenSample();
    EXPECT_FALSE(preview->PrevAction()->isEnabled());
    EXPECT_TRUE(preview->NextAction()->isEnabled());
    preview->NextAction()->trigger();
    EXPECT_EQ(preview->PageStatus(), QStringLiteral("Page 2 of 3"));
    EXPECT_TRUE(preview->PrevAction()->isEnabled());
    preview->NextAction()->trigger();
    EXPECT_EQ(preview->CurrentPage(), 3);
    EXPECT_FALSE(preview->NextAction()->isEnabled());
    EXPECT_TRUE(preview->PrevAction()->isEnabled());
    // Page 7 does not exist, and the preview was already on page 3, so the request must leave it
    // there.
    preview->GoPage(7);
    EXPECT_EQ(preview->CurrentPage(), 3);
    preview->PrevAction()->trigger();
    preview->PrevAction()->trigger();
    EXPECT_EQ(preview->PageStatus(), QStringLiteral("Page 1 of 3"));
    EXPECT_FALSE(preview->PrevAction()->isEnabled());
}

TEST_F(Preview, ExportNameWithoutExtensionGetsTheFiltersOne)
{
    QTemporaryDir dir;
    TReportPreview* preview = OpenSample();
    QString error;
    // The hooks replace the message box and file dialog, which would otherwise wait for a user.
    // They capture locals by reference, so they must not be called after the test body ends.
    preview->showError = [&](const QString& message) { error = message; };
    preview->saveDialog = [&](const QString& filters) {
        EXPECT_TRUE(filters.startsWith(QStringLiteral("PDF document (*.pdf)")));
        // The pair is the chosen file name and the chosen filter. The name has no extension, so
        // ".pdf" has to come from the filter.
        return std::make_pair(dir.filePath(QStringLiteral("report")), QStringLiteral("PDF document (*.pdf)"));
    };
    preview->ExportAction()->trigger();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    QFile pdf(dir.filePath(QStringLiteral("report.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file starts with these five bytes, so the content is checked and not just the name.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("report"))));
    // A name the formats do not know is refused with a message.
    preview->saveDialog = [&](const QString&) {
        // Here the name has an extension and the filter is empty, so the format can be judged by
        // ".doc" alone.
        return std::make_pair(dir.filePath(QStringLiteral("report.doc")), QString());
    };
    preview->ExportAction()->trigger();
    EXPECT_TRUE(error.contains(QStringLiteral("report.doc")));
    EXPECT_TRUE(preview->isVisible());
}

TEST_F(Preview, ACancelledPrintDialogLeavesThePreviewOpen)
{
    TReportPreview* preview = OpenSample();
    QPointer<TReportPreview> guard(preview);
    bool rejected = false;
    QTimer closer;
    // The print dialog is modal and trigger() does not return while it is open, so the timer has
    // to be running beforehand. It fires inside the dialog's own event loop and repeats every 50
    // ms until a modal dialog is found.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            rejected = true;
            dialog->reject();
        }
    });
    closer.start(50);
    preview->PrintAction()->trigger();
    closer.stop();
    EXPECT_TRUE(rejected);
    // The preview is used right below, so the test must stop here if it was deleted.
    ASSERT_FALSE(guard.isNull());
    EXPECT_TRUE(preview->isVisible());

    // Confirmed, the pages go to the printer and the preview closes.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    // Returning true stands for confirming the dialog. The hook sends the output to a PDF file and
    // picks pages 2 to 3, which makes two printed pages out of three.
    preview->printDialog = [&](QPrinter& printer, int pages) {
        EXPECT_EQ(pages, 3);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    };
    preview->PrintAction()->trigger();
    EXPECT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
    ASSERT_TRUE(QFile::exists(out));
    QProcess info;
    // Needs the pdfinfo program on the search path; without it the wait below fails and the test
    // stops.
    info.start(QStringLiteral("pdfinfo"), {out});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
}

TEST_F(Preview, EscapeClosesAndOnlyOnePreviewIsOpen)
{
    TReportPreview* first = OpenSample();
    QPointer<TReportPreview> firstGuard(first);
    TReportPreview* second = OpenSample();
    // Opening the second preview is enough to close the first; nothing here closes it directly.
    EXPECT_TRUE(testsupport::waitUntil([&] { return firstGuard.isNull(); }));
    EXPECT_EQ(TReportPreview::Current(), second);
    QPointer<TReportPreview> guard(second);
    second->activateWindow();
    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));

    // A caller that previews modally waits until the window has closed.
    TReportPreview* modal = OpenSample();
    QPointer<TReportPreview> modalGuard(modal);
    // The close has to be scheduled before WaitClosed(), which returns after the window has gone.
    // With the window as context, the timer does nothing if the window is deleted earlier.
    QTimer::singleShot(50, modal, [modal] { modal->CloseAction()->trigger(); });
    modal->WaitClosed();
    EXPECT_TRUE(modalGuard.isNull());
}

TEST_F(Preview, ScreenshotOfTheFittedFirstPage)
{
    TReportPreview* preview = OpenSample();
    preview->resize(900, 700);
    // Fitting comes after the resize so that the factor suits the new window size.
    preview->ZoomToFit();
    // Lets the event loop handle the resize and repaint before the window is grabbed.
    QTest::qWait(100);
    EXPECT_EQ(preview->PageStatus(), QStringLiteral("Page 1 of 3"));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    const QImage shot = preview->grab().toImage();
    ASSERT_TRUE(shot.save(folder + QStringLiteral("/report_preview.png")));
    // The page itself is white on the grey background, with ink on it.
    int white = 0;
    // Every fourth pixel both ways is sampled, about 225 x 175 = 39375 points for a 900 x 700
    // image. More than 1000 must be pure white, which an empty grey view would not give.
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            if (shot.pixel(x, y) == qRgb(255, 255, 255))
                ++white;
    EXPECT_GT(white, 1000);
}
