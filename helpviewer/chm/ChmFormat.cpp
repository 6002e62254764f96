/*
 * Converts the help file's internal tables between bytes and Qt types, with integers little-endian
 * on any host. The encoders build on the append helpers. The decoders check bounds before calling
 * wordAt or dwordAt, and pass text through decodeHelpText. Damaged input yields fewer values, not
 * an error.
 */
#include "helpviewer/chm/ChmFormat.h"

#include "platform/CodePages.h"

#include <QStringDecoder>
#include <QtEndian>

namespace chm {

namespace {

void appendWord(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendDword(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// The caller must have checked that two bytes lie at offset; nothing is checked here.
quint16 wordAt(const QByteArray& data, qsizetype offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

quint32 dwordAt(const QByteArray& data, qsizetype offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

void appendRecord(QByteArray& out, quint16 code, const QString& text)
{
    // An empty text gets no record, and decodeSystem then leaves that field empty, so the value
    // survives the round trip.
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toUtf8() + '\0';
    appendWord(out, code);
    // The length counts the NUL: the title "Help" gives code 3, length 5 and five bytes of text,
    // nine bytes in all.
    appendWord(out, quint16(bytes.size()));
    out.append(bytes);
}

QString textOfRecord(const QByteArray& record)
{
    const qsizetype end = record.indexOf('\0');
    return decodeHelpText(end < 0 ? record : record.left(end));
}

} // namespace

QByteArray encodeSystem(const SystemInfo& info)
{
    QByteArray out;
    appendDword(out, 3);
    appendRecord(out, 0, info.contentsFile);
    appendRecord(out, 1, info.indexFile);
    appendRecord(out, 2, info.defaultTopic);
    appendRecord(out, 3, info.title);
    return out;
}

SystemInfo decodeSystem(const QByteArray& data)
{
    SystemInfo info;
    // Skips the version, which is not checked; data of fewer than eight bytes yields an empty
    // SystemInfo.
    qsizetype offset = 4;
    while (offset + 4 <= data.size()) {
        const quint16 code = wordAt(data, offset);
        const quint16 length = wordAt(data, offset + 2);
        offset += 4;
        if (offset + length > data.size())
            break;
        const QByteArray record = data.mid(offset, length);
        offset += length;
        switch (code) {
        case 0: info.contentsFile = textOfRecord(record); break;
        case 1: info.indexFile = textOfRecord(record); break;
        case 2: info.defaultTopic = textOfRecord(record); break;
        case 3: info.title = textOfRecord(record); break;
        default: break;
        }
    }
    return info;
}

ContextMapFiles encodeContextMap(const QMap<quint32, QString>& topics)
{
    ContextMapFiles files;
    // The leading NUL makes offset 0 the empty name. Topics "a.htm" and "b.htm" therefore start at
    // 1 and 7, and the byte count in the map is 16.
    files.strings.append('\0');
    QByteArray pairs;
    for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
        appendDword(pairs, it.key());
        appendDword(pairs, quint32(files.strings.size()));
        files.strings.append(it.value().toUtf8());
        files.strings.append('\0');
    }
    appendDword(files.map, quint32(pairs.size()));
    files.map.append(pairs);
    return files;
}

QMap<quint32, QString> decodeContextMap(const QByteArray& map, const QByteArray& strings)
{
    QMap<quint32, QString> topics;
    if (map.size() < 4)
        return topics;
    // The stored count may claim more than is there, so the smaller end wins; an incomplete last
    // pair is ignored.
    const qsizetype end = qMin<qsizetype>(map.size(), 4 + qsizetype(dwordAt(map, 0)));
    for (qsizetype offset = 4; offset + 8 <= end; offset += 8) {
        const quint32 context = dwordAt(map, offset);
        const quint32 nameOffset = dwordAt(map, offset + 4);
        if (nameOffset >= quint32(strings.size()))
            continue;
        const qsizetype nameEnd = strings.indexOf('\0', nameOffset);
        // A last name without its NUL runs to the end of the strings.
        const QByteArray name = strings.mid(nameOffset, nameEnd < 0 ? -1 : nameEnd - nameOffset);
        if (!name.isEmpty())
            topics.insert(context, decodeHelpText(name));
    }
    return topics;
}

QString decodeHelpText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString runs the conversion, which must happen before hasError() is asked.
    // Being stateless, the decoder counts a sequence cut off at the end as an error.
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return platform::codepages::fromAnsi(bytes);
}

} // namespace chm
