#pragma once
// Keeps the libraries to what they declare: every header a library's file
// includes belongs to the library itself or to one it links, and no chain
// of links and includes leads from a library back to itself.
#include "testsupport/layers/BuildModel.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct IncludeSite {
    QString file;       // relative to the source tree
    int line = 0;
    QString header;     // as the include names it
    QString library;    // the library the file belongs to
    QStringList owners; // the libraries the header belongs to
};

struct LayerReport {
    // Includes of headers of libraries that the including one does not link.
    QList<IncludeSite> undeclared;
    // Each cycle as its steps, "kal_a links kal_b" or "kal_a includes ... at file:line".
    QList<QStringList> cycles;
    // The longest chain of links, from the library that links the most below it.
    QStringList longestChain;
    // The number of the project's libraries each executable links.
    QMap<QString, int> linkedCounts;
};

class LayerCheck {
public:
    static LayerReport Run(const BuildModel& model);
    // The findings, one line each, for a failing test's message.
    static QString DescribeFindings(const LayerReport& report);
    // The longest chain and the counts of the named programs.
    static QString DescribeShape(const LayerReport& report, const QStringList& programs);
};
