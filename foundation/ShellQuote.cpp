#include "foundation/ShellQuote.h"

QString ShellQuote(const QString& text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('\'');
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            quoted += QLatin1String("'\\''");
        else
            quoted += c;
    }
    quoted += QLatin1Char('\'');
    return quoted;
}

namespace {

// Characters of a user name the shell's tilde expansion accepts unquoted.
bool isTildeUserChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'
        || u == '.';
}

} // namespace

QString ShellQuotePath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return ShellQuote(path);
    qsizetype end = 1;
    while (end < path.size() && path.at(end) != QLatin1Char('/')) {
        if (!isTildeUserChar(path.at(end)))
            return ShellQuote(path); // not a tilde prefix: keep it literal
        ++end;
    }
    // The slash after the prefix must stay unquoted too, or the shell does
    // not expand the tilde.
    if (end < path.size())
        ++end;
    const QString prefix = path.left(end);
    const QString rest = path.mid(end);
    return rest.isEmpty() ? prefix : prefix + ShellQuote(rest);
}

QString JoinRemotePath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}
