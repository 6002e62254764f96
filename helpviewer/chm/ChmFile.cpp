/*
 * Reads compiled help files through chmlib. The constructor first has DirectoryCheck walk the
 * file's directory with its own bounded reads, and only when that passes does chmlib open the
 * file; then the system data and the context map are decoded and kept. After that, contains and
 * read look names up in chmlib's handle, and both bring them into one form with normalName first,
 * so callers may pass links as they find them. Failures to open or read are thrown as ChmError,
 * while contains answers false.
 */
#include "helpviewer/chm/ChmFile.h"

#include "helpviewer/chm/ChmError.h"

#include <QFile>
#include <QSet>
#include <QUrl>
#include <QtEndian>

#include <chm_lib.h>

#include <optional>

namespace {

constexpr qint64 kItsfHeaderSize = 0x60;
constexpr qint64 kItspHeaderSize = 0x54;
constexpr qint64 kListingHeaderSize = 0x14;
constexpr qint64 kIndexHeaderSize = 0x08;
// The chunk size comes from the file and sets how much each chunk read takes into memory, hence a
// ceiling.
constexpr quint32 kMaxChunkSize = 1 << 20;
constexpr quint64 kMaxPathLength = CHM_MAX_PATHLEN;

template <typename T>
T valueAt(const QByteArray& data, qsizetype offset)
{
    // There is no bounds check here: the caller must have read at least offset plus the size of T.
    // The data need not be aligned.
    return qFromLittleEndian<T>(data.constData() + offset);
}

// Reads one variable-length integer from [pos, end); nullopt when it runs
// past the end or does not fit 64 bits.
std::optional<quint64> readEncInt(const QByteArray& chunk, qsizetype& pos, qsizetype end)
{
    // Each byte adds seven bits, highest first, and a byte below 0x80 ends the number: 0x81 0x00
    // gives (1 << 7) | 0 = 128. Nine bytes make 63 bits, so the shift cannot lose any. pos is left
    // behind the last byte read.
    quint64 value = 0;
    for (int bytes = 0; bytes < 9; ++bytes) {
        if (pos >= end)
            return std::nullopt;
        const auto byte = quint8(chunk[pos++]);
        value = (value << 7) | (byte & 0x7f);
        if (byte < 0x80)
            return value;
    }
    return std::nullopt;
}

// The directory check: everything chmlib will walk, bounded the way it
// cannot bound itself.
class DirectoryCheck {
public:
    DirectoryCheck(QFile& file, const QString& path) : m_file(file), m_path(path) {}

    void run()
    {
        const qint64 size = m_file.size();
        const QByteArray itsf = readAt(0, kItsfHeaderSize, "header");
        if (!itsf.startsWith("ITSF"))
            fail(QStringLiteral("it is not a compiled help file"));
        const qint32 version = valueAt<qint32>(itsf, 4);
        const qint32 headerLength = valueAt<qint32>(itsf, 8);
        if ((version != 2 && version != 3) || headerLength < (version == 2 ? 0x58 : 0x60))
            fail(QStringLiteral("its header (version %1) is not supported").arg(version));
        const quint64 dirOffset = valueAt<quint64>(itsf, 0x48);
        const quint64 dirLength = valueAt<quint64>(itsf, 0x50);
        // The length is compared with what remains after the offset, because the sum of the two
        // could wrap round in 64 bits and look small. The last test also keeps the subtraction of
        // the header size below from wrapping.
        if (dirOffset > quint64(size) || dirLength > quint64(size) - dirOffset || dirLength < quint64(kItspHeaderSize))
            fail(QStringLiteral("its directory lies outside the file"));

        const QByteArray itsp = readAt(qint64(dirOffset), kItspHeaderSize, "directory header");
        if (!itsp.startsWith("ITSP") || valueAt<qint32>(itsp, 4) != 1 || valueAt<qint32>(itsp, 8) != kItspHeaderSize)
            fail(QStringLiteral("its directory header is damaged"));
        m_chunkSize = valueAt<quint32>(itsp, 0x10);
        const qint32 indexRoot = valueAt<qint32>(itsp, 0x1C);
        const qint32 indexHead = valueAt<qint32>(itsp, 0x20);
        m_chunkCount = valueAt<quint32>(itsp, 0x2C);
        if (m_chunkSize < 0x100 || m_chunkSize > kMaxChunkSize)
            fail(QStringLiteral("its directory chunk size %1 is not plausible").arg(m_chunkSize));
        m_chunksOffset = qint64(dirOffset) + kItspHeaderSize;
        // The product is formed in 64 bits; in 32, a large chunk count could wrap to a value that
        // fits.
        if (quint64(m_chunkCount) * m_chunkSize > dirLength - quint64(kItspHeaderSize))
            fail(QStringLiteral("its directory chunks lie outside the directory"));
        if (!isChunk(indexHead))
            fail(QStringLiteral("its first directory chunk %1 does not exist").arg(indexHead));

        // The listing chain, as enumeration follows it.
        QSet<qint32> listed;
        // Each chunk names the next, and -1 ends the chain. A number seen before is refused, so
        // the loop runs at most once for each chunk in the directory.
        for (qint32 chunk = indexHead; chunk != -1;) {
            if (!isChunk(chunk) || listed.contains(chunk))
                fail(QStringLiteral("its chain of directory chunks is broken"));
            listed.insert(chunk);
            chunk = checkListing(chunk);
        }
        // The index tree, as lookups descend it.
        QSet<qint32> onPath;
        // Without an index tree the root is negative, and lookups begin at the first listing
        // chunk.
        checkLookup(indexRoot <= -1 ? indexHead : indexRoot, onPath, 0);
    }

private:
    [[noreturn]] void fail(const QString& why) const
    {
        throw ChmError(QStringLiteral("Cannot read the help file %1: %2").arg(m_path, why));
    }

