/*
 * Compiles postfix text into a list of elements once, then runs that list over a value stack when
 * a variable has changed. SetExpression compiles, the owner stores values through
 * Variables().SetValue, which raises the changed flag, and Evaluate looks at that flag to choose
 * between the cached result and Compute. Compute hands operators to ExprOps, where AsNumber brings
 * mixed kinds to integers or doubles. A failure at any depth travels as EEvalFailure up to
 * Compute, which turns it into the empty value.
 */
#include "monitor/datalists/RPNEvaluator.h"

#include "foundation/Exception.h"

#include <QLocale>

#include <cmath>

QString TExprValue::ToText() const
{
    switch (kind) {
    case Kind::Empty:
        return {};
    case Kind::Integer:
    case Kind::Boolean:
        return QString::number(integer);
    case Kind::Real:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
        return QLocale::c().toString(real, 'g', 15);
    case Kind::Text:
        return text;
    }
    return {};
}

// Serves change detection in SetValue, not the "=" operator, which goes through Compare. Integer 1
// and real 1.0 differ here, and a NaN differs even from itself, so storing either counts as a
// change.
bool operator==(const TExprValue& a, const TExprValue& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case TExprValue::Kind::Empty:
        return true;
    case TExprValue::Kind::Real:
        return a.real == b.real;
    case TExprValue::Kind::Text:
        return a.text == b.text;
    default:
        return a.integer == b.integer;
    }
}

TExprValue TEvalStack::Pop()
{
    // Too few operands fail the evaluation instead of reading below the stack.
    if (values_.empty())
        throw EEvalFailure{};
    TExprValue value = std::move(values_.back());
    values_.pop_back();
    return value;
}

void TVarList::SetValue(const QString& name, const TExprValue& value)
{
    Data& data = vars_[name.toUpper()];
    if (!data.value || !(*data.value == value)) {
        data.value = value;
        Changed = true;
    }
}

void TVarList::ClearValue(const QString& name)
{
    const auto it = vars_.find(name.toUpper());
    // Only the value goes. The entry must stay, because compiled elements point at it.
    if (it != vars_.end())
        it->second.value.reset();
}

bool TVarList::AllAssigned() const
{
    for (const auto& [name, data] : vars_)
        if (!data.value)
            return false;
    return true;
}

