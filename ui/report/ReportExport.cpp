/*
 * Writes a laid-out report in the chosen format. ExportReport refuses an empty name or a report
 * without pages, then hands over to one writer per format; the text formats and the HTML images
 * end in WriteBytes, while the per-page formats loop over PageFileNames. Each file goes through a
 * QSaveFile, opened by OpenFile and made final by CommitFile, so a file given up halfway leaves
 * the old one of that name untouched. Errors travel back as a false result with a message set by
 * Fail.
 */
#include "ui/report/ReportExport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace {

// Returns false in every case, so that callers can report and leave in one statement; error may be
// null.
bool Fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// Until the commit succeeds, the data exists only under a temporary name; a QSaveFile destroyed
// without it discards what was written.
bool CommitFile(QSaveFile& file, QString* error)
{
    if (!file.commit())
        return Fail(error, QStringLiteral("Cannot write \"%1\": %2").arg(file.fileName(), file.errorString()));
    return true;
}

bool OpenFile(QSaveFile& file, QString* error)
{
    if (!file.open(QIODevice::WriteOnly))
        return Fail(error, QStringLiteral("Cannot create \"%1\": %2").arg(file.fileName(), file.errorString()));
    return true;
}

bool WriteBytes(const QString& fileName, const QByteArray& bytes, QString* error)
{
    QSaveFile file(fileName);
    if (!OpenFile(file, error))
        return false;
    // A short write, as on a full disk, counts as a failure, and cancelling keeps the partial data
    // from replacing an existing file.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return Fail(error, QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()));
    }
    return CommitFile(file, error);
}

// Each page is committed on its own, so when page 3 fails, the files of pages 1 and 2 remain.
bool WriteImages(const TReportDocument& doc, const QString& fileName, const char* format,
                 const TReportExportOptions& options, QString* error)
{
    const QStringList names = PageFileNames(fileName, doc.PageCount());
    for (int i = 0; i < doc.PageCount(); ++i) {
        const QImage image = doc.RenderPage(i, options.imageDpi);
        QSaveFile file(names[i]);
        if (!OpenFile(file, error))
            return false;
        // The quality option is meant for JPEG alone; -1 asks Qt for the format's default.
        const int quality = qstrcmp(format, "JPEG") == 0 ? options.jpegQuality : -1;
        if (!image.save(&file, format, quality)) {
            file.cancelWriting();
            return Fail(error, QStringLiteral("Cannot write \"%1\" as %2").arg(names[i], QLatin1String(format)));
        }
        if (!CommitFile(file, error))
            return false;
    }
    return true;
}

bool WriteSvg(const TReportDocument& doc, const QString& fileName, QString* error)
{
    const QStringList names = PageFileNames(fileName, doc.PageCount());
    const QSizeF mm = doc.page.SizeMm();
    const double dpi = 96;
    // At 96 dpi an A4 portrait sheet becomes 794 by 1123. The view box below has the same size, so
    // one drawing unit is one pixel.
    const QSize size(qRound(mm.width() * dpi / 25.4), qRound(mm.height() * dpi / 25.4));
    for (int i = 0; i < doc.PageCount(); ++i) {
        QSaveFile file(names[i]);
        if (!OpenFile(file, error))
            return false;
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setResolution(int(dpi));
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(doc.title);
        svg.setDescription(QLatin1String(ReportCreator()));
        {
            // The painter has to end before the commit, because the generator finishes the SVG
            // text only then; the inner block sees to that.
            QPainter painter(&svg);
            doc.Play(painter, i);
        }
        if (!CommitFile(file, error))
            return false;
    }
    return true;
}

bool WriteHtml(const TReportDocument& doc, const QString& fileName, const TReportExportOptions& options,
               QString* error)
{
    const QFileInfo info(fileName);
    // Only the last suffix is dropped: "sales.v2.html" gets the folder "sales.v2_files".
    const QString folderName = info.completeBaseName() + QStringLiteral("_files");
    std::vector<std::pair<QString, QImage>> images;
    // An empty folder name asks for inline images; otherwise the HTML refers to the folder by its
    // relative name, so both can be moved together.
    const QString html = ReportToHtml(doc, options.inlineImages ? QString() : folderName, &images);
    if (!images.empty()) {
        const QString folder = info.dir().filePath(folderName);
        if (!QDir().mkpath(folder))
            return Fail(error, QStringLiteral("Cannot create the folder \"%1\"").arg(folder));
        // The images go first and the HTML last, so a failed image leaves no new HTML file that
        // refers to it.
        for (const auto& [name, image] : images) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            if (!WriteBytes(QDir(folder).filePath(name), bytes, error))
                return false;
        }
    }
    return WriteBytes(fileName, html.toUtf8(), error);
}

} // namespace

