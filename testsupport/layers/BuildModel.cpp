/*
 * Turns the reply that CMake's file API left in a build folder into a list of targets, each with
 * its own source files and the project libraries it links. Reading goes from the newest index to
 * the code model it names, then to one JSON file per target. Targets are first gathered by id, and
 * a second pass turns dependency ids into library names. The first file that cannot be read ends
 * the whole read, so a caller gets no partial model.
 */
#include "testsupport/layers/BuildModel.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The caller must pass a valid error pointer, since it is written without a check. A parse failure
// and a file whose top level is an array are both refused.
std::optional<QJsonObject> ReadObject(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (!document.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object (%2)").arg(path, parse.errorString());
        return std::nullopt;
    }
    return document.object();
}

// Executables, module libraries and utility targets give false, so they never end up in another
// target's linked set.
bool IsLibraryType(const QString& type)
{
    return type == QLatin1String("STATIC_LIBRARY") || type == QLatin1String("SHARED_LIBRARY")
        || type == QLatin1String("OBJECT_LIBRARY") || type == QLatin1String("INTERFACE_LIBRARY");
}

} // namespace

std::optional<BuildModel> BuildModel::Read(const QString& buildDir, QString* error)
{
    const QDir reply(buildDir + QStringLiteral("/.cmake/api/v1/reply"));
    // Index files are named so that the newest sorts last.
    const QStringList indexes = reply.entryList({QStringLiteral("index-*.json")}, QDir::Files, QDir::Name);
    if (indexes.isEmpty()) {
        *error = QStringLiteral("no code model in %1: configure the build folder with cmake first")
                     .arg(reply.path());
        return std::nullopt;
    }
    const auto index = ReadObject(reply.filePath(indexes.last()), error);
    if (!index)
        return std::nullopt;
    // A missing key yields an empty object at each step, so a gap anywhere in this chain ends as
    // an empty string and the one check below catches it.
    const QString codemodelFile = index->value(QStringLiteral("reply")).toObject()
                                      .value(QStringLiteral("codemodel-v2")).toObject()
                                      .value(QStringLiteral("jsonFile")).toString();
    if (codemodelFile.isEmpty()) {
        *error = QStringLiteral("the reply in %1 holds no code model").arg(reply.path());
        return std::nullopt;
    }
    const auto codemodel = ReadObject(reply.filePath(codemodelFile), error);
    if (!codemodel)
        return std::nullopt;
    const QJsonArray configurations = codemodel->value(QStringLiteral("configurations")).toArray();
    if (configurations.isEmpty()) {
        *error = QStringLiteral("the code model of %1 has no configuration").arg(buildDir);
        return std::nullopt;
    }

    BuildModel model;
    const QJsonObject paths = codemodel->value(QStringLiteral("paths")).toObject();
    model.sourceDir = paths.value(QStringLiteral("source")).toString();
    const QDir sourceRoot(model.sourceDir);
    // The build folder may sit inside the source tree: nothing below it is a source.
    const QString buildPrefix = sourceRoot.relativeFilePath(paths.value(QStringLiteral("build")).toString()) + u'/';

    // Keeps the dependency ids beside the target until all targets are known, because a target may
    // depend on one listed after it.
    struct Raw {
        BuildTarget target;
        QStringList dependencyIds;
    };
    QHash<QString, Raw> byId;
    // Only the first configuration is read; with a multi-configuration generator the others are
    // ignored.
    for (const QJsonValue entry : configurations.first().toObject().value(QStringLiteral("targets")).toArray()) {
        const auto object = ReadObject(reply.filePath(entry.toObject().value(QStringLiteral("jsonFile")).toString()), error);
        if (!object)
            return std::nullopt;
        Raw raw;
        raw.target.name = object->value(QStringLiteral("name")).toString();
        raw.target.isLibrary = IsLibraryType(object->value(QStringLiteral("type")).toString());
        for (const QJsonValue source : object->value(QStringLiteral("sources")).toArray()) {
            const QJsonObject file = source.toObject();
            const QString path = file.value(QStringLiteral("path")).toString();
            // With the source in /p and the build in /p/build the prefix is "build/":
            // "build/gen.cpp" is dropped, while "build-tools/a.cpp" stays because of the slash.
            if (file.value(QStringLiteral("isGenerated")).toBool() || QDir::isAbsolutePath(path)
                || path.startsWith(buildPrefix) || path.startsWith(QLatin1String("../")))
                continue;
            raw.target.sources << path;
        }
        for (const QJsonValue dependency : object->value(QStringLiteral("dependencies")).toArray())
            raw.dependencyIds << dependency.toObject().value(QStringLiteral("id")).toString();
        byId.insert(object->value(QStringLiteral("id")).toString(), raw);
    }
    // A target's dependencies already name everything it links through
    // others; only libraries with files of their own count as the project's.
    for (const Raw& raw : std::as_const(byId)) {
        BuildTarget target = raw.target;
        for (const QString& id : raw.dependencyIds) {
            const auto found = byId.constFind(id);
            // Source lists are complete by now. A library whose files are all generated or outside
            // the tree has an empty list and is left out, as is an id with no entry.
            if (found != byId.constEnd() && found->target.isLibrary && !found->target.sources.isEmpty())
                target.linked.insert(found->target.name);
        }
        model.targets << target;
    }
    // QHash iterates in no fixed order, so sorting by name keeps the result the same from run to
    // run.
    std::sort(model.targets.begin(), model.targets.end(),
              [](const BuildTarget& a, const BuildTarget& b) { return a.name < b.name; });
    return model;
}
