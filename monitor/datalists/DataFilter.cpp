/*
 * Turns a query text of the form SELECT columns WHERE condition into a column choice and an
 * evaluable expression, then tests and cuts down row packets with them. SetFilter must run first:
 * it reads the field list, marks the chosen columns and hands the condition to the parser, whose
 * output goes to the evaluator. Apply then sends a row through Matches, which feeds field values
 * to the evaluator as variables, and copies the selected fields. GetFieldDefs gives the field list
 * that describes the rows Apply returns. Rows carry no names, so the column list has to stay in
 * field order.
 */
#include "monitor/datalists/DataFilter.h"

#include "foundation/Exception.h"
#include "foundation/Packet.h"
#include "monitor/datalists/ExprParser.h"

namespace {

// A small reader over the upper-cased filter text.
class TFilterScanner {
public:
    // Keeps a reference, so the text must outlive the scanner.
    explicit TFilterScanner(const QString& text) : text_(text) {}

    void SkipBlanks()
    {
        while (pos_ < text_.size() && text_[pos_] == QLatin1Char(' '))
            ++pos_;
    }
    // A name of A..Z and "_" followed by letters, digits and "_"; empty
    // when none is there.
    QString ReadName()
    {
        SkipBlanks();
        const qsizetype start = pos_;
        if (pos_ < text_.size() && IsNameStart(text_[pos_])) {
            ++pos_;
            while (pos_ < text_.size() && (IsNameStart(text_[pos_]) || text_[pos_].isDigit()))
                ++pos_;
        }
        return text_.mid(start, pos_ - start);
    }
    // The next non-blank character, taken when it is c.
    bool Take(QChar c)
    {
        // Blanks are skipped even when the character differs; nothing else is consumed then.
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    QString Rest() const { return text_.mid(pos_); }

private:
    static bool IsNameStart(QChar c) { return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_'); }

    const QString& text_;
    qsizetype pos_ = 0;
};

QString TextArg(TEvalStack& stack) { return stack.Pop().ToText(); }

// Changes only a to z or A to Z, by the fixed distance of 32 ('a' is 97, 'A' is 65); accented and
// other letters stay as they are.
QString AsciiCase(QString text, bool upper)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (upper && u >= 'a' && u <= 'z')
            c = QChar(u - 32);
        else if (!upper && u >= 'A' && u <= 'Z')
            c = QChar(u + 32);
    }
    return text;
}

// Reduces the packet's types to the evaluator's few kinds. Empty and null become an empty value,
// dates and currency become reals, and whatever is left is read as a 64-bit integer.
TExprValue FromField(const TPacketVariant& value)
{
    switch (value.Type()) {
    case TPacketVariant::varEmpty:
    case TPacketVariant::varNull:
        return {};
    case TPacketVariant::varBoolean:
        return TExprValue::Bool(value.ToBool());
    case TPacketVariant::varSingle:
    case TPacketVariant::varDouble:
    case TPacketVariant::varDate:
    case TPacketVariant::varCurrency:
        return TExprValue::Real(value.ToDouble());
    case TPacketVariant::varString:
    case TPacketVariant::varOleStr:
        return TExprValue::Text(value.ToString());
    default:
        // Must come before the integer conversion, because the default branch also receives arrays
        // and unknowns.
        if (value.IsArray() || value.Type() == TPacketVariant::varUnknown)
            return TExprValue::Text(value.ToString());
        return TExprValue::Int(value.ToInt64());
    }
}

} // namespace

// Reads name, then type code, the same order in which GetFieldDefs writes them.
TFilterListFieldDef TFilterListFieldDef::Read(TPacket& fieldDefs, bool selected)
{
    const QString name = fieldDefs.ReadString();
    const qint32 type = fieldDefs.ReadInteger();
    return TFilterListFieldDef(name, type, selected);
}

TDataFilter::TDataFilter() { evaluator_.SetOnGetFunction(&TDataFilter::GetFunction); }

