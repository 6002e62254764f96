/*
 * Reads chart style files into name and value pairs and writes such files from ready lines.
 * ReadStyleFile takes a bounded amount of bytes and passes them to ParseStyleText, which splits
 * and checks them line by line. The first bad line throws, so a caller gets all the entries or
 * none.
 */
#include "trendcommon/StyleFile.h"

#include "foundation/AnsiLinesFile.h"

#include "platform/CodePages.h"

#include <QFile>
#include <QSaveFile>

namespace {

bool IsDamagedCharacter(QChar c)
{
    // Tabs occur in hand-edited files; every other control character
    // means the bytes are no text.
    return c.unicode() < 0x20 && c != QLatin1Char('\t');
}

} // namespace

std::vector<TStyleEntry> ParseStyleText(const QByteArray& bytes, const QString& fileName)
{
    // Repeated here because callers can pass bytes that did not come through ReadStyleFile.
    if (bytes.size() > kMaxStyleFileSize)
        throw EStyleFileError(QStringLiteral("Style file \"%1\" is larger than %2 bytes")
                                  .arg(fileName)
                                  .arg(kMaxStyleFileSize));
    const QString text = platform::codepages::fromAnsi(bytes);
    std::vector<TStyleEntry> entries;
    int lineNumber = 0;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype stop = start;
        while (stop < size && text[stop] != QLatin1Char('\r') && text[stop] != QLatin1Char('\n'))
            ++stop;
        ++lineNumber;
        const QStringView line = QStringView(text).mid(start, stop - start);
        // Length and characters are checked before the search for "=", so a line that would be
        // skipped can still refuse the file.
        if (line.size() > kMaxStyleLineLength)
            throw EStyleFileError(QStringLiteral("Style file \"%1\", line %2: the line is longer than %3 characters")
                                      .arg(fileName)
                                      .arg(lineNumber)
                                      .arg(kMaxStyleLineLength));
        for (QChar c : line)
            if (IsDamagedCharacter(c))
                throw EStyleFileError(QStringLiteral("Style file \"%1\", line %2: the line is damaged "
                                                     "(control character %3)")
                                          .arg(fileName)
                                          .arg(lineNumber)
                                          .arg(c.unicode()));
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line that starts with "=" has no name and is skipped. Only the first "=" splits:
        // "a=b=c" gives "a" and "b=c", and "a=" an empty value. Spaces are kept.
        if (equals > 0)
            entries.emplace_back(line.left(equals).toString(), line.mid(equals + 1).toString());
        // CR LF is one line end; otherwise its LF would count as another empty line.
        if (stop + 1 < size && text[stop] == QLatin1Char('\r') && text[stop + 1] == QLatin1Char('\n'))
            ++stop;
        // At the end of the text this passes size and ends the loop, so a final line end adds no
        // empty line.
        start = stop + 1;
    }
    return entries;
}

std::vector<TStyleEntry> ReadStyleFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EStyleFileError(QStringLiteral("Cannot open style file \"%1\": %2").arg(fileName, file.errorString()));
    // One byte over the bound tells a file that is too large.
    const QByteArray bytes = file.read(kMaxStyleFileSize + 1);
    // A failed read also returns bytes, perhaps none, so only the error state tells it from a
    // short or empty file.
    if (file.error() != QFileDevice::NoError)
        throw EStyleFileError(QStringLiteral("Cannot read style file \"%1\": %2").arg(fileName, file.errorString()));
    return ParseStyleText(bytes, fileName);
}

void WriteStyleFile(const QString& fileName, const QStringList& lines)
{
    const QString error = WriteAnsiLinesFile(fileName, lines);
    if (!error.isEmpty())
        throw EStyleFileError(QStringLiteral("Cannot write style file \"%1\": %2").arg(fileName, error));
}
