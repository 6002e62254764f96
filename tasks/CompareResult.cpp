/*
 * Compares a server's snapshot with a base snapshot and collects the differences as result rows.
 * The constructor makes four passes, for modules, parameters, configuration files and search
 * paths; each reads the two sets and fills its own lists, so no pass depends on another. Modules
 * and parameters are "name=value" texts matched by name through the entry helpers, while files and
 * search paths are looked up by the sets themselves. Configuration texts are normalised first, so
 * spacing and letter case make no difference.
 */
#include "tasks/CompareResult.h"

#include <QRegularExpression>

#include <algorithm>

namespace compare_status {
QString Different() { return QStringLiteral("Different"); }
QString Additional() { return QStringLiteral("Additional"); }
QString Missing() { return QStringLiteral("Missing"); }
QString Newer() { return QStringLiteral("Newer"); }
QString Older() { return QStringLiteral("Older"); }
} // namespace compare_status

QString EntryNameOf(const QString& entry)
{
    // Only the first "=" separates: "A=B=C" has the name "A" and the value "B=C". An entry without
    // one is all name and has an empty value.
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? entry : entry.left(eq);
}

QString EntryValueOf(const QString& entry)
{
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

QString EntryValueOf(const QStringList& entries, const QString& name)
{
    // The first match wins when a name occurs twice. A missing name and an entry with an empty
    // value give the same answer, so callers can't tell them apart.
    for (const QString& entry : entries)
        if (EntryNameOf(entry).compare(name, Qt::CaseInsensitive) == 0)
            return EntryValueOf(entry);
    return {};
}

QStringList NormalizeConfigLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        QString kept;
        kept.reserve(line.size());
        // Spaces inside a line go as well, not just those at its ends: "LOAD  TCPIP " becomes
        // "LOADTCPIP".
        for (QChar c : line)
            if (c.unicode() > 32)
                kept.append(c);
        if (!kept.isEmpty())
            lines.append(kept);
    }
    return lines;
}

bool SameConfigFileText(const QString& left, const QString& right)
{
    const QStringList a = NormalizeConfigLines(left);
    const QStringList b = NormalizeConfigLines(right);
    // Lines are compared pair by pair, so the same lines in another order count as different;
    // blank lines are already gone and don't affect the count.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

TCompareResult::TCompareResult(const QString& serverName, const TCompareSet& current, const TCompareSet& base)
    : ServerName(serverName)
{
    CompareModules(current, base);
    CompareParameters(current, base);
    CompareConfigFiles(current, base);
    CompareSearchPaths(current, base);
}

void TCompareResult::CompareModules(const TCompareSet& current, const TCompareSet& base)
{
    for (const QString& entry : current.Modules) {
        const QString info = EntryValueOf(entry);
        const QString baseInfo = EntryValueOf(base.Modules, EntryNameOf(entry));
        // Covers a module absent from the base and one listed there without info; neither leaves
        // anything to parse.
        if (baseInfo.isEmpty()) {
            NewerModules.append(entry);
            continue;
        }
        // Identical info is settled here, before any parsing.
        if (baseInfo == info)
            continue;
        double version = 0, baseVersion = 0;
        QDate date, baseDate;
        QString description;
        ParseModuleInfo(info, version, date, description);
        ParseModuleInfo(baseInfo, baseVersion, baseDate, description);
        // Versions are compared as whole units, so equality doesn't rest on floating-point values.
        const qint64 units = ModuleVersionUnits(version), baseUnits = ModuleVersionUnits(baseVersion);
        // The version decides first and the date only breaks a tie: a higher version with an older
        // date is newer. Info that differs in the description alone lands in neither list.
        if (units != baseUnits)
            (units > baseUnits ? NewerModules : OlderModules).append(entry);
        else if (date != baseDate)
            (date > baseDate ? NewerModules : OlderModules).append(entry);
    }
    for (const QString& entry : base.Modules)
        if (EntryValueOf(current.Modules, EntryNameOf(entry)).isEmpty())
            MissingModules.append(entry);
}

void TCompareResult::CompareParameters(const TCompareSet& current, const TCompareSet& base)
{
    // Without this, an empty base would make every parameter that has a value look changed.
    if (base.Parameters.isEmpty())
        return;
    // Runs over the current side only: a parameter missing from the base counts as changed if it
    // has a value, while one found only in the base isn't listed. Values are compared with case.
    for (const QString& entry : current.Parameters)
        if (EntryValueOf(base.Parameters, EntryNameOf(entry)) != EntryValueOf(entry))
            ChangedParameters.append(entry);
}

void TCompareResult::CompareConfigFiles(const TCompareSet& current, const TCompareSet& base)
{
    auto result = [](const TCfgFileData& file, const QString& status, int baseId) {
        return TCfgFileCompareResult{file.NameAndPath(), file.Name(), file.Extension(), status, file.NWOrDOSPath(), baseId};
    };
    for (qsizetype i = 0; i < current.ConfigFileCount(); ++i) {
        const TCfgFileData& file = current.GetConfigFile(i);
        qsizetype at = 0;
        if (!base.FindConfigFile(file.NameAndPath(), at))
            FileResults.append(result(file, compare_status::Additional(), -1));
        else if (!SameConfigFileText(file.GetText(), base.GetConfigFile(at).GetText()))
            FileResults.append(result(file, compare_status::Different(), base.GetConfigFile(at).Id()));
    }
    // Files on both sides were settled by the first loop, so this one adds only those the current
    // set lacks.
    for (qsizetype i = 0; i < base.ConfigFileCount(); ++i) {
        const TCfgFileData& file = base.GetConfigFile(i);
        qsizetype at = 0;
        if (!current.FindConfigFile(file.NameAndPath(), at))
            FileResults.append(result(file, compare_status::Missing(), -1));
    }
    // Mixes the rows of both loops into one order by path, ignoring case; being stable, it leaves
    // rows with equal paths in the order they were added.
    std::stable_sort(FileResults.begin(), FileResults.end(), [](const auto& a, const auto& b) {
        return a.NameAndPath.compare(b.NameAndPath, Qt::CaseInsensitive) < 0;
    });
}

void TCompareResult::CompareSearchPaths(const TCompareSet& current, const TCompareSet& base)
{
    // Required by the lookups but not read afterwards: a path that only moved to another position
    // is no difference.
    qsizetype at = 0;
    for (qsizetype i = 0; i < current.SearchPathCount(); ++i) {
        const TSearchPathData& path = current.GetSearchPath(i);
        if (!base.FindSearchPath(path.Path, at))
            SearchPathResults.append({compare_status::Additional(), QString::number(path.No), path.GetTypeText(), path.Path});
    }
    for (qsizetype i = 0; i < base.SearchPathCount(); ++i) {
        const TSearchPathData& path = base.GetSearchPath(i);
        if (!current.FindSearchPath(path.Path, at))
            SearchPathResults.append({compare_status::Missing(), QString(), path.GetTypeText(), path.Path});
    }
}
