#pragma once
// A help project (.hhp) and its compilation into a help file.
//
// The project is the usual INI-like text:
//   [OPTIONS]  Title=, Default topic=, Contents file=, Index file=
//   [FILES]    one topic (or style sheet, picture) per line, relative to
//              the project's folder
//   [MAP]      #define <name> <context number>
//   [ALIAS]    <name>=<topic>
// Blank lines and lines starting with ";" are ignored.
#include "helpviewer/chm/ChmFormat.h"

#include <QMap>
#include <QString>
#include <QStringList>

struct HelpProject {
    QString folder;                   // the project's folder
    chm::SystemInfo options;
    QStringList files;                // as listed, "/" separated
    QMap<quint32, QString> contexts;  // context number -> topic

    // Reads and checks a project: every listed file, the contents and index
    // files and every aliased topic must exist, every alias must name a
    // defined context. Throws ChmError naming the file and line.
    static HelpProject load(const QString& projectFile);

    // Writes the help file (the contents and index files are stored even
    // when [FILES] does not list them). Throws ChmError.
    void compile(const QString& outputFile) const;
};
