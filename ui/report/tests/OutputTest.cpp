// The laid-out pages written out: PDF (read back with poppler's tools),
// plain text, CSV, HTML, and the per-page images and drawings.
#include "ReportFixture.h"

#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace reporttest;

namespace {

// A fixed print time, so that the output does not depend on the clock.
const QDateTime kPrintTime(QDate(2026, 3, 14), QTime(9, 26));

// Returns what the program wrote to its output. On failure it returns a marker with the error
// output instead, which the callers' searches do not find, so the reason shows in the test's
// message.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also returns false when the program could not be started, and the exit code
    // is then not looked at.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // An unreadable file comes back as empty bytes, the same as an empty file; the checks on its
    // contents then fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool IsWhite(const QImage& image, const QRect& r)
{
    // The rectangle must lie inside the image, since each pixel is read without a bounds check.
    // Greys from 230 up pass as white.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 230)
                return false;
    return true;
}

int InkCount(const QImage& image, const QRect& r)
{
    // The limit is darker than the one in IsWhite: greys from 160 to 229 are neither ink here nor
    // white there, so smoothed edges do not count as text.
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                ++ink;
    return ink;
}

} // namespace

TEST(ReportOutput, PdfHasThePagesPaperCreatorTextsAndInk)
{
    QTemporaryDir dir;
    Fixture fixture;
    const TReportDocument doc = LayOutReport(fixture.report, kPrintTime);
    const QString pdf = dir.filePath(QStringLiteral("fixture.pdf"));
    QString error;
    ASSERT_TRUE(ExportReport(doc, TReportFormat::Pdf, pdf, &error)) << error.toStdString();

    // pdfinfo prints one labelled line for each property, which the patterns below match with any
    // run of spaces after the label.
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:.*\\(A4\\)")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Tovik Kalmora")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Fixture Report")))) << info.toStdString();

    // The texts are text, in the order of the page.
    // (Ligatures such as "fi" read back as one letter: compare decomposed.)
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                             .normalized(QString::NormalizationForm_KC);
    // The search goes on behind the previous match, so the order is checked too, and a repeated
    // text such as the second "Total" needs a second place of its own.
    qsizetype at = 0;
    for (const QString& expected : PageTexts(doc, 0)) {
        const qsizetype found = text.indexOf(expected, at);
        ASSERT_GE(found, 0) << expected.toStdString() << " after " << at << " in\n" << text.toStdString();
        at = found + expected.size();
    }

    // Ink inside the bands that hold text, white outside every band.
    const double dpi = 50;
    // With -singlefile the tool adds just the extension and no page number, so the result is
    // page.png. Its return value is not needed: a failed run shows as a null image below.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    // 210 mm at 50 dpi is 413.4 pixels, and the tool may round either way.
    EXPECT_NEAR(page.width(), 210 * dpi / 25.4, 1.0);
    // Clipping to the page keeps the pixel loops below inside the image.
    auto toPixels = [&](const QRectF& mm) {
        return QRectF(mm.x() * dpi / 25.4, mm.y() * dpi / 25.4, mm.width() * dpi / 25.4, mm.height() * dpi / 25.4)
            .toAlignedRect()
            .intersected(page.rect());
    };
    // Converted to plain 32-bit colour because setPixel takes a colour value there, whereas in an
    // indexed image it takes a palette index.
    QImage outside = page.convertToFormat(QImage::Format_RGB32);
    for (const TPlacedBand& band : doc.pages[0].bands) {
        const QRect r = toPixels(band.rectMm);
        EXPECT_GT(InkCount(page, r), 5) << KindName(band.kind).toStdString();
        // Paints over each band once its ink has been counted, so whatever is still dark at the
        // end lies outside the bands.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                outside.setPixel(x, y, qRgb(255, 255, 255));
    }
    EXPECT_TRUE(IsWhite(outside, outside.rect()));
}

