#pragma once
// Kind 3, "Update configuration or text file": rules that prepend, append,
// replace, delete or insert lines of a server file.
//
// A rule key is three fields joined by '\x01': the rule type, the match
// text and the options "mode,ignore case,apply to all". The changed file is
// written to a temporary file beside it; the original becomes ".bak" and
// the temporary file takes its place; a failed step puts everything back.
#include "tasks/DescribedTask.h"
#include "tasks/NWTaskObject.h"

#include <QList>

enum class TTextRuleType { Prepend = 0, Append = 1, Replace = 2, Delete = 3, InsertBefore = 4, InsertAfter = 5 };

struct TTextRule {
    QString Key;
    QStringList Lines;
};

// A rule key taken apart; runs of the separator count as one.
struct TTextRuleKey {
    int Type = -1;
    QString Match;
    int Mode = 0; // 0 begins with, 1 contains, 2 equals (ignoring case)
    bool IgnoreCase = false;
    bool ApplyToAll = false;
    bool HasOptions = false;

    static TTextRuleKey Parse(const QString& key);
    static QString Make(TTextRuleType type, const QString& match, int mode, bool ignoreCase, bool applyToAll);
    bool Matches(const QString& line) const;
};

class TTaskUpdateText : public TDescribedTask<TTaskUpdateText, TNWTaskObject> {
public:
    static constexpr std::int32_t TypeId = 3;

    TTaskUpdateText();

    static const TTaskFields<TTaskUpdateText>& Fields();
    void Execute(ConnRef connection) override;

    // The rules applied to the lines; the count of changes made.
    static int ApplyRules(QList<TTextRule> rules, const QStringList& lines, QStringList& output);

    QString FilePath = QStringLiteral("SYS:SYSTEM\\AUTOEXEC.NCF");
    QList<TTextRule> Rules;
};
