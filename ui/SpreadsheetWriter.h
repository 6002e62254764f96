#pragma once
// An Excel 2003 XML spreadsheet (SpreadsheetML) with one worksheet: what the
// exports write for the XLS format. Spreadsheet programs open it under the
// ".xls" name. Texts that read as plain decimal numbers ("12", "-3.5")
// become number cells, everything else text cells.
#include "foundation/XMLWriter.h"

#include <QString>
#include <QStringList>

class TSpreadsheetWriter {
public:
    explicit TSpreadsheetWriter(const QString& sheetName);

    // One row; the first cell goes into the 0-based column firstColumn;
    // bold rows use the style "Caption".
    void AddRow(const QStringList& cells, int firstColumn = 0, bool bold = false);
    // The whole document as lines (declaration first).
    QStringList Finish();

    static bool IsNumberText(const QString& text);

private:
    TXMLProducer producer_;
};
