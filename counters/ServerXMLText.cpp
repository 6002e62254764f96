/*
 * Reads XML files whose content may be followed by a long run of zero bytes. ReadServerXMLText
 * probes single bytes to estimate the used length and then loads only about that much. A failed
 * open or read gives it an empty text, just as an empty file does. CleanXMLText is a separate step
 * on text already read: it cuts the text after the root element and can blank out unusual
 * characters.
 */
#include "counters/ServerXMLText.h"

#include "netware/client/ServerFiles.h"

#include <algorithm>

namespace {

bool allowedCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    static constexpr char16_t marks[] = u"\r\n /<>=\"?-_.,'~!#$%^&*()+\\|[{]};:@`";
    return u != 0 && std::char_traits<char16_t>::find(marks, std::size(marks) - 1, u) != nullptr;
}

// Reads count bytes from the position on, in the client's pieces.
nwclient::NWCCODE readBytes(nwclient::ServerFile& file, qint64 count, QByteArray& out)
{
    out.clear();
    while (out.size() < count) {
        QByteArray piece;
        const auto want = std::uint32_t(std::min<qint64>(count - out.size(), nwclient::MaxFileTransfer));
        if (nwclient::NWCCODE code = file.read(piece, want))
            return code;
        // An empty piece without an error is the end of the file. The result is then shorter than
        // count, still with code 0.
        if (piece.isEmpty())
            break;
        out += piece;
    }
    return 0;
}

} // namespace

int EstimateUsedLength(const QString& fileName)
{
    nwclient::ServerFile file;
    if (file.open(fileName, nwclient::openflags::Read) != 0)
        return -1;
    const qint64 size = file.size();
    if (size <= 256)
        return int(size);
    qint64 probe = size;
    char byte = 0;
    // Halves the offset until it meets a nonzero byte. For 4096 bytes with 1000 used, 2048 and
    // 1024 read zero and 512 does not, so the estimate is 2 * 512 + 1 = 1025. This relies on the
    // content having no zero byte at a probed offset.
    while (byte == 0 && probe > 256) {
        probe /= 2;
        file.seek(std::uint32_t(probe));
        QByteArray one;
        if (file.read(one, 1) != 0)
            return -1;
        byte = one.isEmpty() ? 0 : one.at(0);
    }
    const qint64 estimate = 2 * probe + 1;
    // For a full file the estimate can pass the end by a byte, which readBytes tolerates.
    return estimate > MaxServerXMLBytes ? -1 : int(estimate);
}

bool ReadServerXMLBytes(const QString& fileName, qint64 byteCount, QString& text, qint64& read)
{
    text.clear();
    read = 0;
    nwclient::ServerFile file;
    if (file.open(fileName, nwclient::openflags::Read) != 0)
        return false;
    // A negative count asks for the whole file; the limit below applies to it as well.
    if (byteCount < 0)
        byteCount = file.size();
    if (byteCount > MaxServerXMLBytes)
        return false;
    QByteArray bytes;
    if (readBytes(file, byteCount, bytes) != 0)
        return false;
    read = bytes.size();
    text = QString::fromLatin1(bytes);
    return true;
}

QString ReadServerXMLText(const QString& fileName)
{
    const int estimate = EstimateUsedLength(fileName);
    if (estimate < 0)
        return {};
    QString text;
    qint64 read = 0;
    if (!ReadServerXMLBytes(fileName, estimate, text, read))
        return {};
    return text;
}

QString CleanXMLText(const QString& text, bool replace)
{
    QString result = text;
    QString name;
    // State 0 is outside a name, 1 just after an opening bracket, 2 inside a name. The question
    // mark of an XML declaration drops 1 back to 0, so the declaration is passed over and the
    // root's name is taken.
    int state = 0;
    bool ended = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '<') {
            state = 1;
        } else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_') {
            if (state == 1 || state == 2) {
                name += c;
                state = 2;
            } else {
                state = 0;
            }
        } else if (u == ' ' || u == '>') {
            if (state == 2) {
                ended = true;
                break;
            }
        } else if (state == 2) {
            name += c;
        } else {
            state = 0;
        }
    }
    // Text that stops in the middle of a name gives only part of it, which must not be searched
    // for.
    if (!ended)
        name.clear();
    if (!name.isEmpty()) {
        const QString closing = QStringLiteral("</") + name + QLatin1Char('>');
        const qsizetype at = text.indexOf(closing);
        // Without a closing tag the text stays whole and untrimmed; otherwise the first match ends
        // it.
        if (at >= 0) {
            result = text.left(at + closing.size());
            // Blanks and control characters (zero bytes included) go from both ends.
            qsizetype begin = 0, end = result.size();
            while (begin < end && result.at(begin).unicode() <= ' ')
                ++begin;
            while (end > begin && result.at(end - 1).unicode() <= ' ')
                --end;
            result = result.mid(begin, end - begin);
        }
    }
    // Each character is replaced by one blank, so the length stays the same; accented letters go
    // too.
    if (replace)
        for (QChar& c : result)
            if (!allowedCharacter(c))
                c = QLatin1Char(' ');
    return result;
}
