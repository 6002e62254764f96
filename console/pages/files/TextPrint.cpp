/*
 * Prints lines of text on a paged device, prepares a partial selection for it, and asks the user
 * for the printer settings. Each function stands alone; the caller joins them.
 */
#include "console/pages/files/TextPrint.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

bool PrintTextLines(QPagedPaintDevice& device, const QStringList& lines, const QFont& font, int maxChars)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setFont(font);
    // Measured for the device, so line spacing follows the printer's resolution and not the
    // screen's.
    const QFontMetrics metrics(painter.font(), &device);
    const int lineHeight = std::max(1, metrics.lineSpacing());
    const int pageHeight = device.height();
    int y = metrics.ascent();
    for (QString line : lines) {
        if (maxChars > 0 && line.size() > maxChars)
            line.truncate(maxChars);
        // y is a baseline. Testing before drawing means a new page starts when a line is waiting
        // for it, so no empty page follows the last one.
        if (y > pageHeight) {
            device.newPage();
            y = metrics.ascent();
        }
        painter.drawText(0, y, line);
        y += lineHeight;
    }
    painter.end();
    return true;
}

QStringList SelectionLines(QStringList lines, int startColumn, int endColumn)
{
    if (lines.isEmpty())
        return lines;
    if (endColumn >= 0)
        lines.last().truncate(endColumn);
    QString& first = lines.first();
    const int blanks = std::min<int>(startColumn, int(first.size()));
    // Blanks replace the unselected start, so the rest keeps its columns: "abcdef" with columns 2
    // to 4 becomes "  cd". A negative endColumn leaves the last line whole.
    first.replace(0, blanks, QString(blanks, QLatin1Char(' ')));
    return lines;
}

bool RunTextPrintDialog(QWidget* parent, QPrinter& printer, bool selectionAllowed, bool& selectionOnly, bool pageRanges)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selectionAllowed);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, pageRanges);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Set on acceptance; after a cancel the caller's value is unchanged.
    selectionOnly = printer.printRange() == QPrinter::Selection;
    return true;
}
