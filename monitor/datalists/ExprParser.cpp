/*
 * Turns an infix condition into postfix text with an operator stack. Parse scans from left to
 * right: operands go straight to the output, while operators, brackets and functions wait on
 * stack_ until precedence, a bracket or the end of the text releases them. The kind of the
 * previous token decides what may follow and whether a minus is a sign. Names are checked through
 * the callbacks, and errors go to onError_; parsing carries on after one unless the handler
 * throws.
 */
#include "monitor/datalists/ExprParser.h"

namespace {

const QString kOperatorChars = QStringLiteral("!%&*+-/<=>^|~");

bool IsBlank(QChar c) { return c.unicode() <= 32; }
bool IsNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
bool IsNumberChar(QChar c) { return c.isDigit() || c == QLatin1Char('.'); }

} // namespace

// A higher number binds tighter. Comparisons have 1, below || with 2 and && with 3, so comparisons
// joined by these need brackets of their own: (A = 1) && (B = 2) gives A 1 = B 2 = &&.
bool TExprParser::GetOperatorInfo(const QString& text, bool& unary, int& precedence) const
{
    struct Info {
        const char* text;
        bool unary;
        int precedence;
    };
    static const Info table[] = {
        {"!!", true, 9}, {"&&", false, 3}, {"||", false, 2}, {"!=", false, 1}, {"<=", false, 1},
        {">=", false, 1}, {"<<", false, 5}, {">>", false, 5},
    };
    for (const auto& info : table) {
        if (text == QLatin1String(info.text)) {
            unary = info.unary;
            precedence = info.precedence;
            return true;
        }
    }
    if (text.size() != 1 || !kOperatorChars.contains(text[0]))
        return false;
    const QChar c = text[0];
    unary = c == QLatin1Char('!') || c == QLatin1Char('~');
    // Must be answered before the lookup below: chars has no '=', and indexOf would give -1 as an
    // index. The other operator characters are all in it.
    if (c == QLatin1Char('=')) {
        precedence = 1;
        return true;
    }
    static const QString chars = QStringLiteral("^*/+-<>~|&%~!");
    static const int precedences[] = {7, 5, 5, 4, 4, 1, 1, 9, 7, 7, 5, 9, 9};
    precedence = precedences[chars.indexOf(c)];
    return true;
}

bool TExprParser::IsOperator(const QString& text) const
{
    bool unary = false;
    int precedence = 0;
    return GetOperatorInfo(text, unary, precedence);
}

int TExprParser::Precedence(const QString& text) const
{
    bool unary = false;
    int precedence = 0;
    return GetOperatorInfo(text, unary, precedence) ? precedence : 0;
}

void TExprParser::Emit(const QString& token)
{
    // Each token gets a blank in front, so "1 + 2" comes out as " 1 2 +".
    output_ += QLatin1Char(' ');
    output_ += token;
}

void TExprParser::Error(int position, const QString& message)
{
    if (onError_)
        onError_(position, message);
}

QString TExprParser::EntryName(const QString& entry)
{
    if (IsFunctionEntry(entry))
        return entry.left(entry.indexOf(QLatin1Char('=')));
    return entry;
}

// Leaves the bracket itself on the stack: a comma still needs it, a right bracket removes it.
// False means that the stack ran empty without one.
bool TExprParser::PopToBracket()
{
    while (!stack_.isEmpty()) {
        if (stack_.last() == QLatin1String("("))
            return true;
        Emit(EntryName(stack_.takeLast()));
    }
    return false;
}