const std::vector<TReportFormatInfo>& ReportFormats()
{
    // Built on the first call and kept for the program's life, so the reference can be held.
    static const std::vector<TReportFormatInfo> formats = {
        {TReportFormat::Pdf, QStringLiteral("PDF document (*.pdf)"), QStringLiteral("pdf")},
        {TReportFormat::Html, QStringLiteral("HTML document (*.html)"), QStringLiteral("html")},
        {TReportFormat::Text, QStringLiteral("Text file (*.txt)"), QStringLiteral("txt")},
        {TReportFormat::Csv, QStringLiteral("CSV file (*.csv)"), QStringLiteral("csv")},
        {TReportFormat::Png, QStringLiteral("PNG image (*.png)"), QStringLiteral("png")},
        {TReportFormat::Jpeg, QStringLiteral("JPEG image (*.jpg)"), QStringLiteral("jpg")},
        {TReportFormat::Bmp, QStringLiteral("BMP image (*.bmp)"), QStringLiteral("bmp")},
        {TReportFormat::Svg, QStringLiteral("SVG drawing (*.svg)"), QStringLiteral("svg")},
    };
    return formats;
}

QString ReportFormatFilters()
{
    QStringList filters;
    for (const auto& info : ReportFormats())
        filters << info.filter;
    return filters.join(QStringLiteral(";;"));
}

// Compares the whole filter text, so the caller must pass an entry exactly as ReportFormatFilters
// lists it; format is left unchanged when nothing matches.
bool ReportFormatOfFilter(const QString& filter, TReportFormat& format)
{
    for (const auto& info : ReportFormats())
        if (info.filter == filter) {
            format = info.format;
            return true;
        }
    return false;
}

QString WithFilterExtension(const QString& fileName, const QString& filter)
{
    // Only the last part of the path is examined, so a dot in a folder name does not count.
    // "report" goes on to get an extension, while "report.v2" stays as it is.
    if (QFileInfo(fileName).fileName().contains(QLatin1Char('.')))
        return fileName;
    // "PDF document (*.pdf)": the extension runs from the first "." to the
    // end of the pattern.
    const qsizetype dot = filter.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return fileName;
    qsizetype end = dot + 1;
    // Stops at the first character that can't belong to an extension, such as the closing bracket,
    // or the space between two patterns.
    while (end < filter.size() && (filter[end].isLetterOrNumber() || filter[end] == QLatin1Char('_')))
        ++end;
    const QString extension = filter.mid(dot + 1, end - dot - 1);
    // A pattern like "*.*" yields no letters after its dot, and the name is then left alone.
    return extension.isEmpty() ? fileName : fileName + QLatin1Char('.') + extension;
}

// Returns one name per page, and one name even for a count of 0, so the writers can index the list
// by page.
QStringList PageFileNames(const QString& fileName, int pageCount)
{
    if (pageCount <= 1)
        return {fileName};
    const QFileInfo info(fileName);
    // "out/sales.v2.png" with 3 pages splits into "out/sales.v2" and ".png" and gives
    // "out/sales.v2_1.png" to "out/sales.v2_3.png". Without a suffix the number simply ends the
    // name.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = info.suffix().isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size());
    QStringList names;
    for (int i = 1; i <= pageCount; ++i)
        names << base + QLatin1Char('_') + QString::number(i) + suffix;
    return names;
}

bool WriteReportPdf(const TReportDocument& doc, const QString& fileName, QString* error)
{
    QSaveFile file(fileName);
    if (!OpenFile(file, error))
        return false;
    {
        // Writer and painter live in an inner block: the painter is destroyed first, then the
        // writer, and only after that is the PDF complete enough to commit.
        QPdfWriter writer(&file);
        writer.setCreator(QLatin1String(ReportCreator()));
        writer.setTitle(doc.title);
        writer.setResolution(300);
        // The layout must be set before the painter begins, since that opens the first page.
        writer.setPageLayout(doc.page.Layout());
        QPainter painter(&writer);
        for (int i = 0; i < doc.PageCount(); ++i) {
            // The painter already stands on a fresh page at the start, so a new one is needed only
            // from the second on; otherwise the PDF would begin with a blank sheet.
            if (i > 0)
                writer.newPage();
            doc.Play(painter, i);
        }
    }
    return CommitFile(file, error);
}

bool ExportReport(const TReportDocument& doc, TReportFormat format, const QString& fileName, QString* error,
                  const TReportExportOptions& options)
{
    if (fileName.isEmpty())
        return Fail(error, QStringLiteral("No file name given"));
    if (doc.PageCount() == 0)
        return Fail(error, QStringLiteral("The report has no pages"));
    switch (format) {
    case TReportFormat::Pdf:
        return WriteReportPdf(doc, fileName, error);
    case TReportFormat::Html:
        return WriteHtml(doc, fileName, options, error);
    case TReportFormat::Text:
        return WriteBytes(fileName, ReportToText(doc).toUtf8(), error);
    case TReportFormat::Csv:
        return WriteBytes(fileName, ReportToCsv(doc).toUtf8(), error);
    case TReportFormat::Png:
        return WriteImages(doc, fileName, "PNG", options, error);
    case TReportFormat::Jpeg:
        return WriteImages(doc, fileName, "JPEG", options, error);
    case TReportFormat::Bmp:
        return WriteImages(doc, fileName, "BMP", options, error);
    case TReportFormat::Svg:
        return WriteSvg(doc, fileName, error);
    }
    // Reached only by a value outside the enum, as every listed format returns from the switch.
    return Fail(error, QStringLiteral("Unknown format"));
}