namespace ExprOps {

namespace {

bool IsNumeric(const TExprValue& v)
{
    return v.kind == TExprValue::Kind::Integer || v.kind == TExprValue::Kind::Real || v.kind == TExprValue::Kind::Boolean;
}

double AsReal(const TExprValue& v)
{
    const TExprValue n = AsNumber(v);
    return n.kind == TExprValue::Kind::Real ? n.real : double(n.integer);
}

// 64-bit sums, differences and products wrap around instead of overflowing.
qint64 Wrap(quint64 bits) { return qint64(bits); }

// One real operand makes the whole operation real: 1 + 2.5 gives 3.5. Otherwise it runs on
// unsigned bits, as signed overflow is undefined in C++: the highest integer plus 1 gives the
// lowest.
TExprValue Arithmetic(QChar op, const TExprValue& a, const TExprValue& b)
{
    const TExprValue x = AsNumber(a);
    const TExprValue y = AsNumber(b);
    if (x.kind == TExprValue::Kind::Real || y.kind == TExprValue::Kind::Real) {
        const double p = AsReal(x), q = AsReal(y);
        return TExprValue::Real(op == '+' ? p + q : op == '-' ? p - q : p * q);
    }
    const quint64 p = quint64(x.integer), q = quint64(y.integer);
    return TExprValue::Int(Wrap(op == '+' ? p + q : op == '-' ? p - q : p * q));
}

// Two texts compare as texts, so "10" comes before "9"; a text against a number compares as a
// number, so "10" is above 9. Two integers are never turned into doubles, which would make
// neighbours above 2^53 look equal.
int Compare(const TExprValue& a, const TExprValue& b)
{
    if (a.kind == TExprValue::Kind::Text && b.kind == TExprValue::Kind::Text)
        return a.text.compare(b.text, Qt::CaseSensitive);
    const TExprValue x = AsNumber(a), y = AsNumber(b);
    if (x.kind != TExprValue::Kind::Real && y.kind != TExprValue::Kind::Real)
        return x.integer < y.integer ? -1 : x.integer > y.integer ? 1 : 0;
    const double p = AsReal(x), q = AsReal(y);
    // Without this a NaN would fall through both tests below and count as equal to everything.
    if (std::isnan(p) || std::isnan(q))
        throw EEvalFailure{};
    return p < q ? -1 : p > q ? 1 : 0;
}

} // namespace

TExprValue AsNumber(const TExprValue& value)
{
    // Truth values become integers here, so callers have only Integer and Real to tell apart.
    if (IsNumeric(value))
        return value.kind == TExprValue::Kind::Boolean ? TExprValue::Int(value.integer) : value;
    if (value.kind == TExprValue::Kind::Text) {
        const auto number = TRPNEvaluator::ParseNumber(value.text.trimmed());
        if (number)
            return *number;
    }
    throw EEvalFailure{};
}

qint64 AsInteger(const TExprValue& value)
{
    const TExprValue n = AsNumber(value);
    if (n.kind != TExprValue::Kind::Real)
        return n.integer;
    // Truncation drops the fraction, so -2.7 becomes -2. The range is checked before the cast
    // because casting a double that doesn't fit is undefined.
    const double t = std::trunc(n.real);
    // 2^63 itself is out of range; -2^63 is the lowest integer.
    if (std::isnan(t) || t >= 9223372036854775808.0 || t < -9223372036854775808.0)
        throw EEvalFailure{};
    return qint64(t);
}

// Decides how many operands Compute pops. "-" is not among these: it takes two operands, and
// negation is written "!".
bool IsUnary(const QString& op)
{
    return op == QLatin1String("!") || op == QLatin1String("~") || op == QLatin1String("!!");
}

// "!" negates (5 gives -5, and the lowest integer wraps to itself), "~" flips the bits, and what
// remains is "!!", the logical not. That one truncates first, so 0.5 counts as 0 and gives 1. A
// new unary operator needs a branch here as well as an entry in IsUnary.
TExprValue Unary(const QString& op, const TExprValue& a)
{
    if (op == QLatin1String("!")) {
        const TExprValue n = AsNumber(a);
        return n.kind == TExprValue::Kind::Real ? TExprValue::Real(-n.real) : TExprValue::Int(Wrap(0 - quint64(n.integer)));
    }
    if (op == QLatin1String("~"))
        return TExprValue::Int(~AsInteger(a));
    return TExprValue::Int(AsInteger(a) == 0 ? 1 : 0);
}

TExprValue Binary(const QString& op, const TExprValue& a, const TExprValue& b)
{
    // Joining is tested before arithmetic: the texts "2" and "3" give "23", while the text "2" and
    // the integer 3 give 5.
    if (op == QLatin1String("+") && a.kind == TExprValue::Kind::Text && b.kind == TExprValue::Kind::Text)
        return TExprValue::Text(a.text + b.text);
    if (op == QLatin1String("+") || op == QLatin1String("-") || op == QLatin1String("*"))
        return Arithmetic(op[0], a, b);
    if (op == QLatin1String("/")) {
        // The quotient is real even for integers, so 7 / 2 gives 3.5. A zero divisor gives 0
        // without looking at the left operand.
        const double q = AsReal(b);
        return TExprValue::Real(q == 0 ? 0 : AsReal(a) / q);
    }
    if (op == QLatin1String("%")) {
        const qint64 p = AsInteger(a), q = AsInteger(b);
        if (q == 0)
            throw EEvalFailure{};
        // The lowest integer % -1 overflows in C++, so -1 is answered directly; its remainder is 0
        // for every integer. The sign follows the left operand: -7 % 3 gives -1.
        return TExprValue::Int(q == -1 ? 0 : p % q);
    }
    if (op == QLatin1String("<<") || op == QLatin1String(">>")) {
        const qint64 p = AsInteger(a), q = AsInteger(b);
        // Shifts by more than the width (or a negative count) leave nothing.
        if (q < 0 || q > 63)
            return TExprValue::Int(0);
        // Shifting right as unsigned fills with zeros instead of the sign: -1 >> 63 gives 1.
        return TExprValue::Int(op[0] == '<' ? qint64(quint64(p) << q) : qint64(quint64(p) >> q));
    }
    if (op == QLatin1String("&"))
        return TExprValue::Int(AsInteger(a) & AsInteger(b));
    if (op == QLatin1String("|"))
        return TExprValue::Int(AsInteger(a) | AsInteger(b));
    if (op == QLatin1String("^"))
        return TExprValue::Int(AsInteger(a) ^ AsInteger(b));
    if (op == QLatin1String("&&")) {
        // Both sides are converted before they are combined, so a right operand that is no number
        // fails the evaluation even when the left one is 0.
        const bool p = AsInteger(a) != 0, q = AsInteger(b) != 0;
        return TExprValue::Int(p && q ? 1 : 0);
    }
    if (op == QLatin1String("||")) {
        const bool p = AsInteger(a) != 0, q = AsInteger(b) != 0;
        return TExprValue::Int(p || q ? 1 : 0);
    }
    const auto compare = [&](auto test) { return TExprValue::Int(test(Compare(a, b)) ? 1 : 0); };
    if (op == QLatin1String("="))
        return compare([](int c) { return c == 0; });
    if (op == QLatin1String("!="))
        return compare([](int c) { return c != 0; });
    if (op == QLatin1String("<"))
        return compare([](int c) { return c < 0; });
    if (op == QLatin1String("<="))
        return compare([](int c) { return c <= 0; });
    if (op == QLatin1String(">"))
        return compare([](int c) { return c > 0; });
    if (op == QLatin1String(">="))
        return compare([](int c) { return c >= 0; });
    return TExprValue::Int(0);
}

} // namespace ExprOps

TRPNEvaluator::TRPNEvaluator(const QString& expression, FunctionLookup lookup) : onGetFunction_(std::move(lookup))
{
    SetExpression(expression.trimmed());
}

