#pragma once
// The columns of the grid log analysers. A column finds its raw text in a
// record with its expression; a sub-expression, when set, picks the value
// out of that text; integer and date-time columns then convert the value.
// Columns are reused record after record: after a record the viewer reads
// the values the record has just given them.
#include "console/pages/logs/analyzer/LogDateTime.h"
#include "console/pages/logs/analyzer/LogRegex.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

class TExprLogColumn;

class TCustomLogColumn {
public:
    explicit TCustomLogColumn(QString name);
    virtual ~TCustomLogColumn();
    TCustomLogColumn(const TCustomLogColumn&) = delete;
    TCustomLogColumn& operator=(const TCustomLogColumn&) = delete;

    QString Name;
    bool Mandatory = true;
    bool Visible = true;
    bool Grouping = false;
    bool Filtering = false;
    bool Sorting = true;

    // The column's value as text (decoded from the server's code page).
    virtual QString GetValue() const = 0;
    virtual QString GetText() const { return GetValue(); }
    // The current record gave the column a value.
    virtual bool Matched() const { return false; }
    virtual TExprLogColumn* AsExprColumn() { return nullptr; }
};

class TExprLogColumn : public TCustomLogColumn {
public:
    using TCustomLogColumn::TCustomLogColumn;

    void SetExpression(const QString& text)
    {
        expression_.SetExpression(text);
        ExpressionsChanged();
    }
    QString GetExpression() const { return expression_.Expression(); }
    TLogRegex& Expression() { return expression_; }

    // The whole text of the last match; empty without one.
    QString GetValue() const override;
    bool Matched() const override { return matched_; }
    TExprLogColumn* AsExprColumn() override { return this; }

    // A new record begins: the column has no match.
    void ResetMatch() { matched_ = false; }
    // The expression matched this text of the record: keeps it, then
    // ParseMatch. False or an exception rejects the record. recordHasNul
    // false spares the sub-expression its look for a NUL in the text.
    // The column keeps a view of the text: the caller keeps the record
    // (the analyser its copy) while the column has the match.
    bool TakeMatch(std::string_view text, std::string_view record, bool recordHasNul = true);

protected:
    virtual bool ParseMatch(std::string_view text, std::string_view record);
    // The expression (or the sub-expression) was set.
    virtual void ExpressionsChanged() {}
    // The bytes of the value (the sub-value where there is one).
    virtual std::string_view ValueBytes() const { return match_; }

    std::string_view match_;
    bool matchHasNul_ = true; // as far as known

private:
    TLogRegex expression_;
    bool matched_ = false;
};

class TSubValueColumn : public TExprLogColumn {
public:
    using TExprLogColumn::TExprLogColumn;

    void SetSubExpression(const QString& text)
    {
        subExpression_.SetExpression(text);
        ExpressionsChanged();
    }
    QString GetSubExpression() const { return subExpression_.Expression(); }

    QString GetValue() const override;

protected:
    bool ParseMatch(std::string_view text, std::string_view record) override;
    std::string_view ValueBytes() const override;
    void ExpressionsChanged() override;

private:
    TLogRegex subExpression_;
    std::string_view subValue_; // of match_
    // Where the sub-value is known from the expressions alone, as for
    // "[0-9]+" in "Class = [0-9]+": it is the match from byte subSkip_ on.
    bool subKnown_ = false;
    bool subSingle_ = false;
    size_t subSkip_ = 0;
};

class TStringLogColumn : public TSubValueColumn {
public:
    using TSubValueColumn::TSubValueColumn;

    bool TrimValue = true;
    // Without leading and trailing blanks and control characters.
    QString GetValue() const override;
};

class TIntegerLogColumn : public TSubValueColumn {
public:
    using TSubValueColumn::TSubValueColumn;

    std::int32_t IntValue = 0;

protected:
    bool ParseMatch(std::string_view text, std::string_view record) override;
};

class TDateTimeLogColumn : public TSubValueColumn {
public:
    explicit TDateTimeLogColumn(QString name);

    TLogDateTime DateTimeValue;
    TLogFormatSettings FormatSettings;

protected:
    bool ParseMatch(std::string_view text, std::string_view record) override;

private:
    TLogDateMemo dateMemo_;
};

// "Invalid record format for column %s. Record %s".
QString InvalidRecordText(const QString& column, std::string_view record);
