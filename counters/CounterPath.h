#pragma once
// Counter paths: the text by which a counter is named everywhere, object,
// counter and optionally instances joined by "|" ("LAN|TotalTxPacketCount|0,1"),
// with "/sec" appended when the counter's per-second rate is meant.
#include <QString>

struct TCounterPathParts {
    QString object;
    QString counter;
    QString instance; // one or more instances separated by ","
    bool perSec = false;
};

// "/sec"
QString PerSecSuffix();

// Object|Counter[|Instance][/sec]; empty (before the suffix) when all
// three are empty.
QString MakeCounterPath(const QString& object, const QString& counter, const QString& instance, bool perSec);
// Whether the path ends in the per-second suffix (its first occurrence has
// to end the text); rest is the path without it.
bool SplitPerSec(const QString& path, QString* rest);
// The suffix, then the first three "|"-separated words (runs of "|" count
// as one separator, each word at most 256 characters).
TCounterPathParts SplitCounterPath(const QString& path);
// "Object(inst1, inst2)\Counter" or "Object\Counter", with "/sec" when asked
// for and the path carries it.
QString FormatCounterPath(const QString& path, bool withPerSec);
QString AppendPerSec(const QString& name, bool perSec);
// "OES.Memory\Free" -> "OES|Memory|Free"
QString DottedToCounterPath(const QString& text);
