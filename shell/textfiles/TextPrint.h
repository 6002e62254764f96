#pragma once
// Printing text through the report engine: the lines become a report of
// wrapped lines under the file's title, shown in the print preview, from
// which the user prints, writes PDF or exports.
#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;
class TReportPreview;

// The lines of a selection as printed: the text before startColumn on the
// first line becomes spaces, the last line ends at endColumn (columns
// 0-based; endColumn -1 keeps the whole last line).
QStringList SelectionLines(QStringList lines, int startColumn, int endColumn);

// Asks whether the selected text or the whole text is printed; false when
// the user cancelled.
bool AskPrintSelection(QWidget* parent, bool& selectionOnly);

// Opens the preview of the lines on the console printer's page.
TReportPreview* PreviewTextLines(const QString& title, const QStringList& lines, const QFont& font, QWidget* parent);
