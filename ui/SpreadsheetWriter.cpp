/*
 * Builds the workbook from top to bottom in one TXMLProducer. The constructor writes the styles
 * and leaves Workbook, Worksheet and Table open, AddRow appends rows inside that table, and Finish
 * closes what is open and returns the lines. Rows therefore have to be added before Finish.
 */
#include "ui/SpreadsheetWriter.h"

#include <QRegularExpression>

namespace {
const QString kNamespace = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
}

TSpreadsheetWriter::TSpreadsheetWriter(const QString& sheetName)
{
    producer_.Escaping = TXmlEscaping::Strict;
    producer_.AddText(QStringLiteral("<?mso-application progid=\"Excel.Sheet\"?>"));
    producer_.AddAttr(QStringLiteral("xmlns"), kNamespace);
    producer_.AddAttr(QStringLiteral("xmlns:ss"), kNamespace);
    producer_.OpenTag(QStringLiteral("Workbook"));
    producer_.OpenTag(QStringLiteral("Styles"));
    producer_.AddAttr(QStringLiteral("ss:ID"), QStringLiteral("Caption"));
    producer_.OpenTag(QStringLiteral("Style"));
    producer_.AddAttr(QStringLiteral("ss:Bold"), QStringLiteral("1"));
    producer_.OpenTag(QStringLiteral("Font"), true);
    producer_.CloseTag();
    producer_.CloseTag();
    // Sheet names may not hold : \ / ? * [ ] and have at most 31 characters.
    QString name = sheetName;
    // "Q1/Q2: [draft]" becomes "Q1Q2 draft". Trimming comes after the cut to 31, so a blank left
    // at the cut goes too, and a name with nothing left falls back to "Sheet1".
    name.remove(QRegularExpression(QStringLiteral("[:\\\\/?*\\[\\]]")));
    name = name.left(31).trimmed();
    producer_.AddAttr(QStringLiteral("ss:Name"), name.isEmpty() ? QStringLiteral("Sheet1") : name);
    producer_.OpenTag(QStringLiteral("Worksheet"));
    producer_.OpenTag(QStringLiteral("Table"));
}

bool TSpreadsheetWriter::IsNumberText(const QString& text)
{
    // Leading zeros and more than 15 integer digits keep a text as text, so "007" or a long
    // account number is not altered by becoming a number.
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}

void TSpreadsheetWriter::AddRow(const QStringList& cells, int firstColumn, bool bold)
{
    producer_.OpenTag(QStringLiteral("Row"));
    for (int i = 0; i < cells.size(); ++i) {
        // ss:Index counts from 1: firstColumn 2 gives 3, the third column. Later cells simply
        // follow the first.
        if (i == 0 && firstColumn > 0)
            producer_.AddIntAttr(QStringLiteral("ss:Index"), firstColumn + 1);
        if (bold)
            producer_.AddAttr(QStringLiteral("ss:StyleID"), QStringLiteral("Caption"));
        producer_.OpenTag(QStringLiteral("Cell"));
        // One line of ready markup: AddElement takes no attributes, and
        // the text must not pick up indentation blanks.
        const QString type = !bold && IsNumberText(cells[i]) ? QStringLiteral("Number") : QStringLiteral("String");
        // The two-argument arg() fills both places in one pass, so a cell text containing "%1"
        // stays as it is.
        producer_.AddText(QStringLiteral("<Data ss:Type=\"%1\">%2</Data>")
                              .arg(type, EscapeMarkup(cells[i], TXmlEscaping::Strict)));
        producer_.CloseTag();
    }
    producer_.CloseTag();
}

QStringList TSpreadsheetWriter::Finish()
{
    while (producer_.Depth() > 0)
        producer_.CloseTag();
    QStringList lines = producer_.Lines();
    lines.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    return lines;
}
