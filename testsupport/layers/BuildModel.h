#pragma once
// The build's targets as CMake itself describes them: the code model of the
// file API reply in a build folder configured with a codemodel-v2 query.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct BuildTarget {
    QString name;
    bool isLibrary = false;
    // Files of the source tree, relative to it; generated files left out.
    QStringList sources;
    // Every library of the project it links, directly or through others.
    QSet<QString> linked;
};

class BuildModel {
public:
    // Reads the newest reply of buildDir; nullopt with the reason in error.
    static std::optional<BuildModel> Read(const QString& buildDir, QString* error);

    QString sourceDir;
    QList<BuildTarget> targets;
};