void TExprParser::Parse(const QString& text)
{
    output_.clear();
    stack_.clear();
    const int length = int(text.size());
    int pos = 0;
    int previous = Start;
    bool pendingSign = false;
    const QString syntax = QStringLiteral("Invalid Expression Syntax");

    while (pos < length) {
        while (pos < length && IsBlank(text[pos]))
            ++pos;
        if (pos >= length)
            break;
        const int start = pos;
        // Reported positions count from 1; -1 stands for an error without a place.
        const int where = start + 1;
        const QChar c = text[pos];

        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int end = text.indexOf(c, pos + 1);
            // An unclosed constant runs to the end of the text. The quotes stay in the token.
            end = end < 0 ? length : end + 1;
            Emit(text.mid(pos, end - pos));
            pos = end;
            previous = Operand;
        } else if (IsNumberChar(c)) {
            if (previous != Start && previous != Operator && previous != OpenOrComma)
                Error(where, QStringLiteral("Invalid or missing operator"));
            while (pos < length && IsNumberChar(text[pos]))
                ++pos;
            Emit((pendingSign ? QStringLiteral("-") : QString()) + text.mid(start, pos - start));
            pendingSign = false;
            previous = Operand;
        } else if (IsNameStart(c)) {
            if (previous != Start && previous != Operator && previous != OpenOrComma)
                Error(where, QStringLiteral("Invalid or missing operator"));
            while (pos < length && IsNameChar(text[pos]))
                ++pos;
            const QString name = text.mid(start, pos - start);
            // A bracket, even after blanks, makes the name a function.
            int next = pos;
            while (next < length && IsBlank(text[next]))
                ++next;
            int arguments = 0;
            if (next < length && text[next] == QLatin1Char('(')) {
                if (onFunctionInfo_ && !onFunctionInfo_(name, arguments))
                    Error(where, QStringLiteral("Invalid function name: ") + name);
                // The entry carries the number of arguments still expected, as in "F=2"; commas
                // count it down and the right bracket checks it.
                stack_.append(name + QLatin1Char('=') + QString::number(arguments));
                pos = next;
                previous = FunctionName;
            } else {
                Emit(name);
                // A function named without brackets is accepted too, and stands in the output as
                // an operand.
                const bool known = (onIsVariable_ && onIsVariable_(name))
                    || (onFunctionInfo_ && onFunctionInfo_(name, arguments));
                if (!known)
                    Error(where, QStringLiteral("Invalid identifier (variable or function expected): ") + name);
                previous = Operand;
            }
        } else if (kOperatorChars.contains(c)) {
            // A run of operator characters is read as one operator, so "3 * -5" needs the blank:
            // "*-" is not known.
            while (pos < length && kOperatorChars.contains(text[pos]))
                ++pos;
            QString op = text.mid(start, pos - start);
            // A typed "!" becomes "!!", which leaves the single "!" free to mean the unary minus
            // in the output.
            if (op == QLatin1String("!"))
                op = QStringLiteral("!!");
            const bool afterOperand = previous == Operand || previous == Close;
            if (op == QLatin1String("-") && !afterOperand) {
                // Only a digit or point right after the minus makes it part of the number: "3 *
                // -5" gives 3 -5 *, but "3 * -A" gives 3 A ! *. The previous kind is left as it
                // was, so the number is checked against what came before the sign.
                if (pos < length && IsNumberChar(text[pos])) {
                    // The sign of the number that follows.
                    pendingSign = true;
                    continue;
                }
                op = QStringLiteral("!");
            }
            const bool negation = op == QLatin1String("!");
            const bool allowed = negation ? previous != OpenOrComma && previous != FunctionName
                                          : previous == Start || previous == Operand || previous == Close;
            if (!allowed)
                Error(where, syntax);
            bool unary = false;
            int precedence = 0;
            if (!GetOperatorInfo(op, unary, precedence)) {
                Error(where, QStringLiteral("Invalid or missing operator"));
            } else if (!unary) {
                // Popping on equal precedence makes operators group to the left: "8 - 3 - 2" gives
                // 8 3 - 2 -, which is 3. A unary operator pops nothing, as its operand is still to
                // come.
                while (!stack_.isEmpty() && stack_.last() != QLatin1String("(") && stack_.last() != QLatin1String(")")
                       && !IsFunctionEntry(stack_.last()) && Precedence(stack_.last()) >= precedence)
                    Emit(stack_.takeLast());
            }
            stack_.append(op);
            previous = Operator;
        } else if (c == QLatin1Char('(')) {
            ++pos;
            if (previous == Operand || previous == Close)
                Error(where, syntax);
            stack_.append(QStringLiteral("("));
            previous = OpenOrComma;
        } else if (c == QLatin1Char(')')) {
            ++pos;
            if (previous != Start && previous != Operand && previous != Close)
                Error(where, syntax);
            if (!PopToBracket()) {
                Error(where, QStringLiteral("Unpaired right bracket found"));
            } else {
                stack_.removeLast();
                // The function follows its arguments into the output. Its count must have come
                // down to 1: with two expected, F(A, B) passes and F(A) is an error.
                if (!stack_.isEmpty() && IsFunctionEntry(stack_.last())) {
                    const QString entry = stack_.takeLast();
                    const QString name = EntryName(entry);
                    if (entry.mid(name.size() + 1).toInt() != 1)
                        Error(-1, QStringLiteral("Invalid argument number of function ") + name);
                    Emit(name);
                }
            }
            previous = Close;
        } else if (c == QLatin1Char(',')) {
            ++pos;
            if (previous != Operand && previous != Close)
                Error(where, syntax);
            if (!PopToBracket()) {
                Error(-1, syntax);
            } else {
                previous = OpenOrComma;
                // The function entry, if there is one, lies right under the bracket. A comma in
                // plain brackets finds none and gets the same error as one argument too many.
                const qsizetype below = stack_.size() - 2;
                const QString entry = below >= 0 ? stack_[below] : QString();
                const int remaining = IsFunctionEntry(entry) ? entry.mid(EntryName(entry).size() + 1).toInt() : 0;
                if (remaining <= 1)
                    Error(where, QStringLiteral("Too many function arguments"));
                else
                    stack_[below] = EntryName(entry) + QLatin1Char('=') + QString::number(remaining - 1);
            }
        } else {
            // Characters of no kind above are stepped over; without this the loop would not end.
            ++pos;
        }
    }
    // What is left comes off last in, first out, so tighter operators are written before the
    // looser ones under them.
    while (!stack_.isEmpty()) {
        const QString entry = stack_.takeLast();
        if (entry == QLatin1String("("))
            Error(-1, QStringLiteral("Unpaired left bracket found"));
        else
            Emit(EntryName(entry));
    }
}
