#pragma once
// The filter of a remote data list: "SELECT *" or "SELECT a, b", optionally
// followed by "WHERE" and a condition. The text is trimmed and upper-cased
// as a whole (text constants too). The filter announces the chosen columns
// (the key column always among them), tests rows against the condition and
// cuts matching rows down to the chosen columns.
//
// Nothing of a filter reaches SQL or a shell: the condition is compiled to
// postfix and evaluated over the row's own values.
#include "foundation/ListFieldDef.h"
#include "monitor/datalists/RPNEvaluator.h"

#include <QString>

#include <memory>
#include <vector>

class TPacket;
using IPacket = std::shared_ptr<TPacket>;

class TFilterListFieldDef : public TListFieldDef {
public:
    TFilterListFieldDef(const QString& name, qint32 typeCode, bool selected)
        : TListFieldDef(name, typeCode), Selected(selected)
    {
    }
    // Reads a name string and an int32 type code from the packet's position.
    static TFilterListFieldDef Read(TPacket& fieldDefs, bool selected);

    bool Selected;
};

class TDataFilter {
public:
    TDataFilter();

    // Raises "Error parsing table query (identifier expected)", "Invalid
    // column name: <NAME>" or "Error paring query expression: <detail>".
    void SetFilter(const QString& text, const QString& keyColumn, const IPacket& fieldDefs);
    const QString& Text() const { return text_; }
    // The field-definition packet of the chosen columns.
    IPacket GetFieldDefs();
    bool Matches(TPacket& row);
    // Null when the row does not match; the row itself when every column is
    // chosen; else a new row of the chosen columns.
    IPacket Apply(const IPacket& row);
    bool SelectColumn(const QString& name);
    bool AllColumns() const { return allColumns_; }
    bool HasCondition() const { return !evaluator_.Expression().isEmpty(); }

    // The functions a condition may call, by name without regard to case.
    static bool FunctionInfo(const QString& name, int& argumentCount);
    static bool GetFunction(const QString& name, TExprFunction& function);

private:
    void ReadColumns(const IPacket& fieldDefs, bool selected);
    bool IsColumn(const QString& name) const;

    QString text_;
    std::vector<TFilterListFieldDef> columns_;
    bool allColumns_ = true;
    IPacket columnPacket_;
    TRPNEvaluator evaluator_;
};
