#pragma once
// Two texts aligned line by line for a side-by-side view: pairs of
// unchanged lines, deleted lines opposite fillers, changed lines opposite
// each other, inserted lines opposite fillers. Lines that differ only in
// spaces, tabs or letter case are equal.
#include "tasks/LineDiff.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class TDiffLineKind { Unchanged, Deleted, Changed, Inserted };

struct TAlignedLine {
    QString text; // empty for a filler
    int lineNo = 0; // 1-based in its own text; 0 for a filler
    TDiffLineKind kind = TDiffLineKind::Unchanged;
};

struct TDiffAlignment {
    QList<TAlignedLine> left;
    QList<TAlignedLine> right; // as many as left
    QList<int> diffStarts; // ascending indexes where a coloured block begins
    int deleted = 0;
    int changed = 0;
    int inserted = 0;
};

// Lines at CR, LF or CR LF; an empty text has none, a final line break
// ends the last line.
QStringList SplitTextLines(const QString& text);
// Spaces and tabs removed, the rest in lower case.
QString DiffLineKey(const QString& line);
// The views built from the change list (in text order).
TDiffAlignment FillViews(const QStringList& left, const QStringList& right, const QList<TDiffChange>& changes);
TDiffAlignment AlignTexts(const QString& leftText, const QString& rightText);
