/*
 * Splits mask texts and server paths and compares them part by part. SplitFileMasks feeds two
 * matchers: MatchesMaskList looks at the name alone, MatchesPathList at volume, folder and name
 * separately, and both leave the comparison to MatchWildcard. ApplyWildcardName works the other
 * way round, walking a pattern and a name side by side to build a new name.
 */
#include "netware/FileMatch.h"

#include "foundation/Words.h"
#include "platform/nwwire/WildcardMatch.h"

namespace {

// Characters outside ASCII stay as they are, so sameChar tells their upper and lower case apart.
QChar upper(QChar c)
{
    return c.unicode() < 0x80 ? c.toUpper() : c;
}

bool sameChar(QChar a, QChar b)
{
    return upper(a) == upper(b);
}

// The part after the last path delimiter.
QString namePart(const QString& path)
{
    // '/' also ends a folder here, whereas SplitServerPath cuts at '\' and ':' alone. Without a
    // delimiter the cut is -1 and the whole text is the name.
    qsizetype cut = std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
    return path.mid(cut + 1);
}

} // namespace

QStringList SplitFileMasks(const QString& maskText, bool keepEmpty)
{
    QString text = maskText.trimmed();
    // A text of delimiters alone is not empty at this point and ends as an empty list, without the
    // "*.*" default.
    if (text.isEmpty())
        return keepEmpty ? QStringList() : QStringList{QStringLiteral("*.*")};
    static const QString delimiters = QStringLiteral(",;");
    QStringList masks;
    int count = CountWords(text, delimiters);
    for (int n = 1; n <= count; ++n) {
        QString mask = ExtractWord(n, text, delimiters).trimmed();
        if (!mask.isEmpty())
            masks << mask;
    }
    return masks;
}

bool MatchesFileMasks(const QString& fileName, const QString& maskText)
{
    return MatchesMaskList(SplitFileMasks(maskText, false), fileName);
}

bool MatchesServerPathMasks(const QString& path, const QString& maskText)
{
    return MatchesPathList(SplitFileMasks(maskText, false), path);
}

// Scans from the end: the first delimiter met starts the name, and the scan goes on to the nearest
// ':' for the volume. In VOL:DIR\F.TXT nameCut is 7 and colon 3, so the folder is the 4 characters
// "DIR\". When ':' is met first, both positions are equal and the folder is empty.
TServerPathParts SplitServerPath(const QString& path)
{
    TServerPathParts parts;
    qsizetype nameCut = -1, colon = -1, lastSlash = -1;
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        QChar c = path[i];
        if (nameCut < 0 && (c == u'\\' || c == u':')) {
            nameCut = i;
            lastSlash = c == u'\\' ? i : -1;
            if (c == u':') {
                colon = i;
                break;
            }
        } else if (nameCut >= 0 && c == u':') {
            colon = i;
            break;
        }
    }
    if (nameCut >= 0)
        parts.NamePart = path.mid(nameCut + 1);
    if (colon >= 0) {
        parts.VolumePart = path.left(colon + 1);
        parts.FolderPart = path.mid(colon + 1, nameCut - colon);
        // Makes VOL:\DIR\F.TXT and VOL:DIR\F.TXT give the same folder, so they match the same
        // masks.
        if (parts.FolderPart.startsWith(u'\\'))
            parts.FolderPart.remove(0, 1);
    } else if (lastSlash >= 0) {
        parts.FolderPart = path.left(lastSlash + 1);
    }
    if (nameCut < 0)
        parts.NamePart = path;
    return parts;
}

void SplitServerPath(const QString& path, QString& volumePart, QString& folderPart, QString& namePart)
{
    TServerPathParts p = SplitServerPath(path);
    volumePart = p.VolumePart;
    folderPart = p.FolderPart;
    namePart = p.NamePart;
}

bool MatchesPathList(const QStringList& masks, const QString& path)
{
    // Tested before the masks, so an empty path matches even an empty mask list.
    if (path.isEmpty())
        return true;
    TServerPathParts p = SplitServerPath(path);
    for (const QString& mask : masks) {
        TServerPathParts m = SplitServerPath(mask);
        if (MatchWildcard(p.VolumePart, m.VolumePart) && MatchWildcard(p.FolderPart, m.FolderPart) &&
            MatchWildcard(p.NamePart, m.NamePart))
            return true;
    }
    return false;
}

bool MatchesMaskList(const QStringList& masks, const QString& fileName)
{
    if (fileName.isEmpty())
        return true;
    QString name = namePart(fileName);
    for (const QString& mask : masks)
        if (MatchWildcard(name, namePart(mask)))
            return true;
    return false;
}

bool MatchWildcard(const QString& name, const QString& mask)
{
    return nwwire::matchesWildcard(name, mask, nwwire::ConsoleMask);
}

QString ApplyWildcardName(const QString& name, const QString& pattern)
{
    if (pattern.isEmpty() || pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
        return name;
    QString result;
    qsizetype n = 0;
    // The pattern's literal characters from p up to its end or its next
    // wildcard.
    auto literalsFrom = [&](qsizetype p) {
        while (p < pattern.size() && pattern[p] != u'*' && pattern[p] != u'?')
            result += pattern[p++];
    };
    for (qsizetype p = 0; p < pattern.size(); ++p) {
        QChar pc = pattern[p];
        if (pc == u'*') {
            if (n >= name.size())
                break;
            // '*' takes one name character before it looks for the pattern's next one, so .TXT
            // with *.BAK gives .TXT.BAK.
            result += name[n++];
            bool patternEnds = p + 1 >= pattern.size();
            while (n < name.size() && (patternEnds || !sameChar(name[n], pattern[p + 1])))
                result += name[n++];
            if (patternEnds)
                break;
            // Written from the pattern whether or not the name had it: README with *.BAK gives
            // README.BAK.
            result += pattern[p + 1];
            if (n >= name.size()) {
                literalsFrom(p + 2);
                break;
            }
            ++n; // the name character that matched the pattern's
            ++p;
            continue;
        }
        // Once the name is used up, literals are still added up to the next wildcard: AB with
        // ABCD? gives ABCD.
        if (n >= name.size()) {
            literalsFrom(p);
            break;
        }
        // A literal replaces the name character at its position, so both sides advance together.
        // Name characters left when the pattern ends are dropped.
        result += pc == u'?' ? name[n] : pc;
        ++n;
    }
    return result;
}
