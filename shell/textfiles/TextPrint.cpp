/*
 * Prepares text for printing and hands it to the report preview. A caller can ask for the scope,
 * cut the lines to the selection, then pass them on to be laid out on the current printer page.
 */
#include "shell/textfiles/TextPrint.h"

#include "ui/report/Report.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/TextReport.h"
#include "ui/report/preview/ReportPreview.h"
#include "ui/report/preview/ReportPrinting.h"

#include <QMessageBox>
#include <QPushButton>

QStringList SelectionLines(QStringList lines, int startColumn, int endColumn)
{
    if (lines.isEmpty())
        return lines;
    if (endColumn >= 0)
        lines.last().truncate(endColumn);
    QString& first = lines.first();
    // A first line shorter than startColumn is blanked whole and does not grow. "abcdef" from 2 to
    // 4 becomes "  cd", so the text keeps its column.
    const int blanks = std::min<int>(startColumn, int(first.size()));
    first.replace(0, blanks, QString(blanks, QLatin1Char(' ')));
    return lines;
}

bool AskPrintSelection(QWidget* parent, bool& selectionOnly)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Print"), QStringLiteral("Print:"), QMessageBox::NoButton,
                    parent);
    // Both choices share one role, so the clicked button tells them apart. On cancel selectionOnly
    // stays untouched.
    QPushButton* selection = box.addButton(QStringLiteral("Selection"), QMessageBox::AcceptRole);
    QPushButton* all = box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(selection);
    box.exec();
    if (box.clickedButton() != selection && box.clickedButton() != all)
        return false;
    selectionOnly = box.clickedButton() == selection;
    return true;
}

TReportPreview* PreviewTextLines(const QString& title, const QStringList& lines, const QFont& font, QWidget* parent)
{
    // Laid out now: the preview shows the text as it was when asked.
    TReport report;
    UseCurrentPrinterPage(report);
    BuildTextReport(report, title, lines, font);
    TReportDocument doc = LayOutReport(report);
    return TReportPreview::Open([doc = std::move(doc)] { return doc; }, parent);
}
