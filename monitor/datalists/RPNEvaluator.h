#pragma once
// Evaluates the postfix text of TExprParser over named variables, with a
// stack. Values are empty, 64-bit integers, doubles, texts or truth values.
// Evaluation never raises: a failure (a text that is no number, an integer
// division by zero, a double that is no integer, too few operands) gives
// the empty result. The result is cached and recomputed only after a
// variable changed.
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct TExprValue {
    enum class Kind { Empty, Integer, Real, Text, Boolean };

    Kind kind = Kind::Empty;
    qint64 integer = 0;
    double real = 0;
    QString text;

    static TExprValue Int(qint64 value) { return {Kind::Integer, value, 0, {}}; }
    static TExprValue Real(double value) { return {Kind::Real, 0, value, {}}; }
    static TExprValue Text(const QString& value) { return {Kind::Text, 0, 0, value}; }
    static TExprValue Bool(bool value) { return {Kind::Boolean, value ? 1 : 0, 0, {}}; }

    bool IsEmpty() const { return kind == Kind::Empty; }
    // The value as text (numbers in decimal).
    QString ToText() const;
    friend bool operator==(const TExprValue& a, const TExprValue& b);
};

// Raised when a computation cannot go on; the evaluator turns it into the
// empty result.
struct EEvalFailure {};

// The evaluation stack: functions take their arguments from it (last
// argument on top) and push their result.
class TEvalStack {
public:
    void Push(TExprValue value) { values_.push_back(std::move(value)); }
    TExprValue Pop();
    size_t Size() const { return values_.size(); }

private:
    std::vector<TExprValue> values_;
};

// The variables of an expression by name (compared without regard to case)
// and the flag that tells whether one changed since it was cleared.
class TVarList {
public:
    struct Data {
        std::optional<TExprValue> value;
    };

    bool Has(const QString& name) const { return vars_.count(name.toUpper()) != 0; }
    // Stores the value when there is none yet or it differs; the changed
    // flag is then set.
    void SetValue(const QString& name, const TExprValue& value);
    Data& Declare(const QString& name) { return vars_[name.toUpper()]; }
    void ClearValue(const QString& name);
    int Count() const { return int(vars_.size()); }
    bool AllAssigned() const;
    void Clear() { vars_.clear(); }

    bool Changed = false;

private:
    std::map<QString, Data> vars_;
};

using TExprFunction = std::function<void(TEvalStack& stack)>;

class TRPNEvaluator {
public:
    using FunctionLookup = std::function<bool(const QString& name, TExprFunction& function)>;

    explicit TRPNEvaluator(const QString& expression = {}, FunctionLookup lookup = {});

    void SetOnGetFunction(FunctionLookup lookup) { onGetFunction_ = std::move(lookup); }
    // Nothing when the text is the current one; else compiles it. A
    // malformed number raises.
    void SetExpression(const QString& expression);
    const QString& Expression() const { return expression_; }
    TExprValue Evaluate();
    TVarList& Variables() { return variables_; }

    // Reads a text as a number ("." as decimal point whatever the locale);
    // none when it is no number.
    static std::optional<TExprValue> ParseNumber(const QString& text);

private:
    struct Element {
        enum class Type { Variable, Constant, Operator, Function };
        Type type = Type::Constant;
        QString text;
        TExprValue constant;
        TVarList::Data* variable = nullptr;
        TExprFunction function;
    };

    void Compile(const QString& text);
    TExprValue Compute() const;

    QString expression_;
    std::vector<Element> elements_;
    TVarList variables_;
    TExprValue cached_;
    bool constantDone_ = false;
    FunctionLookup onGetFunction_;
};

// The operations of the evaluator on two values (and one, for the unary
// operators), exposed for the functions of the data filter.
namespace ExprOps {
// Raises EEvalFailure when the value is no number.
TExprValue AsNumber(const TExprValue& value);
// int(x): a number truncated toward zero to 64 bits; NaN and doubles out
// of range fail.
qint64 AsInteger(const TExprValue& value);
TExprValue Binary(const QString& op, const TExprValue& a, const TExprValue& b);
TExprValue Unary(const QString& op, const TExprValue& a);
bool IsUnary(const QString& op);
} // namespace ExprOps