TEST(ReportOutput, TextAndCsvMatchTheirGoldenFiles)
{
    Fixture fixture;
    // The comma and the quotes force the CSV writer to quote the field, while plain text prints
    // them as they are.
    fixture.rows[1].name = QStringLiteral("Beta, \"the second\"");
    const TReportDocument doc = LayOutReport(fixture.report, kPrintTime);
    const QString text = ReportToText(doc);
    // Columns follow the positions on paper, and lines carry no trailing spaces. The empty stretch
    // between the summary and the page footer produces no blank lines.
    const QString golden = QStringLiteral(
        "Kalmora fixture\n"
        "                                         Fixture Report\n"
        "Name                                                            Amount\n"
        "Region: North\n"
        "Alpha                                                               10\n"
        "Beta, \"the second\"                                                  20\n"
        "                              Total                                 30\n"
        "Region: South\n"
        "Gamma                                                                5\n"
        "                              Total                                  5\n"
        "                    Grand total                                     35\n"
        "                                                                                    Page 1 of 1\n");
    EXPECT_EQ(text.toStdString(), golden.toStdString());
    const QString csv = ReportToCsv(doc);
    // The field with the comma is put in quotes and its inner quotes are doubled. The first line
    // has the names name and amount, not the printed captions Name and Amount.
    EXPECT_EQ(csv.toStdString(), std::string("name,amount\r\nAlpha,10\r\n\"Beta, \"\"the second\"\"\",20\r\nGamma,5\r\n"));

    // Pages are separated by form feeds; files are written whole.
    Fixture many(ManyRows(60));
    const TReportDocument two = LayOutReport(many.report, kPrintTime);
    // Two pages give one form feed: it stands between pages and does not follow the last.
    EXPECT_EQ(ReportToText(two).count(QLatin1Char('\f')), 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.csv"));
    QString error;
    ASSERT_TRUE(ExportReport(two, TReportFormat::Csv, path, &error)) << error.toStdString();
    // Sixty rows and the line of names.
    EXPECT_EQ(ReadAll(path).count("\r\n"), 61);
    // The finished file must be alone in the folder, so no partial or temporary file stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"rows.csv"}));
}

TEST(ReportOutput, HtmlIsWellFormedAndEscapesEveryText)
{
    Fixture fixture;
    // Text that would turn into a tag and a broken entity if it were written without escaping.
    fixture.rows[0].name = QStringLiteral("<b>&");
    fixture.report.title = QStringLiteral("Sales <&> \"quoted\"");
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    fixture.report.Title().Add(TReportItem::Picture(QRectF(0, 0, 20, 10), logo));
    const TReportDocument doc = LayOutReport(fixture.report, kPrintTime);

    QTemporaryDir dir;
    const QString beside = dir.filePath(QStringLiteral("report.html"));
    const QString inlined = dir.filePath(QStringLiteral("inline.html"));
    QString error;
    ASSERT_TRUE(ExportReport(doc, TReportFormat::Html, beside, &error)) << error.toStdString();
    TReportExportOptions options;
    // The same document is exported twice: once with the picture in a file of its own and once
    // with it inside the HTML.
    options.inlineImages = true;
    ASSERT_TRUE(ExportReport(doc, TReportFormat::Html, inlined, &error, options)) << error.toStdString();

    for (const QString& path : {beside, inlined}) {
        const QByteArray html = ReadAll(path);
        EXPECT_TRUE(html.contains("&lt;b&gt;&amp;")) << path.toStdString();
        EXPECT_FALSE(html.contains("<b>&"));
        EXPECT_TRUE(html.contains("<meta name=\"generator\" content=\"Tovik Kalmora\"/>"));
        // An XML reader rejects unclosed tags and stray ampersands that a browser would accept, so
        // reading to the end proves the file well formed.
        QXmlStreamReader xml(html);
        QStringList texts;
        QStringList images;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("img"))
                images << xml.attributes().value(QLatin1String("src")).toString();
            // Skips the white space between elements, leaving the printed texts.
            if (xml.isCharacters() && !xml.isWhitespace())
                texts << xml.text().toString();
        }
        // The loop also ends at the first error, so reaching the end proves nothing until this
        // check.
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " in " << path.toStdString();
        // The reader undoes the escaping, so the original text must come back whole.
        EXPECT_TRUE(texts.contains(QStringLiteral("<b>&")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Sales <&> \"quoted\"")));
        ASSERT_EQ(images.size(), 1);
        if (path == beside) {
            // The folder is named after the HTML file, report.html giving report_files, and the
            // link is relative, so the two can be moved together.
            EXPECT_EQ(images[0], QStringLiteral("report_files/image1.png"));
            EXPECT_FALSE(QImage(dir.filePath(images[0])).isNull());
        } else {
            EXPECT_TRUE(images[0].startsWith(QStringLiteral("data:image/png;base64,")));
        }
    }
}

