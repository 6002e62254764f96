#pragma once
// The consolidated values of one counter of a set, kept beside its trend
// files in "<set>/consolidated/<name hash>.tcv": per closed day the day's
// and its 24 hours' summaries, with the stamp of the archived block and the
// day file they were made from.
//
// A cache only: the trend database makes it again from the day files and
// the archive whenever a day is missing in it, its stamp no longer matches
// or its record fails its checksum. A file is replaced by writing a
// temporary one beside it and renaming it over, so a crash leaves either
// the old file, the new one, or a stray temporary one that nothing reads.
#include "monitor/trenddb/TrendSummary.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <map>

struct TConsolidatedDay {
    // What the day was made from: its archived block and its day file
    // (0 when there is none).
    quint64 archiveStamp = 0;
    quint64 dayFileStamp = 0;
    TTrendSummary day;
    std::array<TTrendSummary, 24> hours;

    static TConsolidatedDay FromMinutes(const qint32* values, bool percent);
    bool operator==(const TConsolidatedDay&) const = default;
};

class TConsolidatedFile {
public:
    using Days = std::map<QByteArray, TConsolidatedDay>;

    // The file of a counter (letter case ignored) in a set folder.
    static QString PathOf(const QString& setFolder, const QString& counter);
    // The days whose records pass their checks; nothing from a file that is
    // missing, of another counter, version or form.
    static Days Read(const QString& path, const QString& counter);
    // Replaces the file; raises the file error.
    static void Write(const QString& path, const QString& counter, const Days& days);
};
