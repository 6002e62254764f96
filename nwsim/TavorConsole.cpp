/*
 * Answers the console's "!" commands, which list a script's steps and scramble script files or
 * restore them. runCommand splits the line into a verb and an argument, turns the argument into a
 * server path and reads the whole file before it acts. A leading 0 byte tells an encoded file from
 * a plain one: scramble writes it, and both runCommand and unscramble look for it.
 */
#include "nwsim/TavorConsole.h"

#include "netware/scriptformat/AceScript.h"
#include "nwsim/SimState.h"

#include <QStringList>

namespace nwsim::tavor {

namespace {

constexpr char Key = 0x5A;

// XORs each byte with 0x5A to 0x60 by its position, starting over after seven bytes. XOR undoes
// itself, so the same call turns the bytes both ways.
QByteArray turned(const QByteArray& bytes)
{
    QByteArray out = bytes;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ char(Key + i % 7));
    return out;
}

// A bare name is looked for in SYS:SYSTEM: START.ACE becomes SYS:SYSTEM\START.ACE. An argument
// with a colon names its own volume and stays as it is.
QString scriptPath(const QString& argument)
{
    QString a = argument.trimmed();
    return a.contains(QLatin1Char(':')) ? a : QStringLiteral("SYS:SYSTEM\\") + a;
}

QString playAnswer(const TSCList& steps, const QString& name)
{
    QStringList lines{QStringLiteral("Playing %1").arg(name)};
    for (const TSCItem& s : steps.items) {
        switch (s.kind) {
        case TSCItem::Screen: lines << QStringLiteral("screen %1").arg(s.text); break;
        case TSCItem::Text: lines << QStringLiteral("type %1").arg(s.text); break;
        case TSCItem::Key: lines << QStringLiteral("key %1").arg(s.text); break;
        case TSCItem::Delay: lines << QStringLiteral("wait %1").arg(s.text); break;
        }
    }
    lines << QStringLiteral("%1 steps played").arg(steps.items.size());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QByteArray scramble(const QByteArray& plain)
{
    // Base64 output holds no 0 byte, so the one in front can only be the mark.
    return QByteArray(1, '\0') + turned(plain).toBase64();
}

std::optional<QByteArray> unscramble(const QByteArray& encoded)
{
    if (encoded.isEmpty() || encoded[0] != '\0')
        return std::nullopt;
    // Trimming lets white space around the base64 text pass; any other foreign character makes the
    // decoding fail.
    QByteArray body = encoded.mid(1).trimmed();
    auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return turned(*decoded);
}

std::optional<QString> runCommand(Server& server, ServerFiles& files, const QString& line)
{
    if (!server.system.nlms.findLoaded(QStringLiteral("TAVOR")))
        return std::nullopt;
    const QString text = line.trimmed();
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    // The verb matches in any letter case, while the argument keeps its own: "!PLAY Start.ACE"
    // gives "!play" and "Start.ACE".
    const QString verb = (space < 0 ? text : text.left(space)).toLower();
    const QString argument = space < 0 ? QString() : text.mid(space + 1).trimmed();
    if (verb == QLatin1String("!help"))
        return QStringLiteral("TAVOR commands:\n!play <script>\n!encode <path>\n!decode <path>\n!help");
    if (verb != QLatin1String("!play") && verb != QLatin1String("!encode") && verb != QLatin1String("!decode"))
        return QStringLiteral("Unknown command %1; type !help").arg(verb);
    if (argument.isEmpty())
        return QStringLiteral("%1 needs a script").arg(verb);
    const QString path = normalizeServerPath(scriptPath(argument));
    // An empty normalized path is not read and ends in the same answer as a missing file.
    std::optional<ServerFile> file = path.isEmpty() ? std::nullopt : files.read(server, path);
    if (!file)
        return QStringLiteral("Script %1 not found").arg(argument);
    // An empty file counts as plain: encoding it writes the single 0 byte, and decoding that gives
    // the empty file back.
    const bool encoded = !file->data.isEmpty() && file->data[0] == '\0';
    if (verb == QLatin1String("!play")) {
        if (encoded)
            return QStringLiteral("Script %1 is encoded; decode it first").arg(argument);
        return playAnswer(TSCList::Parse(file->data), argument);
    }
    if (verb == QLatin1String("!encode")) {
        if (encoded)
            return QStringLiteral("Script %1 is encoded already").arg(argument);
        if (!files.write(server, path, scramble(file->data)))
            return QStringLiteral("Cannot write %1").arg(argument);
        return QStringLiteral("Script %1 encoded").arg(argument);
    }
    // Only !decode comes this far. The whole text is decoded before the write, so a script that
    // fails to decode stays untouched.
    std::optional<QByteArray> plain = unscramble(file->data);
    if (!plain)
        return QStringLiteral("Script %1 is not encoded").arg(argument);
    if (!files.write(server, path, *plain))
        return QStringLiteral("Cannot write %1").arg(argument);
    return QStringLiteral("Script %1 decoded").arg(argument);
}

} // namespace nwsim::tavor
