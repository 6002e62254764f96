#pragma once
// Translates an infix condition (the WHERE part of a data list filter) into
// postfix text with a shunting-yard pass: every emitted token is one space
// followed by the token. Which names are variables and which are functions
// (with their argument counts) is asked through callbacks; errors go to a
// callback too, and parsing goes on when none is set.
#include <QString>
#include <QStringList>

#include <functional>

class TExprParser {
public:
    using ErrorHandler = std::function<void(int position, const QString& message)>;
    using IsVariableHandler = std::function<bool(const QString& name)>;
    using FunctionInfoHandler = std::function<bool(const QString& name, int& argumentCount)>;

    virtual ~TExprParser() = default;

    void SetOnError(ErrorHandler handler) { onError_ = std::move(handler); }
    void SetOnIsVariable(IsVariableHandler handler) { onIsVariable_ = std::move(handler); }
    void SetOnGetFunctionInfo(FunctionInfoHandler handler) { onFunctionInfo_ = std::move(handler); }

    // Fills Output() from the text.
    void Parse(const QString& text);
    const QString& Output() const { return output_; }

    // False when the text is no operator; higher precedence binds tighter.
    virtual bool GetOperatorInfo(const QString& text, bool& unary, int& precedence) const;
    bool IsOperator(const QString& text) const;
    int Precedence(const QString& text) const;

private:
    enum Kind { Start = 0, Operand = 1, Operator = 2, OpenOrComma = 3, Close = 4, FunctionName = 5 };

    void Emit(const QString& token);
    void Error(int position, const QString& message);
    // Emits the stack's entries down to the nearest "(", which stays; false
    // when there is none.
    bool PopToBracket();
    // The bare name of an operator or function entry.
    static QString EntryName(const QString& entry);
    static bool IsFunctionEntry(const QString& entry) { return entry.contains(QLatin1Char('=')) && entry.size() > 1 && entry[0].isLetter(); }

    ErrorHandler onError_;
    IsVariableHandler onIsVariable_;
    FunctionInfoHandler onFunctionInfo_;
    QString output_;
    QStringList stack_;
};
