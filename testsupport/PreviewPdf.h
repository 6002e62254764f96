#pragma once
// What the open print preview shows, as a reader of its PDF sees it: waits
// for the preview's pages, writes them through the preview's own Export
// command and reads the PDF's text with pdftotext.
#include "testsupport/TestSupport.h"
#include "ui/report/ReportExport.h"
#include "ui/report/preview/ReportPreview.h"

#include <QPointer>
#include <QProcess>
#include <QString>

namespace testsupport {

// The preview open now once its pages arrived; null when none came.
inline TReportPreview* WaitForPreview(int timeoutMs = 20000)
{
    waitUntil([] { return TReportPreview::Current() && TReportPreview::Current()->HasPages(); }, timeoutMs);
    TReportPreview* preview = TReportPreview::Current();
    return preview && preview->HasPages() ? preview : nullptr;
}

// pdftotext of a PDF ("-layout" keeps the lines' columns).
inline QString PdfText(const QString& pdf, bool layout = false)
{
    QProcess process;
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    args << pdf << QStringLiteral("-");
    process.start(QStringLiteral("pdftotext"), args);
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Exports the preview's pages to pdf through its Export command and reads
// them back; the preview is closed afterwards.
inline QString ExportPreviewText(TReportPreview* preview, const QString& pdf, bool layout = false)
{
    if (!preview)
        return QString();
    preview->saveDialog = [pdf](const QString&) { return std::make_pair(pdf, ReportFormats().front().filter); };
    QString error;
    preview->showError = [&error](const QString& message) { error = message; };
    preview->ExportAction()->trigger();
    QPointer<TReportPreview> guard(preview);
    preview->close();
    waitUntil([&] { return guard.isNull(); });
    return error.isEmpty() ? PdfText(pdf, layout) : QStringLiteral("export failed: ") + error;
}

} // namespace testsupport
