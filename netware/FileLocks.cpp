/*
 * Turns server scans of locks and semaphores into '|'-separated lines. A list routine opens a
 * RefHandle and passes a lambda to scanAll, which owns the iterator and calls the lambda until it
 * returns false or the iterator reaches 0xFFFF. The lambda fetches one record or block, formats it
 * and appends it to the caller's list. A scan that fails midway keeps the lines already added, so
 * the result cannot tell a failure from a normal end.
 */
#include "netware/FileLocks.h"

#include "netware/ConnLookups.h"
#include "netware/RefHandle.h"
#include "netware/client/ConnectionServices.h"

namespace {

constexpr std::uint16_t LastIterator = 0xFFFF;
// A block announcing more records than this is treated like a failed scan and ends the listing.
constexpr int LocksPerBlock = 31;
// Six little-endian numbers fill offsets 0 to 15 of a record; the type byte sits at offset 16.
constexpr int LockRecordSize = 17;

QString hexByte(std::uint8_t v)
{
    return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(2, u'0');
}

// Reads a little-endian number from its highest byte down: bytes 34 12 (hex) give 0x1234. The cast
// keeps bytes from 0x80 up from being sign-extended. The caller must make sure that at + width
// lies within b.
std::uint32_t numberAt(const QByteArray& b, int at, int width)
{
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// Repeats one iterator scan until it fails or gives the last iterator
// (after the record that came with it); at most the iterator's range.
template <class Scan>
void scanAll(Scan scan)
{
    std::uint16_t iterator = 0;
    for (int round = 0; round <= 0xFFFF; ++round) {
        if (!scan(iterator) || iterator == LastIterator)
            return;
    }
}

} // namespace

namespace {

// " Exclusive Shareable Logged" and the transaction words of the kind.
QString lockFlagWords(std::uint8_t f, const QString& ttsWords)
{
    QString words;
    if (f & 0x01)
        words += QStringLiteral(" Exclusive");
    if (f & 0x02)
        words += QStringLiteral(" Shareable");
    if (f & 0x04)
        words += QStringLiteral(" Logged");
    return words + ttsWords;
}

} // namespace

// Each word brings its own leading blank, so the result can follow the hex value directly: 0x65
// gives " Exclusive Logged TTS Holding TTS Transaction".
QString LogicalLockFlagWords(std::uint8_t f)
{
    QString tts;
    if (f & 0x40)
        tts += QStringLiteral(" TTS Holding");
    if (f & 0x20)
        tts += QStringLiteral(" TTS Transaction");
    return lockFlagWords(f, tts);
}

// Bit 0x20 gets no word here: 0x61 gives " Exclusive TTS".
QString PhysicalLockFlagWords(std::uint8_t f)
{
    return lockFlagWords(f, (f & 0x40) ? QStringLiteral(" TTS") : QString());
}

bool ListLogicalLocks(ConnRef ref, std::uint16_t connNumber, TaggedStringList& list)
{
    // Cleared before the handle is opened, so a failed open leaves no lines of an earlier call.
    list.clear();
    RefHandle handle(ref);
    if (!handle)
        return false;
    scanAll([&](std::uint16_t& iterator) {
        nwclient::LogicalLockRecord r;
        if (nwclient::ScanLogicalLocksByConn(handle.get(), connNumber, iterator, r) != 0)
            return false;
        list.add(r.name + u'|' + QString::number(r.number) + u'|' + hexByte(r.flags) + LogicalLockFlagWords(r.flags));
        return true;
    });
    return !list.isEmpty();
}

bool ListConnSemaphores(ConnRef ref, std::uint16_t connNumber, TaggedStringList& list)
{
    list.clear();
    RefHandle handle(ref);
    if (!handle)
        return false;
    scanAll([&](std::uint16_t& iterator) {
        nwclient::SemaphoreRecord r;
        if (nwclient::ScanSemaphoresByConn(handle.get(), connNumber, iterator, r) != 0)
            return false;
        list.add(r.name + u'|' + QString::number(r.third) + u'|' +
                 QStringLiteral("%1|%2|").arg(r.second).arg(r.first));
        return true;
    });
    return !list.isEmpty();
}

bool ListConnPhysicalLocks(ConnRef ref, std::uint16_t connNumber, const QString& fileName, TaggedStringList& list)
{
    list.clear();
    RefHandle handle(ref);
    if (!handle)
        return false;
    // The converted path serves both the scan and the first column, so the lines show the DOS form
    // when longNames is set.
    QString path = nwswitches::longNames ? DosFormOfPath(handle.get(), fileName) : fileName;
    scanAll([&](std::uint16_t& iterator) {
        nwclient::PhysicalLockRecord r;
        if (nwclient::ScanPhysicalLocksByConnFile(handle.get(), connNumber, path, iterator, r) != 0)
            return false;
        list.add(path + u'|' + hexByte(r.flags) + PhysicalLockFlagWords(r.flags) +
                 QStringLiteral("|%1|%2|%3|").arg(r.number).arg(r.first).arg(r.second));
        return true;
    });
    return !list.isEmpty();
}

bool ListFilePhysicalLocks(ConnRef ref, const QString& fileName, TaggedStringList& list)
{
    if (fileName.isEmpty())
        return false;
    // Keeps the closing delimiter, so SYS:_NETWARE\A.DAT is refused, while a file in a folder
    // below it has a longer directory and passes.
    QString directory = fileName.left(std::max(fileName.lastIndexOf(u'\\'), fileName.lastIndexOf(u':')) + 1);
    if (directory.compare(QLatin1String("SYS:_NETWARE\\"), Qt::CaseInsensitive) == 0)
        return false;
    RefHandle handle(ref);
    if (!handle)
        return false;
    QString path = nwswitches::longNames ? DosFormOfPath(handle.get(), fileName) : fileName;
    if (!IsServerVersionAtLeast(ref, 4, 11))
        return !list.isEmpty(); // the call came with 4.11
    scanAll([&](std::uint16_t& iterator) {
        std::uint8_t count = 0;
        QByteArray records;
        if (nwclient::ScanPhysicalLocksByFile(handle.get(), path, iterator, count, records) != 0 ||
            count > LocksPerBlock)
            return false;
        // Trusts the smaller of the announced count and the whole records received: count 5 with
        // 40 bytes gives 2. Each slice then has its full 17 bytes, which the fixed offsets below
        // rely on.
        int held = std::min<int>(count, static_cast<int>(records.size() / LockRecordSize));
        for (int i = 0; i < held; ++i) {
            QByteArray r = records.mid(i * LockRecordSize, LockRecordSize);
            std::uint8_t type = static_cast<std::uint8_t>(r[16]);
            QString line = type == 0xFF ? QStringLiteral("Share") : type == 0xFE ? QStringLiteral("Lock") : hexByte(type);
            line += QStringLiteral("|%1|%2|%3|%4|%5|%6|")
                        .arg(numberAt(r, 12, 2))
                        .arg(numberAt(r, 14, 2))
                        .arg(numberAt(r, 2, 2))
                        .arg(numberAt(r, 4, 4))
                        .arg(numberAt(r, 8, 4))
                        .arg(numberAt(r, 0, 2));
            list.add(line);
        }
        // Tested after a whole block: at exactly 1,000 lines one more block is fetched, so a list
        // that began empty can reach 1,031.
        return list.size() <= MaxFileLockLines;
    });
    return !list.isEmpty();
}