std::optional<TExprValue> TRPNEvaluator::ParseNumber(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        // Texts without a point or exponent stay exact integers. One too long for 64 bits falls
        // through and becomes a real; "1e3" is real 1000.
        const qint64 value = text.toLongLong(&ok);
        if (ok)
            return TExprValue::Int(value);
    }
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return TExprValue::Real(value);
}

void TRPNEvaluator::SetExpression(const QString& expression)
{
    if (expression == expression_)
        return;
    expression_ = expression;
    // Elements point into the variable list, so the two are emptied together.
    elements_.clear();
    variables_.Clear();
    cached_ = {};
    constantDone_ = false;
    if (!expression.isEmpty())
        Compile(expression);
}

void TRPNEvaluator::Compile(const QString& text)
{
    const int length = int(text.size());
    int pos = 0;
    while (pos < length) {
        while (pos < length && text[pos] == QLatin1Char(' '))
            ++pos;
        if (pos >= length)
            break;
        const int start = pos;
        const QChar c = text[pos];
        Element element;
        // A minus directly before a digit or point belongs to the number: "5 -3 +" and "5 3 -"
        // both give 2.
        const bool signedNumber = c == QLatin1Char('-') && pos + 1 < length
            && (text[pos + 1].isDigit() || text[pos + 1] == QLatin1Char('.'));
        if (c.isDigit() || c == QLatin1Char('.') || signedNumber) {
            ++pos;
            while (pos < length && (text[pos].isDigit() || text[pos] == QLatin1Char('.')))
                ++pos;
            const QString run = text.mid(start, pos - start);
            const auto number = ParseNumber(run);
            if (!number)
                throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(run));
            element.type = Element::Type::Constant;
            element.constant = *number;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            while (pos < length && (text[pos].isLetterOrNumber() || text[pos] == QLatin1Char('_')))
                ++pos;
            element.text = text.mid(start, pos - start);
            // Names are resolved while compiling, so the lookup must be set before the expression.
            // A name it doesn't accept becomes a variable.
            if (onGetFunction_ && onGetFunction_(element.text, element.function)) {
                element.type = Element::Type::Function;
            } else {
                element.type = Element::Type::Variable;
                variables_.Declare(element.text);
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // The text ends at the same kind of quote, so the other kind may appear inside.
            // Without a closing quote it takes the rest of the expression.
            int end = text.indexOf(c, pos + 1);
            if (end < 0)
                end = length;
            element.type = Element::Type::Constant;
            element.constant = TExprValue::Text(text.mid(pos + 1, end - pos - 1));
            pos = qMin(length, end + 1);
        } else {
            // An operator runs to the next space, so one must separate it from what follows: "+2"
            // would be read as a single operator.
            while (pos < length && text[pos] != QLatin1Char(' '))
                ++pos;
            element.type = Element::Type::Operator;
            element.text = text.mid(start, pos - start);
        }
        elements_.push_back(std::move(element));
    }
    // A std::map doesn't move its entries when names are added, so these pointers hold until the
    // list is cleared. Spellings that differ only in case share one entry.
    for (auto& element : elements_)
        if (element.type == Element::Type::Variable)
            element.variable = &variables_.Declare(element.text);
    // Makes the first Evaluate look at the variables instead of returning the emptied cache.
    variables_.Changed = true;
}

TExprValue TRPNEvaluator::Compute() const
{
    try {
        TEvalStack stack;
        for (const auto& element : elements_) {
            switch (element.type) {
            case Element::Type::Constant:
                stack.Push(element.constant);
                break;
            case Element::Type::Variable:
                stack.Push(element.variable->value.value_or(TExprValue{}));
                break;
            case Element::Type::Function:
                element.function(stack);
                break;
            case Element::Type::Operator:
                if (ExprOps::IsUnary(element.text)) {
                    const TExprValue a = stack.Pop();
                    stack.Push(ExprOps::Unary(element.text, a));
                } else {
                    // The right operand is on top and comes off first: "10 4 -" pops 4, then 10,
                    // and gives 6.
                    const TExprValue b = stack.Pop();
                    const TExprValue a = stack.Pop();
                    stack.Push(ExprOps::Binary(element.text, a, b));
                }
                break;
            }
        }
        // The top value is the result; an expression without elements gives the empty value.
        return stack.Size() ? stack.Pop() : TExprValue{};
    } catch (const EEvalFailure&) {
        return {};
    }
}

TExprValue TRPNEvaluator::Evaluate()
{
    // A condition without variables does not depend on the row: computed
    // once after compiling, whatever the changed flag says.
    if (variables_.Count() == 0) {
        if (!constantDone_) {
            cached_ = Compute();
            constantDone_ = true;
        }
        variables_.Changed = false;
        return cached_;
    }
    if (!variables_.Changed)
        return cached_;
    // The old result is dropped before the check, so a variable without a value gives the empty
    // result and not a stale one. The flag is cleared even then, and the next SetValue that brings
    // a new value raises it again.
    cached_ = {};
    variables_.Changed = false;
    if (!variables_.AllAssigned())
        return cached_;
    cached_ = Compute();
    return cached_;
}
