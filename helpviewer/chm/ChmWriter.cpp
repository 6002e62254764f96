#include "helpviewer/chm/ChmWriter.h"

#include "helpviewer/chm/ChmError.h"

#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kChunkSize = 0x1000;
constexpr int kQuickRefDensity = 2;              // a quick reference every 5 entries
constexpr int kQuickRefInterval = 1 + (1 << kQuickRefDensity);
constexpr int kListingHeaderSize = 0x14;         // "PMGL" chunk header
constexpr int kIndexHeaderSize = 0x08;           // "PMGI" chunk header
constexpr int kItsfHeaderSize = 0x60;
constexpr int kHeaderSection0Size = 0x18;
constexpr int kItspHeaderSize = 0x54;
constexpr int kMaxPathLength = 512;              // what readers accept
constexpr quint32 kLanguageId = 0x409;

struct Entry {
    QByteArray name;   // UTF-8
    quint64 offset = 0;
    quint64 length = 0;
};

void putWord(QByteArray& out, qsizetype at, quint16 value)
{
    qToLittleEndian(value, out.data() + at);
}

void appendDword(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendQword(QByteArray& out, quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}

// A GUID as the format stores it: the first three fields little-endian.
void appendGuid(QByteArray& out, quint32 a, quint16 b, quint16 c, const char (&rest)[9])
{
    appendDword(out, a);
    char bytes[2];
    qToLittleEndian(b, bytes);
    out.append(bytes, 2);
    qToLittleEndian(c, bytes);
    out.append(bytes, 2);
    out.append(rest, 8);
}

// The format's variable-length integer: 7 bits a byte, most significant
// first, the high bit set on all but the last byte.
void appendEncInt(QByteArray& out, quint64 value)
{
    char bytes[10];
    int count = 0;
    do {
        bytes[count++] = char(value & 0x7f);
        value >>= 7;
    } while (value != 0);
    for (int i = count - 1; i >= 0; --i)
        out.append(char(bytes[i] | (i > 0 ? 0x80 : 0)));
}

// Readers compare names as strcasecmp does: byte by byte, ASCII letters
// folded to lower case.
bool nameLess(const QByteArray& a, const QByteArray& b)
{
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = quint8(fold(a[i])), y = quint8(fold(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

QString normalPath(QString path)
{
    path.replace(u'\\', u'/');
    if (!path.startsWith(u'/') && !path.startsWith(QStringLiteral("::")))
        path.prepend(u'/');
    return path;
}

// "::DataSpace/NameList": the names of the content sections, here only the
// uncompressed one.
QByteArray nameList()
{
    const QString name = QStringLiteral("Uncompressed");
    QByteArray out(4, '\0');
    QByteArray names;
    char bytes[2];
    qToLittleEndian(quint16(name.size()), bytes);
    names.append(bytes, 2);
    for (const QChar c : name) {
        qToLittleEndian(c.unicode(), bytes);
        names.append(bytes, 2);
    }
    names.append(2, '\0');
    out.append(names);
    putWord(out, 0, quint16(out.size() / 2));
    putWord(out, 2, 1);
    return out;
}

// One directory chunk, a listing or an index, filled with entries from
// first on as long as they and the quick references fit; returns the chunk
// and advances first past the entries it took.
QByteArray makeChunk(const QList<QByteArray>& encoded, qsizetype& first, bool listing)
{
    const int headerSize = listing ? kListingHeaderSize : kIndexHeaderSize;
    QByteArray body;
    QList<quint16> quickRefs;
    qsizetype count = 0;
    for (qsizetype i = first; i < encoded.size(); ++i) {
        // Entries 5, 10, ... get a quick reference; the count takes a word.
        const qsizetype refsWithIt = count / kQuickRefInterval;
        if (headerSize + body.size() + encoded[i].size() + 2 + 2 * refsWithIt > kChunkSize)
            break;
        if (count > 0 && count % kQuickRefInterval == 0)
            quickRefs.append(quint16(body.size()));
        body.append(encoded[i]);
        ++count;
    }
    if (count == 0)
        throw ChmError(QStringLiteral("A directory entry does not fit into a chunk"));
    first += count;

    QByteArray chunk(kChunkSize, '\0');
    const qsizetype freeSpace = kChunkSize - headerSize - body.size();
    memcpy(chunk.data(), listing ? "PMGL" : "PMGI", 4);
    qToLittleEndian(quint32(freeSpace), chunk.data() + 4);
    if (listing) {
        // The chain of listing chunks is linked once they are all made.
        qToLittleEndian(quint32(0), chunk.data() + 8);
        qToLittleEndian(qint32(-1), chunk.data() + 12);
        qToLittleEndian(qint32(-1), chunk.data() + 16);
    }
    memcpy(chunk.data() + headerSize, body.constData(), size_t(body.size()));
    // Written backwards from the end: the entry count, then the offsets of
    // every fifth entry from the first entry.
    putWord(chunk, kChunkSize - 2, quint16(count));
    for (qsizetype r = 0; r < quickRefs.size(); ++r)
        putWord(chunk, kChunkSize - 4 - 2 * r, quickRefs[r]);
    return chunk;
}

} // namespace

void ChmWriter::addFile(const QString& path, const QByteArray& data)
{
    const QString normal = normalPath(path);
    for (File& file : m_files) {
        if (file.path.compare(normal, Qt::CaseInsensitive) == 0) {
            file.data = data;
            return;
        }
    }
    m_files.append({normal, data});
}

QByteArray ChmWriter::build() const
{
    // The files with the format's own, then the folders as empty entries.
    QList<File> files = m_files;
    files.append({chm::kSystemFile, chm::encodeSystem(m_system)});
    if (!m_contexts.isEmpty()) {
        const chm::ContextMapFiles map = chm::encodeContextMap(m_contexts);
        files.append({chm::kContextMapFile, map.map});
        files.append({chm::kStringsFile, map.strings});
    }
    files.append({QStringLiteral("::DataSpace/NameList"), nameList()});

    QList<Entry> entries;
    QByteArray content;
    QMap<QString, QString> folders;   // folded name -> name as first written
    for (const File& file : files) {
        entries.append({file.path.toUtf8(), quint64(content.size()), quint64(file.data.size())});
        content.append(file.data);
        if (!file.path.startsWith(u'/'))
            continue;
        for (qsizetype slash = file.path.indexOf(u'/'); slash >= 0; slash = file.path.indexOf(u'/', slash + 1))
        {
            const QString folder = file.path.left(slash + 1);
            if (!folders.contains(folder.toLower()))
                folders.insert(folder.toLower(), folder);
        }
    }
    for (const QString& folder : folders)
        entries.append({folder.toUtf8(), 0, 0});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return nameLess(a.name, b.name); });

    QList<QByteArray> encoded;
    for (const Entry& entry : entries) {
        if (entry.name.size() > kMaxPathLength)
            throw ChmError(QStringLiteral("The path %1 is longer than %2 bytes").arg(QString::fromUtf8(entry.name)).arg(kMaxPathLength));
        QByteArray bytes;
        appendEncInt(bytes, quint64(entry.name.size()));
        bytes.append(entry.name);
        appendEncInt(bytes, 0);   // the uncompressed section
        appendEncInt(bytes, entry.offset);
        appendEncInt(bytes, entry.length);
        encoded.append(bytes);
    }

    // Listing chunks, chained; readers look a name up from the root, so
    // more than one listing chunk needs an index chunk that names the first
    // entry of each.
    QList<QByteArray> chunks;
    QList<qsizetype> firstEntries;
    for (qsizetype next = 0; next < encoded.size();) {
        firstEntries.append(next);
        chunks.append(makeChunk(encoded, next, true));
    }
    const qint32 listingCount = qint32(chunks.size());
    for (qint32 i = 0; i < listingCount; ++i) {
        qToLittleEndian(qint32(i - 1), chunks[i].data() + 12);
        qToLittleEndian(qint32(i + 1 < listingCount ? i + 1 : -1), chunks[i].data() + 16);
    }
    qint32 indexRoot = -1;
    if (listingCount > 1) {
        QList<QByteArray> indexEntries;
        for (qint32 i = 0; i < listingCount; ++i) {
            const QByteArray& name = entries[firstEntries[i]].name;
            QByteArray bytes;
            appendEncInt(bytes, quint64(name.size()));
            bytes.append(name);
            appendEncInt(bytes, quint64(i));
            indexEntries.append(bytes);
        }
        qsizetype taken = 0;
        chunks.append(makeChunk(indexEntries, taken, false));
        if (taken != indexEntries.size())
            throw ChmError(QStringLiteral("Too many files for one directory index chunk"));
        indexRoot = listingCount;
    }

    const quint64 directoryOffset = kItsfHeaderSize + kHeaderSection0Size;
    const quint64 directoryLength = kItspHeaderSize + quint64(chunks.size()) * kChunkSize;
    const quint64 contentOffset = directoryOffset + directoryLength;
    const quint64 fileSize = contentOffset + quint64(content.size());

    QByteArray out;
    out.reserve(qsizetype(fileSize));
    out.append("ITSF", 4);
    appendDword(out, 3);
    appendDword(out, kItsfHeaderSize);
    appendDword(out, 1);
    appendDword(out, 0);   // time stamp: none, so that builds are reproducible
    appendDword(out, kLanguageId);
    appendGuid(out, 0x7C01FD10, 0x7BAA, 0x11D0, "\x9E\x0C\x00\xA0\xC9\x22\xE6\xEC");
    appendGuid(out, 0x7C01FD11, 0x7BAA, 0x11D0, "\x9E\x0C\x00\xA0\xC9\x22\xE6\xEC");
    appendQword(out, kItsfHeaderSize);
    appendQword(out, kHeaderSection0Size);
    appendQword(out, directoryOffset);
    appendQword(out, directoryLength);
    appendQword(out, contentOffset);

    appendDword(out, 0x01FE);
    appendDword(out, 0);
    appendQword(out, fileSize);
    appendDword(out, 0);
    appendDword(out, 0);

    out.append("ITSP", 4);
    appendDword(out, 1);
    appendDword(out, kItspHeaderSize);
    appendDword(out, 0x0A);
    appendDword(out, kChunkSize);
    appendDword(out, kQuickRefDensity);
    appendDword(out, indexRoot < 0 ? 1 : 2);   // depth of the index tree
    appendDword(out, quint32(indexRoot));
    appendDword(out, 0);                        // first listing chunk
    appendDword(out, quint32(listingCount - 1)); // last listing chunk
    appendDword(out, quint32(-1));
    appendDword(out, quint32(chunks.size()));
    appendDword(out, kLanguageId);
    appendGuid(out, 0x5D02926A, 0x212E, 0x11D0, "\x9D\xF9\x00\xA0\xC9\x22\xE6\xEC");
    appendDword(out, kItspHeaderSize);
    appendDword(out, quint32(-1));
    appendDword(out, quint32(-1));
    appendDword(out, quint32(-1));
    for (const QByteArray& chunk : chunks)
        out.append(chunk);
    out.append(content);
    return out;
}

void ChmWriter::write(const QString& fileName) const
{
    const QByteArray bytes = build();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ChmError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    file.write(bytes);
    if (!file.commit())
        throw ChmError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}