// Tells the parser how many arguments a function takes. Names and counts must agree with
// GetFunction, whose functions pop exactly that many values from the stack.
bool TDataFilter::FunctionInfo(const QString& name, int& argumentCount)
{
    const QString n = name.toUpper();
    if (n == QLatin1String("STRCONTAINS") || n == QLatin1String("STRBEGINS") || n == QLatin1String("STRENDS"))
        argumentCount = 2;
    else if (n == QLatin1String("UPCASE") || n == QLatin1String("LOCASE") || n == QLatin1String("LENGTH"))
        argumentCount = 1;
    else if (n == QLatin1String("SUBSTR"))
        argumentCount = 3;
    else
        return false;
    return true;
}

bool TDataFilter::GetFunction(const QString& name, TExprFunction& function)
{
    const QString n = name.toUpper();
    if (n == QLatin1String("STRCONTAINS") || n == QLatin1String("STRBEGINS") || n == QLatin1String("STRENDS")) {
        const int which = n == QLatin1String("STRCONTAINS") ? 0 : n == QLatin1String("STRBEGINS") ? 1 : 2;
        // The top of the stack is the text searched, the value below it the text sought. The
        // comparison is case-sensitive while literals in the filter arrive upper-cased, so
        // mixed-case column text needs UPCASE to match.
        function = [which](TEvalStack& stack) {
            const QString searched = TextArg(stack);
            const QString sought = TextArg(stack);
            const bool found = which == 0 ? searched.contains(sought)
                : which == 1              ? searched.startsWith(sought)
                                          : searched.endsWith(sought);
            stack.Push(TExprValue::Bool(found));
        };
    } else if (n == QLatin1String("UPCASE") || n == QLatin1String("LOCASE")) {
        const bool upper = n == QLatin1String("UPCASE");
        function = [upper](TEvalStack& stack) { stack.Push(TExprValue::Text(AsciiCase(TextArg(stack), upper))); };
    } else if (n == QLatin1String("LENGTH")) {
        function = [](TEvalStack& stack) { stack.Push(TExprValue::Int(TextArg(stack).size())); };
    } else if (n == QLatin1String("SUBSTR")) {
        function = [](TEvalStack& stack) {
            // Arguments come off the stack last first: count, start, then the value.
            const qint64 count = ExprOps::AsInteger(stack.Pop());
            const qint64 start = ExprOps::AsInteger(stack.Pop());
            const QString text = QString::number(ExprOps::AsInteger(stack.Pop()));
            // Start counts from 1. From "12345", start 2 and count 3 give "234"; a start of 0 or
            // 6, or a count of 0, gives an empty text.
            if (start < 1 || count <= 0 || start > text.size()) {
                stack.Push(TExprValue::Text(QString()));
                return;
            }
            stack.Push(TExprValue::Text(text.mid(start - 1, qMin<qint64>(count, text.size()))));
        };
    } else {
        return false;
    }
    return true;
}

// Appends the columns in packet order. The packet is left rewound because GetFieldDefs may hand
// out the same one later; a null packet adds no columns.
void TDataFilter::ReadColumns(const IPacket& fieldDefs, bool selected)
{
    if (!fieldDefs)
        return;
    fieldDefs->Rewind();
    while (!fieldDefs->Eof())
        columns_.push_back(TFilterListFieldDef::Read(*fieldDefs, selected));
    fieldDefs->Rewind();
}

bool TDataFilter::SelectColumn(const QString& name)
{
    for (auto& column : columns_) {
        if (QString::compare(column.Name, name, Qt::CaseInsensitive) == 0) {
            column.Selected = true;
            return true;
        }
    }
    return false;
}

