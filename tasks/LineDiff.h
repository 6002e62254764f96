#pragma once
// The difference of two line sequences as the shortest list of changes in
// text order (Myers' O(ND) search in linear space). Lines are compared by
// their keys: equal keys are equal lines, nothing else is.
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

struct TDiffChange {
    enum Kind { Add, Delete, Modify };
    Kind kind = Modify;
    int x = 0; // position in the left sequence
    int y = 0; // position in the right sequence
    int range = 0; // lines; a modify replaces range left lines by range right lines
    bool operator==(const TDiffChange&) const = default;
};

// Matched index pairs of a longest common subsequence, ascending.
struct TLineMatch {
    int left = 0;
    int right = 0;
};

// Every distinct key gets one number, the same on both sides.
void NumberLineKeys(const QStringList& left, const QStringList& right, std::vector<int>& a, std::vector<int>& b);
std::vector<TLineMatch> LongestCommonLines(const std::vector<int>& a, const std::vector<int>& b);
// Between two matches: a modify over the lines both sides replaced, then a
// delete or an add over the rest.
QList<TDiffChange> ChangesFromMatches(const std::vector<TLineMatch>& matches, int leftCount, int rightCount);
QList<TDiffChange> DiffLines(const QStringList& leftKeys, const QStringList& rightKeys);
