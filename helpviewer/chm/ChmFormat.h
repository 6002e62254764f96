#pragma once
// The internal files of a compiled help file that the viewer reads besides
// the topics: "/#SYSTEM" (title, default topic, contents and index files)
// and the context map "/#IVB" with its strings "/#STRINGS".
#include <QByteArray>
#include <QMap>
#include <QString>

namespace chm {

inline const QString kSystemFile = QStringLiteral("/#SYSTEM");
inline const QString kContextMapFile = QStringLiteral("/#IVB");
inline const QString kStringsFile = QStringLiteral("/#STRINGS");

struct SystemInfo {
    QString contentsFile;  // "kl7.hhc", relative to the root
    QString indexFile;
    QString defaultTopic;
    QString title;
};

// "/#SYSTEM": a version DWORD (3), then records of a code WORD, a length
// WORD and the NUL-terminated text (codes 0 contents, 1 index, 2 default
// topic, 3 title). Other codes are skipped when read.
QByteArray encodeSystem(const SystemInfo& info);
// Tolerant: a record that runs past the end ends the reading.
SystemInfo decodeSystem(const QByteArray& data);

// "/#IVB": a DWORD byte count, then pairs of DWORDs (context number, offset
// of the topic's name in "/#STRINGS"); "/#STRINGS": NUL-terminated names
// after a leading NUL. Topic names are relative to the root ("start.htm").
struct ContextMapFiles {
    QByteArray map;
    QByteArray strings;
};
ContextMapFiles encodeContextMap(const QMap<quint32, QString>& topics);
// Pairs whose offsets fall outside the strings are left out.
QMap<quint32, QString> decodeContextMap(const QByteArray& map, const QByteArray& strings);

// Text of the help file (names, sitemaps): UTF-8 when it is valid UTF-8,
// else Windows-1252, as older help files are.
QString decodeHelpText(const QByteArray& bytes);

} // namespace chm
