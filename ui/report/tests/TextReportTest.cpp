// Text printed through the engine: long lines wrap with nothing lost,
// every page carries the title and its number, the text keeps inside the
// margins, and the console printer's set-up works without a printer.
#include "testsupport/PreviewPdf.h"
#include "testsupport/TestSupport.h"
#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/TextReport.h"
#include "ui/report/preview/ReportPrinting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The tests here build a report from plain lines with BuildTextReport, turn it into placed pages
// with LayOutReport, and then check the result in two ways. The placed items give positions and
// line counts in millimetres, and the PDF written from the same document gives back the words as a
// reader would find them. The small helpers supply the font, text of known length and the PDF
// path. The last test works on the printer object shared by the whole program, so it saves that
// printer's page layout first and puts it back at the end.
QFont FixedFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    return font;
}

// The words of a text, whatever the line breaks between them.
QStringList Words(const QString& text)
{
    // Runs of white space count as one break, and form feeds are white space too, so page ends
    // leave no trace in the list.
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Numbered words: "w001 w002 ...", as long as asked.
QString NumberedWords(int chars)
{
    QString line;
    // Each pass adds five characters, so the text may overshoot and left() trims it. 400 gives 80
    // whole words; 398 gives 79 and a last one cut to "w08".
    for (int i = 1; line.size() < chars; ++i)
        line += QStringLiteral("w%1 ").arg(i, 3, 10, QLatin1Char('0'));
    return line.left(chars);
}

QString WritePdf(const TReportDocument& doc, const QTemporaryDir& dir, const QString& name)
{
    const QString pdf = dir.filePath(name);
    QString error;
    // A failed write is recorded but does not stop the test, so the path is returned either way.
    EXPECT_TRUE(WriteReportPdf(doc, pdf, &error)) << error.toStdString();
    return pdf;
}

} // namespace

TEST(TextReport, ALongLineWrapsOntoTheNextLinesWithNothingLost)
{
    QTemporaryDir dir;
    // A digit run marks where each piece of an unbroken line came from.
    QString unbroken;
    // One digit per pass, so the text ends at exactly 400 characters with no place to break.
    for (int i = 0; unbroken.size() < 400; ++i)
        unbroken += QString::number(i % 10);
    struct Case {
        const char* what;
        QString line;
    };
    // The tab case is four characters plus 398, so it also passes the check for at least 400.
    const Case cases[] = {
        {"words", NumberedWords(400)},
        {"one unbroken word", unbroken},
        {"tabs between words", QStringLiteral("a\tb\t") + NumberedWords(398)},
    };
    for (const Case& c : cases) {
        ASSERT_GE(c.line.size(), 400) << c.what;
        TReport report;
        // The two short neighbours mark in the printed text where the long line begins and ends.
        BuildTextReport(report, QStringLiteral("SYS:SYSTEM\\LONG.NCF"),
                        {QStringLiteral("BEFORE"), c.line, QStringLiteral("AFTER")}, FixedFont());
        const TReportDocument doc = LayOutReport(report);
        ASSERT_EQ(doc.PageCount(), 1) << c.what;
        // The line took several printed lines, each inside the margins.
        const TReportPage& page = doc.pages[0];
        const double right = doc.page.SizeMm().width() - doc.page.marginsMm.right();
        // Stays zero when no memo item was broken over several lines, which then fails the check
        // after the loop.
        int wrapped = 0;
        for (const TPlacedItem& item : page.items) {
            // The hundredth of a millimetre allows for floating-point rounding.
            EXPECT_GE(item.rectMm.left(), doc.page.marginsMm.left() - 0.01) << c.what;
            EXPECT_LE(item.rectMm.right(), right + 0.01) << c.what;
            if (item.kind == TReportItemKind::Memo && item.lines.size() > 1)
                wrapped = int(item.lines.size());
        }
        EXPECT_GE(wrapped, 2) << c.what;

        const QString text = testsupport::PdfText(WritePdf(doc, dir, QStringLiteral("long.pdf")));
        const QStringList printed = Words(text);
        ASSERT_GE(printed.size(), 3) << text.toStdString();
        EXPECT_EQ(printed.first(), QStringLiteral("SYS:SYSTEM\\LONG.NCF")) << text.toStdString();
        const qsizetype before = printed.indexOf(QStringLiteral("BEFORE"));
        const qsizetype after = printed.indexOf(QStringLiteral("AFTER"));
        ASSERT_GE(before, 0) << text.toStdString();
        ASSERT_GT(after, before) << text.toStdString();
        // The pieces between the neighbours join up into the whole line.
        const QStringList expected = Words(c.line);
        // With BEFORE at 1 and AFTER at 82 this is mid(2, 80), the 80 words strictly between them.
        const QStringList middle = printed.mid(before + 1, after - before - 1);
        // Wrapping cuts an unbroken word into pieces that must be joined without spaces. Other
        // text is compared word by word, so a break inside a word would show up as a difference.
        if (expected.size() == 1)
            EXPECT_EQ(middle.join(QString()), c.line) << text.toStdString();
        else
            EXPECT_EQ(middle, expected) << text.toStdString();
    }
}

