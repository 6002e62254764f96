#pragma once
// One server's snapshot compared with a base snapshot: modules newer,
// older or missing, SET values that differ, configuration files that
// differ or exist on one side only, search paths on one side only.
#include "tasks/CompareSet.h"

#include <QList>
#include <QString>
#include <QStringList>

// The status texts of the result rows.
namespace compare_status {
QString Different();
QString Additional();
QString Missing();
QString Newer();
QString Older();
} // namespace compare_status

struct TCfgFileCompareResult {
    QString NameAndPath;
    QString Name;
    QString Extension;
    QString Status; // Different, Additional or Missing
    QString Path;
    int BaseId = -1; // the base file's id for Different
};

struct TSearchPathCompareResult {
    QString Status; // Additional or Missing
    QString No; // the compared position for Additional, empty for Missing
    QString PathType;
    QString Path;
};

class TCompareResult {
public:
    // Runs the whole comparison; the snapshots stay the caller's. Throws
    // when a module info holds a date that is no number.
    TCompareResult(const QString& serverName, const TCompareSet& current, const TCompareSet& base);

    QString ServerName;
    QStringList NewerModules; // newer than the base's, or absent from it
    QStringList OlderModules;
    QStringList MissingModules; // base entries
    QStringList ChangedParameters;
    QList<TCfgFileCompareResult> FileResults; // sorted by NameAndPath
    QList<TSearchPathCompareResult> SearchPathResults;

private:
    void CompareModules(const TCompareSet& current, const TCompareSet& base);
    void CompareParameters(const TCompareSet& current, const TCompareSet& base);
    void CompareConfigFiles(const TCompareSet& current, const TCompareSet& base);
    void CompareSearchPaths(const TCompareSet& current, const TCompareSet& base);
};

// The value after the first "=" of the first entry named name (case
// ignored); empty when there is none.
QString EntryValueOf(const QStringList& entries, const QString& name);
QString EntryNameOf(const QString& entry);
QString EntryValueOf(const QString& entry);

// Lines without characters of code 32 or less, empty ones dropped.
QStringList NormalizeConfigLines(const QString& text);
// Equal after normalising, letters compared ignoring case.
bool SameConfigFileText(const QString& left, const QString& right);
