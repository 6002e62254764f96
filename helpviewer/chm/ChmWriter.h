#pragma once
// Writes a compiled help file (.chm) whose files all lie in the
// uncompressed content section, which every reader of the format reads.
// Help files here are small, so the missing compression costs little, and
// there is no compiler for the compressed section on this platform.
#include "helpviewer/chm/ChmFormat.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

class ChmWriter {
public:
    // A file of the help file under its path ("/start.htm"; a missing
    // leading "/" is added, "\" becomes "/"). Paths ignore letter case; a
    // second file of the same path replaces the first.
    void addFile(const QString& path, const QByteArray& data);
    void setSystemInfo(const chm::SystemInfo& info) { m_system = info; }
    // Context numbers and their topics ("connections.htm").
    void setContextMap(const QMap<quint32, QString>& topics) { m_contexts = topics; }

    // The whole file. Throws ChmError when a path is too long for the
    // format or the directory outgrows one index chunk.
    QByteArray build() const;
    // build(), written to a temporary file and renamed into place.
    void write(const QString& fileName) const;

private:
    struct File {
        QString path;
        QByteArray data;
    };
    QList<File> m_files;
    chm::SystemInfo m_system;
    QMap<quint32, QString> m_contexts;
};