bool TDataFilter::IsColumn(const QString& name) const
{
    for (const auto& column : columns_)
        if (QString::compare(column.Name, name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TDataFilter::SetFilter(const QString& text, const QString& keyColumn, const IPacket& fieldDefs)
{
    const QString upper = text.trimmed().toUpper();
    // An unchanged text keeps the parsed state. An empty one goes on, so that the field packet
    // passed now is taken over.
    if (!upper.isEmpty() && upper == text_)
        return;
    text_ = upper;
    columns_.clear();
    columnPacket_.reset();
    allColumns_ = true;
    evaluator_.SetExpression(QString());
    if (text_.isEmpty()) {
        columnPacket_ = fieldDefs;
        return;
    }
    TFilterScanner scanner(text_);
    const QString first = scanner.ReadName();
    if (first.isEmpty())
        throw Exception(QStringLiteral("Error parsing table query (identifier expected)"));
    if (first == QLatin1String("SELECT")) {
        if (scanner.Take(QLatin1Char('*'))) {
            columnPacket_ = fieldDefs;
            ReadColumns(fieldDefs, true);
        } else {
            // Unselected columns are listed too, since Matches and Apply need every type code to
            // step through a row.
            ReadColumns(fieldDefs, false);
            // The key column is kept whether or not the query names it.
            SelectColumn(keyColumn);
            do {
                const QString name = scanner.ReadName();
                if (!SelectColumn(name))
                    throw Exception(QStringLiteral("Invalid column name: ") + name);
            } while (scanner.Take(QLatin1Char(',')));
            // Naming every column amounts to SELECT *, and Apply can then pass rows through
            // uncopied.
            for (const auto& column : columns_)
                if (!column.Selected)
                    allColumns_ = false;
        }
    }
    if (scanner.ReadName() == QLatin1String("WHERE")) {
        TExprParser parser;
        parser.SetOnError([](int, const QString& message) {
            // The exception leaves Parse, so a faulty expression never reaches the evaluator.
            throw Exception(QStringLiteral("Error paring query expression: ") + message);
        });
        parser.SetOnIsVariable([this](const QString& name) { return IsColumn(name); });
        parser.SetOnGetFunctionInfo(&TDataFilter::FunctionInfo);
        parser.Parse(scanner.Rest());
        evaluator_.SetExpression(parser.Output());
    }
}

IPacket TDataFilter::GetFieldDefs()
{
    // Set by SetFilter when the source's list applies unchanged, otherwise built below once and
    // kept until the filter changes.
    if (columnPacket_)
        return columnPacket_;
    auto packet = NewPacket();
    packet->Reserve(256);
    for (const auto& column : columns_) {
        if (!column.Selected)
            continue;
        packet->WriteString(column.Name);
        packet->WriteInteger(column.TypeCode);
    }
    packet->SetSize(qint32(packet->GetPosition()));
    packet->Rewind();
    columnPacket_ = packet;
    return packet;
}

bool TDataFilter::Matches(TPacket& row)
{
    if (!HasCondition())
        return true;
    TVarList& vars = evaluator_.Variables();
    vars.Changed = false;
    row.Rewind();
    for (const auto& column : columns_) {
        // Each field is read even if the condition doesn't use it, because reading is what moves
        // the packet on to the next one.
        const TPacketVariant value = GetFieldValueOrDefault(row, column.TypeCode);
        if (vars.Has(column.Name))
            vars.SetValue(column.Name, FromField(value));
    }
    // Rewound before evaluating, so the row is back at its start even if the evaluation throws.
    row.Rewind();
    const TExprValue result = evaluator_.Evaluate();
    // An empty result counts as no match.
    if (result.IsEmpty())
        return false;
    // A text result has to be a number: "0" rejects the row, "1.5" accepts it, and "abc" throws.
    if (result.kind == TExprValue::Kind::Text) {
        const auto number = TRPNEvaluator::ParseNumber(result.text.trimmed());
        if (!number)
            throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(result.text));
        return number->kind == TExprValue::Kind::Real ? number->real != 0 : number->integer != 0;
    }
    return result.kind == TExprValue::Kind::Real ? result.real != 0 : result.integer != 0;
}

// Answers null for a null or non-matching row. With all columns chosen the caller gets its own
// packet back, not a copy; otherwise a new packet holds the selected fields in source order,
// whatever order the query named them in.
IPacket TDataFilter::Apply(const IPacket& row)
{
    if (!row || !Matches(*row))
        return nullptr;
    if (allColumns_)
        return row;
    auto result = NewPacket();
    row->Rewind();
    for (const auto& column : columns_) {
        // Skipped columns are read as well, to keep the type codes in step with the row's values.
        const TPacketVariant value = GetFieldValueOrDefault(*row, column.TypeCode);
        if (column.Selected)
            PutFieldValue(*result, value);
    }
    row->Rewind();
    result->SetSize(qint32(result->GetPosition()));
    result->Rewind();
    return result;
}
