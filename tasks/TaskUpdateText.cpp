/*
 * Edits a text file on a server by line rules and swaps the result in under the old name. Execute
 * expands the path and rules, reads the file, and passes both to ApplyRules, which parses each key
 * with TTextRuleKey and builds the new lines in memory. The server is written to only when a
 * change was counted, and then in a fixed order: temporary file written, old backup removed,
 * original renamed, temporary file renamed. Errors end up as status text.
 */
#include "tasks/TaskUpdateText.h"

#include "foundation/Exception.h"
#include "netware/NWErrors.h"
#include "netware/ServerPaths.h"
#include "platform/CodePages.h"
#include "netware/client/ServerFiles.h"
#include "tasks/TaskStream.h"

#include <QUuid>

namespace {

const QChar RuleSeparator(1);

// Reads a server file's lines; raises when it cannot be read.
QStringList ReadLines(const QString& uncPath, QByteArray& raw)
{
    const auto e = nwclient::ReadServerFile(uncPath, raw);
    if (e != 0)
        throw Exception(QStringLiteral("Can't read file %1 (%2)").arg(uncPath, NWErrorText(std::int32_t(e))));
    return SplitTaskLines(platform::codepages::fromAnsi(raw));
}

QString FileNameOf(const QString& uncPath)
{
    return uncPath.section(QLatin1Char('\\'), -1);
}

} // namespace

TTextRuleKey TTextRuleKey::Parse(const QString& key)
{
    TTextRuleKey rule;
    const QStringList fields = key.split(RuleSeparator, Qt::SkipEmptyParts);
    bool ok = false;
    if (!fields.isEmpty())
        rule.Type = fields[0].toInt(&ok);
    // A failed toInt gives 0, which is the Prepend type; -1 keeps a bad or empty key from acting
    // as any rule.
    if (!ok)
        rule.Type = -1;
    if (fields.size() > 1)
        rule.Match = fields[1];
    if (fields.size() > 2) {
        const QStringList options = fields[2].split(QLatin1Char(','));
        // Options count only as a complete set of three; otherwise HasOptions stays false and
        // Matches refuses every line.
        if (options.size() == 3) {
            rule.Mode = options[0].toInt();
            rule.IgnoreCase = options[1].toInt() != 0;
            rule.ApplyToAll = options[2].toInt() != 0;
            rule.HasOptions = true;
        }
    }
    return rule;
}

// Replace with "LOAD", mode 0, ignoring case, once only, gives 2, LOAD and 0,1,0 joined by
// separators. Prepend and Append need only the type, since Matches returns false for them.
QString TTextRuleKey::Make(TTextRuleType type, const QString& match, int mode, bool ignoreCase, bool applyToAll)
{
    QString key = QString::number(int(type)) + RuleSeparator;
    if (type == TTextRuleType::Prepend || type == TTextRuleType::Append)
        return key + RuleSeparator;
    return key + match + RuleSeparator +
           QStringLiteral("%1,%2,%3").arg(mode).arg(ignoreCase ? 1 : 0).arg(applyToAll ? 1 : 0);
}

