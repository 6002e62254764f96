/*
 * Reads a help project, an INI-like text with sections, and compiles the files it names into one
 * help file. load() goes through the text once, collecting options, files and context numbers, and
 * resolves the aliases only afterwards, when all names are known. compile() then reads the listed
 * files from the project's folder and hands them to ChmWriter with the options and the context
 * map. Both report failures by throwing ChmError, so a project that load() returns has passed its
 * checks.
 */
#include "helpviewer/chm/HelpProject.h"

#include "helpviewer/chm/ChmError.h"
#include "helpviewer/chm/ChmWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Brings a path to the form relative to the root, so that names from different sections can be
// compared: "\topics\a.htm" becomes "topics/a.htm".
QString cleanRelative(QString path)
{
    path.replace(u'\\', u'/');
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return path;
}

} // namespace

HelpProject HelpProject::load(const QString& projectFile)
{
    QFile file(projectFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw ChmError(QStringLiteral("Cannot read the help project %1: %2").arg(projectFile, file.errorString()));
    HelpProject project;
    project.folder = QFileInfo(projectFile).absolutePath();
    // Names in the project are resolved against its own folder, not the current directory.
    const QDir folder(project.folder);
    const auto where = [&](int line) { return QStringLiteral("%1:%2: ").arg(projectFile).arg(line); };

    // Anchored at both ends, so anything after the number makes the line an error.
    static const QRegularExpression define(QStringLiteral("^#define\\s+(\\S+)\\s+(\\S+)$"));
    QMap<QString, quint32> numbers;                 // context names from [MAP]
    QList<std::pair<int, QString>> aliasLines;      // line, "name=topic"
    QString section;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        // Each line is decoded by itself, so one that is not valid UTF-8 does not change how the
        // others are read.
        const QString line = chm::decodeHelpText(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Section names ignore case. Lines of an unknown section, or before the first one,
            // match no branch below and are skipped.
            section = line.mid(1, line.size() - 2).trimmed().toUpper();
            continue;
        }
        if (section == QStringLiteral("OPTIONS")) {
            const qsizetype equals = line.indexOf(u'=');
            if (equals < 0)
                throw ChmError(where(lineNumber) + QStringLiteral("an option needs a value"));
            const QString key = line.left(equals).trimmed().toLower();
            const QString value = line.mid(equals + 1).trimmed();
            // Options with other keys are ignored.
            if (key == QStringLiteral("title"))
                project.options.title = value;
            else if (key == QStringLiteral("default topic"))
                project.options.defaultTopic = cleanRelative(value);
            else if (key == QStringLiteral("contents file"))
                project.options.contentsFile = cleanRelative(value);
            else if (key == QStringLiteral("index file"))
                project.options.indexFile = cleanRelative(value);
        } else if (section == QStringLiteral("FILES")) {
            const QString name = cleanRelative(line);
            if (!QFileInfo(folder.filePath(name)).isFile())
                throw ChmError(where(lineNumber) + QStringLiteral("the file %1 does not exist").arg(name));
            project.files.append(name);
        } else if (section == QStringLiteral("MAP")) {
            const QRegularExpressionMatch match = define.match(line);
            bool ok = false;
            // Base 0 follows the C prefixes: "0x10" is 16, "010" is 8 and "10" is 10. A number
            // that does not fit 32 bits clears ok, as does a line that does not match.
            const quint32 number = match.hasMatch() ? match.captured(2).toUInt(&ok, 0) : 0;
            if (!ok)
                throw ChmError(where(lineNumber) + QStringLiteral("expected \"#define <name> <number>\""));
            numbers.insert(match.captured(1), number);
        } else if (section == QStringLiteral("ALIAS")) {
            // Kept for later with its line number, because [ALIAS] may come before the [MAP] and
            // [FILES] it refers to.
            aliasLines.append({lineNumber, line});
        }
    }

    for (const auto& [aliasLine, text] : aliasLines) {
        const qsizetype equals = text.indexOf(u'=');
        // Without "=" the index is -1 and left() returns the whole line, which then serves as the
        // name in the error below.
        const QString name = text.left(equals).trimmed();
        const QString topic = cleanRelative(text.mid(equals + 1).trimmed());
        if (equals < 0 || !numbers.contains(name))
            throw ChmError(where(aliasLine) + QStringLiteral("the alias %1 names no context of [MAP]").arg(name));
        if (!project.files.contains(topic, Qt::CaseInsensitive))
            throw ChmError(where(aliasLine) + QStringLiteral("the topic %1 is not one of [FILES]").arg(topic));
        // If two aliases lead to the same number, the later line wins.
        project.contexts.insert(numbers.value(name), topic);
    }
    // Checked after the loop, since these files need not be listed in [FILES]; compile() adds them
    // itself. An option left empty is allowed.
    for (const QString& name : {project.options.contentsFile, project.options.indexFile}) {
        if (!name.isEmpty() && !QFileInfo(folder.filePath(name)).isFile())
            throw ChmError(QStringLiteral("%1: the file %2 does not exist").arg(projectFile, name));
    }
    if (!project.options.defaultTopic.isEmpty() && !project.files.contains(project.options.defaultTopic, Qt::CaseInsensitive))
        throw ChmError(QStringLiteral("%1: the default topic %2 is not one of [FILES]").arg(projectFile, project.options.defaultTopic));
    return project;
}

void HelpProject::compile(const QString& outputFile) const
{
    ChmWriter writer;
    const QDir dir(folder);
    QStringList stored = files;
    // Adds the contents and index files unless already listed. The comparison ignores case as
    // ChmWriter does, so neither is read twice, even when both options name the same file.
    for (const QString& name : {options.contentsFile, options.indexFile})
        if (!name.isEmpty() && !stored.contains(name, Qt::CaseInsensitive))
            stored.append(name);
    for (const QString& name : stored) {
        QFile input(dir.filePath(name));
        if (!input.open(QIODevice::ReadOnly))
            throw ChmError(QStringLiteral("Cannot read %1: %2").arg(input.fileName(), input.errorString()));
        writer.addFile(name, input.readAll());
    }
    writer.setSystemInfo(options);
    writer.setContextMap(contexts);
    // Comes last, so an input that cannot be read throws before the output file is touched.
    writer.write(outputFile);
}
