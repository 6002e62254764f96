/*
 * Unpacks and formats module versions held as one number, and cuts the extension from a name.
 */
#include "console/pages/nlm/NlmObject.h"

void TNlmObject::SetVersion(qint64 v)
{
    Major = std::uint32_t(v / 10000);
    Minor = std::uint32_t((v / 100) % 100);
    Revision = std::uint32_t(v % 100);
}

QString TNlmObject::VersionAsStr() const
{
    return FormatModuleVersion(Version());
}

QString TNlmObject::Extension() const
{
    qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : Name.mid(dot);
}

QString FormatModuleVersion(qint64 v)
{
    if (v < 0)
        v = 0;
    int revision = int(v % 100);
    // 64 is the code before "A": 51203 has revision 3, so the text is "5.12 C".
    QChar letter = revision == 0 ? QLatin1Char(' ') : QChar(64 + revision);
    return QStringLiteral("%1.%2 %3").arg(v / 10000).arg((v / 100) % 100, 2, 10, QLatin1Char('0')).arg(letter);
}