bool TTextRuleKey::Matches(const QString& line) const
{
    if (!HasOptions || Type < 2 || Type > 5)
        return false;
    // Equality ignores case whatever IgnoreCase says, by comparing the upper-case forms of both
    // texts.
    if (Mode == 2)
        return QString::localeAwareCompare(Match.toUpper(), line.toUpper()) == 0;
    // startsWith and contains are true for an empty text, so without this test the rule would hit
    // every line.
    if (Match.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return Mode == 0 ? line.startsWith(Match, cs) : line.contains(Match, cs);
}

TTaskUpdateText::TTaskUpdateText()
{
    SetKindCaption(QStringLiteral("Update configuration or text file"));
}

const TTaskFields<TTaskUpdateText>& TTaskUpdateText::Fields()
{
    static const auto fields = TTaskFields<TTaskUpdateText>()
                                   .String("file", &TTaskUpdateText::FilePath)
                                   // Each rule takes two string lengths at least.
                                   .Records("rules", &TTaskUpdateText::Rules,
                                            TTaskFields<TTextRule>()
                                                .String("key", &TTextRule::Key)
                                                .Strings("lines", &TTextRule::Lines),
                                            4);
    return fields;
}

// Works on its own copy of the rules, because a rule without ApplyToAll is removed after its first
// hit. With Replace A by X on the lines A, B, A the output is X, B, A and 1 change; with
// ApplyToAll it is X, B, X and 2.
int TTaskUpdateText::ApplyRules(QList<TTextRule> rules, const QStringList& lines, QStringList& output)
{
    int changes = 0;
    output.clear();
    QList<TTextRuleKey> keys;
    for (const TTextRule& rule : rules)
        keys << TTextRuleKey::Parse(rule.Key);
    auto firstOfType = [&](int type) -> qsizetype {
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keys[i].Type == type)
                return i;
        return -1;
    };
    if (const qsizetype prepend = firstOfType(0); prepend >= 0) {
        output << rules[prepend].Lines;
        ++changes;
    }
    const qsizetype append = firstOfType(1);
    // Copied before the loop, since removals below shift the indexes and append may then point at
    // another rule; afterwards only its sign is used.
    const QStringList appendLines = append >= 0 ? rules[append].Lines : QStringList();
    for (const QString& line : lines) {
        qsizetype match = -1;
        // The first matching rule wins and a line gets at most one. Only input lines are tested,
        // so inserted text cannot trigger further rules.
        for (qsizetype i = 0; i < keys.size() && match < 0; ++i)
            if (keys[i].Matches(line))
                match = i;
        if (match < 0) {
            output << line;
            continue;
        }
        switch (TTextRuleType(keys[match].Type)) {
        case TTextRuleType::Delete:
            break;
        case TTextRuleType::Replace:
            output << rules[match].Lines;
            break;
        case TTextRuleType::InsertBefore:
            output << rules[match].Lines << line;
            break;
        default:
            output << line << rules[match].Lines;
            break;
        }
        ++changes;
        if (!keys[match].ApplyToAll) {
            // Both lists must shrink together: keys[i] describes rules[i].
            keys.removeAt(match);
            rules.removeAt(match);
        }
    }
    if (append >= 0) {
        output << appendLines;
        ++changes;
    }
    return changes;
}

void TTaskUpdateText::Execute(ConnRef connection)
{
    try {
        const QString expandedPath = ExpandText(FilePath);
        CheckPlainServerText(expandedPath);
        const QString file = GetUNCPathByRef(connection, expandedPath);
        QList<TTextRule> rules;
        for (const TTextRule& rule : Rules) {
            // Expanded into copies so that Rules keeps its unexpanded text for the next run.
            TTextRule copy{ExpandText(rule.Key), rule.Lines};
            ExpandLines(copy.Lines);
            rules << copy;
        }
        QByteArray raw;
        const QStringList lines = ReadLines(file, raw);
        QStringList output;
        const int changes = ApplyRules(rules, lines, output);
        if (changes == 0) {
            ReportStatus(QStringLiteral("%1 file processed. No changes made to the file.").arg(FilePath));
            return;
        }
        const QString name = FileNameOf(file);
        // AUTOEXEC.NCF gives AUTOEXEC.bak; a name whose only dot comes first is kept whole and
        // gets .bak added.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString backup = (dot > 0 ? name.left(dot) : name) + QStringLiteral(".bak");
        const QString folder = file.left(file.size() - name.size());
        const QString temporary =
            QStringLiteral("KL%1.TMP").arg(QUuid::createUuid().toString(QUuid::Id128).left(6).toUpper());

        // The original stays untouched until the new content is written; a failed write may leave
        // a partial file, hence the delete.
        if (nwclient::WriteServerFile(folder + temporary, platform::codepages::toAnsi(JoinTaskLines(output)), connection) != 0) {
            nwclient::DeleteServerFile(folder + temporary, connection);
            throw Exception(QStringLiteral("Can't create temporary file."));
        }
        nwclient::ServerEntry entry;
        if (nwclient::StatServerEntry(folder + backup, entry, connection) == 0 &&
            nwclient::DeleteServerFile(folder + backup, connection) != 0) {
            nwclient::DeleteServerFile(folder + temporary, connection);
            throw Exception(QStringLiteral("Can't delete .bak file."));
        }
        if (nwclient::RenameServerEntry(file, backup, connection) != 0) {
            nwclient::DeleteServerFile(folder + temporary, connection);
            throw Exception(QStringLiteral("Can't create .bak file"));
        }
        // The old name is free only after the rename above. If this step fails, the backup is
        // renamed back before the temporary file is removed.
        if (nwclient::RenameServerEntry(folder + temporary, name, connection) != 0) {
            nwclient::RenameServerEntry(folder + backup, name, connection);
            nwclient::DeleteServerFile(folder + temporary, connection);
            throw Exception(QStringLiteral("Can't move temporary file to destination file."));
        }
        ReportStatus(QStringLiteral("%1 file updated. %2 changes made to file.").arg(FilePath).arg(changes));
    } catch (const std::exception& e) {
        ReportStatus(ExceptionMessage(e));
    }
}