TEST(TextReport, EveryPageCarriesTheTitleAndItsNumber)
{
    QStringList lines;
    // Padded to three digits, because the pattern that finds the lines again asks for exactly
    // three.
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("LINE %1").arg(i, 3, 10, QLatin1Char('0'));
    TReport report;
    BuildTextReport(report, QStringLiteral("Abend Log"), lines, FixedFont());
    const TReportDocument doc = LayOutReport(report);
    ASSERT_GE(doc.PageCount(), 3);
    EXPECT_EQ(doc.title, QStringLiteral("Abend Log"));

    QTemporaryDir dir;
    const QString text = testsupport::PdfText(WritePdf(doc, dir, QStringLiteral("pages.pdf")));
    // The extracted text has a form feed between pages; skipping empty parts keeps a trailing one
    // from counting as a page.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), doc.PageCount()) << text.left(400).toStdString();
    int next = 1;
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Abend Log"))) << p;
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size()))) << p;
        // The lines run on from page to page in order, none left out.
        const QRegularExpression numbered(QStringLiteral("LINE (\\d{3})"));
        // The loop header has no step because match.next() in the body moves the iterator on.
        for (auto match = numbered.globalMatch(pages[p]); match.hasNext();)
            EXPECT_EQ(match.next().captured(1).toInt(), next++);
    }
    EXPECT_EQ(next, 201);
}

TEST(TextReport, EmptyLinesKeepTheirPlaceAndTabsStopEveryEightColumns)
{
    // The tab stands in column 1 and fills up to column 8, which takes seven spaces.
    EXPECT_EQ(ExpandTabs(QStringLiteral("a\tb")), QStringLiteral("a       b"));
    // Here the tab already stands on a stop, so it advances a full eight columns to 16.
    EXPECT_EQ(ExpandTabs(QStringLiteral("12345678\tx")), QStringLiteral("12345678        x"));
    EXPECT_EQ(ExpandTabs(QStringLiteral("\t")), QString(8, QLatin1Char(' ')));
    EXPECT_EQ(ExpandTabs(QStringLiteral("none")), QStringLiteral("none"));

    TReport report;
    BuildTextReport(report, QStringLiteral("T"), {QStringLiteral("one"), QString(), QStringLiteral("three")}, FixedFont());
    const TReportDocument doc = LayOutReport(report);
    ASSERT_EQ(doc.PageCount(), 1);
    std::vector<double> tops;
    for (const TPlacedItem& item : doc.pages[0].items)
        if (item.kind == TReportItemKind::Memo)
            tops.push_back(item.rectMm.top());
    // Three memo items mean that the empty line was placed as an item too, not dropped.
    ASSERT_EQ(tops.size(), 3u);
    // The empty line leaves a line's gap: three even steps down the page.
    EXPECT_GT(tops[1], tops[0]);
    EXPECT_NEAR(tops[2] - tops[1], tops[1] - tops[0], 0.01);
}

TEST(TextReport, PrintSetupWorksWithoutAPrinterAndItsPageIsUsed)
{
    QPrinter& printer = CurrentPrinter();
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    // Kept for the end of the test, since the dialog changes the shared printer.
    const QPageLayout before = printer.pageLayout();

    // The real set-up dialog: landscape chosen and confirmed.
    bool answered = false;
    QTimer answer;
    // RunPageSetup blocks in the dialog's own event loop, so the answer has to come from a timer
    // that fires inside it. It repeats until the dialog is the active modal widget.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
        if (!dialog || answered)
            return;
        // The ampersand that marks the shortcut key is removed from a copy of the text; the button
        // keeps its own.
        for (QRadioButton* button : dialog->findChildren<QRadioButton*>())
            if (button->text().remove(QLatin1Char('&')) == QStringLiteral("Landscape"))
                button->click();
        answered = true;
        dialog->accept();
    });
    answer.start(50);
    EXPECT_TRUE(RunPageSetup(nullptr));
    answer.stop();
    ASSERT_TRUE(answered);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);

    TReport report;
    // The page is taken over before the text is built and laid out, so the wrapping is worked out
    // for the landscape width.
    UseCurrentPrinterPage(report);
    EXPECT_EQ(report.page.orientation, QPageLayout::Landscape);
    EXPECT_EQ(report.page.paper.id(), printer.pageLayout().pageSize().id());
    BuildTextReport(report, QStringLiteral("Wide"), {NumberedWords(400)}, FixedFont());
    const TReportDocument doc = LayOutReport(report);
    ASSERT_EQ(doc.PageCount(), 1);
    EXPECT_GT(doc.page.SizeMm().width(), doc.page.SizeMm().height());
    printer.setPageLayout(before);
}