TEST(ReportOutput, OneImageAndOneDrawingPerPage)
{
    Fixture fixture(ManyRows(100));
    const TReportDocument doc = LayOutReport(fixture.report, kPrintTime);
    ASSERT_EQ(doc.PageCount(), 3);
    QTemporaryDir dir;
    QString error;
    struct Case {
        TReportFormat format;
        const char* name;
    };
    for (const Case& c : {Case{TReportFormat::Png, "page.png"}, Case{TReportFormat::Svg, "page.svg"},
                          Case{TReportFormat::Jpeg, "page.jpg"}, Case{TReportFormat::Bmp, "page.bmp"}}) {
        const QString path = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(ExportReport(doc, c.format, path, &error)) << error.toStdString();
        // The helper yields the names the exporter is expected to have used, one for each of the
        // three pages.
        const QStringList names = PageFileNames(path, 3);
        ASSERT_EQ(names.size(), 3);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(QFile::exists(names[i])) << names[i].toStdString();
            if (c.format == TReportFormat::Svg) {
                QXmlStreamReader xml(ReadAll(names[i]));
                ASSERT_TRUE(xml.readNextStartElement());
                EXPECT_EQ(xml.name(), QLatin1String("svg"));
                // The footer must be in the SVG as readable text, and its number shows that each
                // file holds its own page.
                EXPECT_TRUE(ReadAll(names[i]).contains(QStringLiteral("Page %1 of 3").arg(i + 1).toUtf8()));
            } else {
                const QImage image(names[i]);
                ASSERT_FALSE(image.isNull()) << names[i].toStdString();
                // Images come out at 150 dpi: 210 mm gives 1240.2, rounded to 1240 pixels.
                EXPECT_EQ(image.width(), qRound(210 * 150 / 25.4));
            }
        }
        // With several pages the name that was asked for is not written itself; only the numbered
        // ones are.
        EXPECT_FALSE(QFile::exists(path));
    }
    // The page number goes in front of the extension and counts from 1, so index 1 is a_2.png.
    EXPECT_TRUE(PageFileNames(dir.filePath(QStringLiteral("a.png")), 2)[1].endsWith(QStringLiteral("/a_2.png")));
    // A single page keeps the name unchanged.
    EXPECT_EQ(PageFileNames(QStringLiteral("one.png"), 1), QStringList({"one.png"}));
}

TEST(ReportOutput, ExportsFailClearly)
{
    Fixture fixture;
    const TReportDocument doc = LayOutReport(fixture.report, kPrintTime);
    QString error;
    EXPECT_FALSE(ExportReport(doc, TReportFormat::Pdf, QStringLiteral("/nonexistent-folder/x.pdf"), &error));
    // The message has to name the file that could not be written.
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent-folder/x.pdf"))) << error.toStdString();
    // An empty file name is refused even though the document itself is fine.
    EXPECT_FALSE(ExportReport(doc, TReportFormat::Text, QString(), &error));
    EXPECT_FALSE(ExportReport(TReportDocument(), TReportFormat::Png, QStringLiteral("x.png"), &error));
    // The exact text also shows that the message left by an earlier failure has been replaced.
    EXPECT_EQ(error, QStringLiteral("The report has no pages"));
}

TEST(ReportOutput, FormatsAndFilterExtensions)
{
    ASSERT_FALSE(ReportFormats().empty());
    // PDF comes first in the list, which also puts it first among the filters of the save dialog.
    EXPECT_EQ(ReportFormats().front().format, TReportFormat::Pdf);
    const QString filters = ReportFormatFilters();
    EXPECT_TRUE(filters.startsWith(QStringLiteral("PDF document (*.pdf);;")));
    EXPECT_FALSE(filters.contains(QStringLiteral("rtf"), Qt::CaseInsensitive));
    EXPECT_FALSE(filters.contains(QStringLiteral("gif"), Qt::CaseInsensitive));
    struct Case {
        const char* name;
        const char* filter;
        const char* expected;
    };
    // A name that already has an extension keeps it, even when the filter says otherwise. The dot
    // in my.folder belongs to the folder and does not count, and a filter without an extension
    // adds nothing.
    for (const Case& c : {Case{"/tmp/report", "PDF document (*.pdf)", "/tmp/report.pdf"},
                          Case{"/tmp/report", "JPEG image (*.jpg)", "/tmp/report.jpg"},
                          Case{"/tmp/report.txt", "PDF document (*.pdf)", "/tmp/report.txt"},
                          Case{"/tmp/my.folder/report", "CSV file (*.csv)", "/tmp/my.folder/report.csv"},
                          Case{"report", "All files (*)", "report"}})
        EXPECT_EQ(WithFilterExtension(QLatin1String(c.name), QLatin1String(c.filter)), QLatin1String(c.expected))
            << c.name << " " << c.filter;
}
