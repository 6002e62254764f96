/*
 * Lays out a server's categories and parameters as a command file and writes it to disk.
 * SaveSetCommands does the reading and saving; SetCommandsText touches neither server nor disk and
 * works on whatever reads it is given. The categories must be the list the reads were numbered
 * against, since a parameter finds its heading by position.
 */
#include "netware/setparams/SetCommandFile.h"

#include "foundation/Exception.h"
#include "netware/BusyBracket.h"
#include "platform/CodePages.h"

#include <QLocale>
#include <QSaveFile>

QByteArray SetCommandsText(const QString& serverName, const QDateTime& when, const QStringList& categories,
                           const QList<TSetRead>& parameters)
{
    QStringList lines;
    QLocale locale = QLocale::system();
    lines << QStringLiteral("# Commands stored by Kalmora ") + locale.toString(when.date(), QLocale::ShortFormat) +
                 u' ' + locale.toString(when.time(), QLocale::LongFormat);
    lines << QStringLiteral("# Server: ") + serverName;
    lines << QStringLiteral("# ") + QString(57, u'-');
    for (int c = 0; c < categories.size(); ++c) {
        lines << QStringLiteral("#") << QStringLiteral("# ") + categories[c] << QStringLiteral("#");
        // Groups by category whatever order the reads came in; a read whose Category is no
        // position in categories gets no line.
        for (const TSetRead& r : parameters)
            if (r.Category == c && !r.Cmd.ValueText.isEmpty())
                lines << QStringLiteral("SET ") + r.Cmd.Name + QStringLiteral(" = ") + r.Cmd.ValueText;
    }
    QByteArray out;
    for (const QString& l : lines)
        out += platform::codepages::toAnsi(l) + "\r\n";
    return out;
}

void SaveSetCommands(ConnRef ref, const QString& fileName, bool includeHidden)
{
    TBusyBracket busy;
    QStringList categories;
    ReadSetCategories(ref, categories);
    // Without categories no parameter would find a heading, so the parameters are not asked for.
    QList<TSetRead> parameters = categories.isEmpty() ? QList<TSetRead>() : ReadSetParameters(ref, -1, includeHidden);
    QByteArray text = SetCommandsText(GetConnServerName(ref), QDateTime::currentDateTime(), categories, parameters);
    QSaveFile file(fileName);
    // A short write counts as a failure too; without commit() QSaveFile leaves an existing file as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw Exception(QStringLiteral("Unable to write %1 (%2)").arg(fileName, file.errorString()));
}