    QByteArray readAt(qint64 offset, qint64 length, const char* what)
    {
        if (!m_file.seek(offset))
            fail(QStringLiteral("its %1 is missing").arg(QLatin1String(what)));
        const QByteArray bytes = m_file.read(length);
        if (bytes.size() != length)
            fail(QStringLiteral("it ends inside its %1").arg(QLatin1String(what)));
        return bytes;
    }

    bool isChunk(qint32 number) const { return number >= 0 && quint32(number) < m_chunkCount; }

    QByteArray chunk(qint32 number)
    {
        return readAt(m_chunksOffset + qint64(number) * m_chunkSize, m_chunkSize, "directory");
    }

    // The entry area of a chunk: from its header to where its free space
    // begins.
    qsizetype entriesEnd(const QByteArray& data, qint64 headerSize) const
    {
        const quint32 freeSpace = valueAt<quint32>(data, 4);
        // In a chunk of 0x1000 bytes with 0xF00 free, the entries end at 0x100. More free space
        // than the chunk has behind its header would put that end inside the header or before the
        // chunk.
        if (freeSpace > m_chunkSize - headerSize)
            fail(QStringLiteral("a directory chunk claims more free space than it has"));
        return qsizetype(m_chunkSize - freeSpace);
    }

    QByteArray name(const QByteArray& data, qsizetype& pos, qsizetype end, bool mayBeEmpty) const
    {
        const std::optional<quint64> length = readEncInt(data, pos, end);
        // The length is held against the path limit before the cast, so a huge value cannot turn
        // negative and slip past the last test. chmlib copies names into a buffer of fixed size,
        // which is why the limit matters.
        if (!length || *length > kMaxPathLength || (*length == 0 && !mayBeEmpty) || qsizetype(*length) > end - pos)
            fail(QStringLiteral("a directory entry is damaged"));
        const QByteArray bytes = data.mid(pos, qsizetype(*length));
        // chmlib hands paths on as C strings, so a zero byte inside a name would cut it short.
        if (bytes.contains('\0'))
            fail(QStringLiteral("a directory entry is damaged"));
        pos += qsizetype(*length);
        return bytes;
    }

    // Checks a listing chunk's entries; returns the next chunk's number.
    qint32 checkListing(qint32 number)
    {
        const QByteArray data = chunk(number);
        if (!data.startsWith("PMGL"))
            fail(QStringLiteral("directory chunk %1 is not a listing").arg(number));
        const qsizetype end = entriesEnd(data, kListingHeaderSize);
        // An entry is a name and three numbers. One that is cut off by the end of the area fails
        // in name or readEncInt, since neither reads past end.
        for (qsizetype pos = kListingHeaderSize; pos < end;) {
            name(data, pos, end, false);
            for (int field = 0; field < 3; ++field)   // section, offset, length
                if (!readEncInt(data, pos, end))
                    fail(QStringLiteral("a directory entry is damaged"));
        }
        return valueAt<qint32>(data, 0x10);
    }

    void checkLookup(qint32 number, QSet<qint32>& onPath, int depth)
    {
        // A number outside the directory would make chmlib read a chunk
        // from wherever it points.
        if (!isChunk(number))
            fail(QStringLiteral("its directory index points outside the directory"));
        // onPath holds the index chunks between the root and this one, so meeting one again is a
        // loop. This test must come before m_checked, which already contains those chunks and
        // would let the loop pass as done. The depth limit bounds the recursion.
        if (onPath.contains(number) || depth > 64)
            fail(QStringLiteral("its directory index loops"));
        // A chunk reached from several entries is walked only once, which keeps the work in
        // proportion to the number of chunks.
        if (m_checked.contains(number))
            return;
        m_checked.insert(number);
        const QByteArray data = chunk(number);
        if (data.startsWith("PMGL")) {
            // The index may lead to a listing chunk that is not in the chain run() followed, so
            // its entries are checked here too; the next chunk it names is not needed.
            checkListing(number);
            return;
        }
        if (!data.startsWith("PMGI"))
            return;
        onPath.insert(number);
        const qsizetype end = entriesEnd(data, kIndexHeaderSize);
        for (qsizetype pos = kIndexHeaderSize; pos < end;) {
            // Unlike a listing entry, an index entry may have an empty name.
            name(data, pos, end, true);
            const std::optional<quint64> child = readEncInt(data, pos, end);
            if (!child)
                fail(QStringLiteral("a directory index entry is damaged"));
            checkLookup(qint32(*child), onPath, depth + 1);
        }
        onPath.remove(number);
    }

