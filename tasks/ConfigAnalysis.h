#pragma once
// What the multiple-server configuration analysis makes of its
// comparisons: the rows of its four tables, the texts of module versions,
// the base choices, and the SET-parameter task prepared from the
// parameter rows.
#include "tasks/CompareResult.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// 5.7003 gives "5.70C" (revision 3 as the third letter), 6.5 gives "6.50".
QString FormatModuleVersion(double version);
// "5.70C 6/25/04": the version and the date in the locale's short form;
// empty for an empty info.
QString FormatModuleVersionDate(const QString& info);

struct TModuleRow {
    QString Server, Status, Module, Description, Version, BaseVersion;
};
struct TParameterRow {
    QString Server, Parameter, Value, BaseValue;
};
struct TFileRow {
    QString Server, Status, Extension, Name, Path, NameAndPath;
    int BaseId = -1;
};
struct TSearchPathRow {
    QString Server, Status, No, PathType, Path;
};

struct TAnalysisRows {
    QList<TModuleRow> Modules;
    QList<TParameterRow> Parameters;
    QList<TFileRow> Files;
    QList<TSearchPathRow> SearchPaths;
    // One server's rows: newer, older and missing modules, the changed
    // parameters, and with files the files and search paths. A row that
    // does not read is left out.
    void Add(const TCompareResult& result, const TCompareSet& base, bool withFiles);
};

// A base choice of the list: "1,<snapshot>" or "0,<server>".
struct TBaseChoice {
    bool stored = false;
    QString name;
    QString Text() const { return QStringLiteral("%1,%2").arg(stored ? 1 : 0).arg(name); }
    static TBaseChoice FromText(const QString& text);
};

// "New task", else "New task %d" with the first free number from 1.
QString MakeNewTaskName(const QStringList& existing);

// The SET lines and servers of the "Update server sets" task. With the
// base's values: Parameter=BaseValue of every row that has one, for the
// ticked servers. With a chosen server's values: that server's rows
// Parameter=Value, for the ticked servers without it and with the base
// server (when the base is a server).
struct TSetTaskPlan {
    QStringList Lines;
    QStringList Servers;
};
TSetTaskPlan PlanSetUpdate(const QList<TParameterRow>& rows, const QStringList& ticked, bool useBase,
                           const QString& chosenServer, const QString& baseServer);
