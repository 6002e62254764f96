#pragma once
// A compiled help file (.chm) opened for reading through chmlib.
//
// chmlib trusts the file's directory: a damaged one can make it read past
// its buffers or loop for ever. So the directory is checked here first
// (headers, chunk bounds, every entry, the chunk chain and the index tree)
// and a file that fails is rejected with a ChmError; chmlib only ever sees
// a directory it can walk safely.
#include "helpviewer/chm/ChmFormat.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

struct chmFile;

class ChmFile {
public:
    // Opens the file; throws ChmError saying why it cannot be read.
    explicit ChmFile(const QString& path);
    ~ChmFile();
    ChmFile(const ChmFile&) = delete;
    ChmFile& operator=(const ChmFile&) = delete;

    QString path() const { return m_path; }

    // The paths of the stored files ("/start.htm", "::DataSpace/NameList"),
    // folders left out, in directory order.
    QStringList files() const;
    // Names ignore letter case; "start.htm" and "\start.htm" mean
    // "/start.htm"; "%20" and the like are decoded.
    bool contains(const QString& name) const;
    // A stored file's bytes; throws ChmError when it is missing or cannot
    // be read whole.
    QByteArray read(const QString& name) const;

    const chm::SystemInfo& systemInfo() const { return m_system; }
    const QMap<quint32, QString>& contextMap() const { return m_contexts; }
    // The topic of a context number ("/connections.htm"); empty when the
    // file maps no topic to it.
    QString topicForContext(quint32 context) const;

    // "start.htm", "/start.htm#x", "a%20b.htm" -> "/start.htm", "/a b.htm".
    static QString normalName(const QString& name);

private:
    QString m_path;
    chmFile* m_handle = nullptr;
    chm::SystemInfo m_system;
    QMap<quint32, QString> m_contexts;
};
