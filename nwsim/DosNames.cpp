/*
 * Checks names against the DOS and the long name rules and derives a free 8.3 name from a long
 * one. generateDosName() first tries the upper-cased name through isValidDosName(), then builds
 * one from cleaned() parts and a counter. The caller has to supply the taken names in upper case,
 * since they are compared exactly.
 */
#include "nwsim/DosNames.h"

#include "platform/nwwire/WildcardMatch.h"

namespace nwsim {

namespace {

bool isDosChar(QChar c)
{
    if (c.unicode() < 0x21 || c.unicode() == 0x7F)
        return false;
    return !QStringLiteral(".\"/\\[]:;|=,+*?<>").contains(c);
}

QString cleaned(const QString& part, int max)
{
    QString out;
    for (QChar c : part) {
        if (out.size() == max)
            break;
        if (c == u' ' || c == u'.')
            continue;
        out += isDosChar(c) && c.unicode() < 0x80 ? c : QChar(u'_');
    }
    return out;
}

} // namespace

bool isValidDosName(const QString& name)
{
    if (name.isEmpty() || name != name.toUpper())
        return false;
    qsizetype dot = name.indexOf(u'.');
    QString base = dot < 0 ? name : name.left(dot);
    QString ext = dot < 0 ? QString() : name.mid(dot + 1);
    // "README." is refused for its empty extension; in "A.B.C" the second dot falls into the
    // extension and fails isDosChar() below.
    if (base.isEmpty() || base.size() > 8 || ext.size() > 3 || (dot >= 0 && ext.isEmpty()))
        return false;
    for (QChar c : base + ext)
        if (!isDosChar(c) || c.unicode() >= 0x80)
            return false;
    return true;
}

QString generateDosName(const QString& longName, const QSet<QString>& taken)
{
    QString upper = longName.toUpper();
    if (isValidDosName(upper) && !taken.contains(upper))
        return upper;
    // A leading dot starts no extension: .PROFILE is all base and becomes PROFIL~1.
    qsizetype dot = upper.lastIndexOf(u'.');
    QString base = cleaned(dot > 0 ? upper.left(dot) : upper, 8);
    QString ext = dot > 0 ? cleaned(upper.mid(dot + 1), 3) : QString();
    if (base.isEmpty())
        base = QStringLiteral("NONAME");
    for (int n = 1;; ++n) {
        QString tail = QStringLiteral("~%1").arg(n);
        // "QUARTERLY REPORT.TXT" has the base QUARTERL and gives QUARTE~1.TXT; a longer counter
        // shortens the base, as in QUART~10.TXT.
        QString candidate = base.left(8 - tail.size()) + tail;
        if (!ext.isEmpty())
            candidate += u'.' + ext;
        if (!taken.contains(candidate))
            return candidate;
    }
}

bool isValidLongName(const QString& name)
{
    if (name.isEmpty() || name.size() > 255)
        return false;
    bool onlyDots = true;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            return false;
        if (c != u'.')
            onlyDots = false;
    }
    return !onlyDots;
}

bool matchesPattern(const QString& name, const QString& pattern)
{
    return nwwire::matchesWildcard(name, pattern, nwwire::ServerPattern);
}

} // namespace nwsim