    QFile& m_file;
    QString m_path;
    // run() fills these from the directory header before chunk() and entriesEnd() use them.
    quint32 m_chunkSize = 0;
    quint32 m_chunkCount = 0;
    qint64 m_chunksOffset = 0;
    QSet<qint32> m_checked;   // chunks whose lookups are known to end
};

int collectFile(chmFile*, chmUnitInfo* unit, void* context)
{
    // Folders and other entries that are not files are skipped. The context is the list that
    // files() passes in.
    if ((unit->flags & CHM_ENUMERATE_FILES) != 0)
        static_cast<QStringList*>(context)->append(QString::fromUtf8(unit->path));
    return CHM_ENUMERATOR_CONTINUE;
}

} // namespace

ChmFile::ChmFile(const QString& path) : m_path(path)
{
    {
        // The block closes this QFile before chmlib opens the path for itself. When the check
        // throws, chmlib does not get to see the file.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ChmError(QStringLiteral("Cannot open the help file %1: %2").arg(path, file.errorString()));
        DirectoryCheck(file, path).run();
    }
    m_handle = chm_open(QFile::encodeName(path).constData());
    if (m_handle == nullptr)
        throw ChmError(QStringLiteral("Cannot read the help file %1").arg(path));
    try {
        if (contains(chm::kSystemFile))
            m_system = chm::decodeSystem(read(chm::kSystemFile));
        // The map is decoded together with the strings file, so one without the other leaves the
        // contexts empty.
        if (contains(chm::kContextMapFile) && contains(chm::kStringsFile))
            m_contexts = chm::decodeContextMap(read(chm::kContextMapFile), read(chm::kStringsFile));
    } catch (...) {
        // A constructor that throws gets no destructor call, so the handle has to be closed here.
        chm_close(m_handle);
        throw;
    }
}

ChmFile::~ChmFile()
{
    chm_close(m_handle);
}

QStringList ChmFile::files() const
{
    QStringList names;
    chm_enumerate(m_handle, CHM_ENUMERATE_ALL, collectFile, &names);
    return names;
}

QString ChmFile::normalName(const QString& name)
{
    QString normal = name;
    normal.replace(u'\\', u'/');
    if (normal.startsWith(QStringLiteral("::")))
        return normal;
    if (!normal.startsWith(u'/'))
        normal.prepend(u'/');
    // A link's fragment is not part of the name; the format's own files
    // ("/#SYSTEM") begin with one.
    const qsizetype hash = normal.indexOf(u'#', 2);
    if (hash > 0)
        normal.truncate(hash);
    // "dir\a%20b.htm#x" ends as "/dir/a b.htm". Decoding comes after the fragment is cut, so a
    // "%23" in a name becomes a "#" that stays part of it.
    if (normal.contains(u'%'))
        normal = QUrl::fromPercentEncoding(normal.toUtf8());
    return normal;
}

bool ChmFile::contains(const QString& name) const
{
    chmUnitInfo unit{};
    const QByteArray bytes = normalName(name).toUtf8();
    // Folders have entries of their own; they are no files.
    if (bytes.endsWith('/'))
        return false;
    return bytes.size() <= CHM_MAX_PATHLEN && chm_resolve_object(m_handle, bytes.constData(), &unit) == CHM_RESOLVE_SUCCESS;
}

QByteArray ChmFile::read(const QString& name) const
{
    chmUnitInfo unit{};
    const QString normal = normalName(name);
    const QByteArray bytes = normal.toUtf8();
    if (bytes.endsWith('/') || bytes.size() > CHM_MAX_PATHLEN || chm_resolve_object(m_handle, bytes.constData(), &unit) != CHM_RESOLVE_SUCCESS)
        throw ChmError(QStringLiteral("The help file %1 has no %2").arg(m_path, normal));
    if (unit.length == 0)
        return {};
    // The length is the file's own claim, so it is tested before a buffer of that size is made.
    // The limit is 64 << 20 = 67108864 bytes, and a file of just that size still passes.
    if (unit.length > quint64(64) << 20)
        throw ChmError(QStringLiteral("%1 in the help file %2 is too large").arg(normal, m_path));
    QByteArray data(qsizetype(unit.length), '\0');
    const LONGINT64 got = chm_retrieve_object(m_handle, &unit, reinterpret_cast<unsigned char*>(data.data()), 0,
                                              LONGINT64(unit.length));
    // A short result is an error too, as the rest of the buffer would hold only the zeros it was
    // filled with.
    if (got != LONGINT64(unit.length))
        throw ChmError(QStringLiteral("%1 in the help file %2 cannot be read whole").arg(normal, m_path));
    return data;
}

QString ChmFile::topicForContext(quint32 context) const
{
    // An unknown context gives an empty topic, which HelpWindow::showTopic refuses. normalName is
    // kept away from it, as it would turn the empty name into "/".
    const QString topic = m_contexts.value(context);
    return topic.isEmpty() ? QString() : normalName(topic);
}
