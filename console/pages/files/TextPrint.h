#pragma once
// Printing text as a text device does: one printed line per text line in
// the given font, pages filled top to bottom.
#include <QFont>
#include <QStringList>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

// Lines longer than maxChars are cut there (0: no cut). False when the
// device could not be painted on.
bool PrintTextLines(QPagedPaintDevice& device, const QStringList& lines, const QFont& font, int maxChars = 0);

// The lines of a selection as printed: the text before startColumn on the
// first line becomes spaces, the last line ends at endColumn (columns
// 0-based; endColumn -1 keeps the whole last line).
QStringList SelectionLines(QStringList lines, int startColumn, int endColumn);

// The print dialog of the text views: "Selection" offered when allowed
// (selectionOnly tells whether it was chosen), page ranges when asked.
// False when cancelled.
bool RunTextPrintDialog(QWidget* parent, QPrinter& printer, bool selectionAllowed, bool& selectionOnly,
                        bool pageRanges = true);
