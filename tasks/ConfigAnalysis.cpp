/*
 * Turns the comparison of servers with a base into display rows, and those rows into the input of
 * a SET-parameter task. Add appends one server's result, so repeated calls on the same
 * TAnalysisRows gather several servers in one set of tables. The parameter rows collected there
 * have the form that PlanSetUpdate reads to build its lines. The two format functions supply the
 * version cells of the module rows.
 */
#include "tasks/ConfigAnalysis.h"

#include <QLocale>

#include <cmath>

QString FormatModuleVersion(double version)
{
    // Rounded, not truncated: a double slightly below 5.7003 would otherwise lose a unit and show
    // the letter before. 57003 splits into 5, 70 and 3, and 64 + 3 is the code of 'C'.
    const qint64 units = std::llround(version * 10000);
    const int major = int(units / 10000);
    const int minor = int((units % 10000) / 100);
    const int revision = int(units % 100);
    QString text = QStringLiteral("%1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0'));
    // Letters end with Z at 26; a higher revision is written in digits, so 6.5030 gives "6.5030",
    // and revision 0 adds nothing.
    if (revision > 0 && revision <= 26)
        text += QChar(64 + revision);
    else if (revision > 26)
        text += QString::number(revision);
    return text;
}

QString FormatModuleVersionDate(const QString& info)
{
    if (info.isEmpty())
        return {};
    double version = 0;
    QDate date;
    QString description;
    ParseModuleInfo(info, version, date, description);
    return FormatModuleVersion(version) + QLatin1Char(' ') + QLocale().toString(date, QLocale::ShortFormat);
}

void TAnalysisRows::Add(const TCompareResult& result, const TCompareSet& base, bool withFiles)
{
    auto module = [&](const QString& entry, int kind) {
        // The row is complete before append takes it, so an exception while parsing leaves no
        // partial row and the next entries are still handled.
        try {
            const QString name = EntryNameOf(entry);
            const QString baseInfo = EntryValueOf(base.Modules, name);
            QString status = kind == 1 ? compare_status::Newer() : kind == 2 ? compare_status::Older() : compare_status::Missing();
            // Without info in the base there is nothing to compare with, so this overrides the
            // status chosen from kind.
            if (baseInfo.isEmpty())
                status = compare_status::Additional();
            double version = 0;
            QDate date;
            QString description;
            ParseModuleInfo(EntryValueOf(entry), version, date, description);
            Modules.append({result.ServerName.left(40), status, name.left(60), description.left(120),
                            kind == 3 ? QString() : FormatModuleVersionDate(EntryValueOf(entry)),
                            FormatModuleVersionDate(baseInfo)});
        } catch (const std::exception&) {
            // a row that does not read is left out
        }
    };
    for (const QString& entry : result.NewerModules)
        module(entry, 1);
    for (const QString& entry : result.OlderModules)
        module(entry, 2);
    for (const QString& entry : result.MissingModules)
        module(entry, 3);
    for (const QString& entry : result.ChangedParameters)
        Parameters.append({result.ServerName.left(40), EntryNameOf(entry).left(60), EntryValueOf(entry).left(40),
                           EntryValueOf(base.Parameters, EntryNameOf(entry)).left(40)});
    if (!withFiles)
        return;
    for (const TCfgFileCompareResult& file : result.FileResults)
        Files.append({result.ServerName.left(40), file.Status, file.Extension.left(20), file.Name.left(60),
                      file.Path.left(60), file.NameAndPath, file.BaseId});
    for (const TSearchPathCompareResult& path : result.SearchPathResults)
        SearchPaths.append({result.ServerName.left(30), path.Status, path.No.left(6), path.PathType, path.Path.left(100)});
}

TBaseChoice TBaseChoice::FromText(const QString& text)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    // Only the first comma separates: "1,Lab,old" keeps "Lab,old" as the name. Without a comma,
    // left(-1) yields the whole text and the name stays empty.
    return {text.left(comma).trimmed() == QLatin1String("1"), comma < 0 ? QString() : text.mid(comma + 1)};
}

QString MakeNewTaskName(const QStringList& existing)
{
    auto taken = [&](const QString& name) { return existing.contains(name, Qt::CaseInsensitive); };
    QString name = QStringLiteral("New task");
    for (int n = 1; taken(name); ++n)
        name = QStringLiteral("New task %1").arg(n);
    return name;
}

TSetTaskPlan PlanSetUpdate(const QList<TParameterRow>& rows, const QStringList& ticked, bool useBase,
                           const QString& chosenServer, const QString& baseServer)
{
    TSetTaskPlan plan;
    plan.Servers = ticked;
    if (useBase) {
        for (const TParameterRow& row : rows)
            if (!row.BaseValue.isEmpty())
                plan.Lines << row.Parameter + QLatin1Char('=') + row.BaseValue;
        return plan;
    }
    for (const TParameterRow& row : rows)
        if (row.Server.compare(chosenServer, Qt::CaseInsensitive) == 0)
            plan.Lines << row.Parameter + QLatin1Char('=') + row.Value;
    // A base server takes the chosen server's place: ticked A, B, C with B chosen and base S gives
    // S, A, C. B is the source of the values and needs no update.
    if (!baseServer.isEmpty()) {
        if (!plan.Servers.contains(baseServer, Qt::CaseInsensitive))
            plan.Servers.prepend(baseServer);
        plan.Servers.removeIf([&](const QString& s) { return s.compare(chosenServer, Qt::CaseInsensitive) == 0; });
    }
    return plan;
}
