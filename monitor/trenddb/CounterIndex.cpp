/*
 * Maps counter names to ids and back from memory, backed by a text file with one line per counter.
 * The first call that can open the file loads it, and that load also scans the day files so that
 * new ids start above those already recorded. Lookups then use the two maps; GetId with add set
 * writes and syncs the new line before the maps take it. The methods ending in Locked expect the
 * caller to hold lock_.
 */
#include "monitor/trenddb/CounterIndex.h"

#include "foundation/Exception.h"
#include "foundation/MessageLog.h"
#include "platform/CodePages.h"

#include <QSet>
#include <QtEndian>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

const QString LogSource = QStringLiteral("Trend DataBase");

// Every counter id that a day file of the base names (the first field of
// each 16-byte record).
QSet<qint32> DayFileIds(const QString& baseFolder)
{
    QSet<qint32> ids;
    const QString trends = baseFolder + QStringLiteral("trends");
    for (const QString& set : trendfiles::SubFolders(trends)) {
        const QString folder = trends + QLatin1Char('/') + set;
        for (const QString& day : trendfiles::FilesEndingIn(folder, QStringLiteral(".TRD"))) {
            TTrendFile file;
            if (!file.Open(folder + QLatin1Char('/') + day, false, false))
                continue;
            constexpr qint64 Chunk = 1 << 20; // a whole number of records
            const qint64 size = file.Size();
            for (qint64 at = 0; at < size; at += Chunk) {
                const QByteArray bytes = file.ReadAt(at, Chunk);
                // A record cut short at the end of the file is not read as an id.
                for (qsizetype r = 0; r + 16 <= bytes.size(); r += 16)
                    ids.insert(qFromLittleEndian<qint32>(bytes.constData() + r));
            }
        }
    }
    return ids;
}

} // namespace

// baseFolder is joined to names as it is, so it must end in a separator. When the file does not
// open, loaded_ stays false and later lookups try again.
TCounterIndex::TCounterIndex(const QString& baseFolder)
    : baseFolder_(baseFolder), fileName_(baseFolder + QStringLiteral("counters.idx"))
{
    trendfiles::MakeFolders(baseFolder);
    TXLocker hold(lock_);
    LoadLocked();
}

bool TCounterIndex::OpenLocked()
{
    if (!file_.IsOpen()) {
        // Cleared first so that an Open that fails without a system error reads as "not a file"
        // and not as some older error.
        errno = 0;
        if (!file_.Open(fileName_, true, true)) {
            const int code = errno;
            openError_ = code ? QString::fromLocal8Bit(std::strerror(code)) : QStringLiteral("not a file");
        }
    }
    return file_.IsOpen();
}

void TCounterIndex::CheckDayFilesLocked(int unreadLines, bool cutShort)
{
    if (dayFilesChecked_)
        return;
    dayFilesChecked_ = true;
    const QSet<qint32> inDays = DayFileIds(baseFolder_);
    int missing = 0;
    for (const qint32 id : inDays) {
        // Ids of 0 or less neither lower the floor, which starts at 0, nor count as missing.
        floor_ = qMax(floor_, id);
        if (id > 0 && !names_.contains(id))
            ++missing;
    }
    if (missing == 0 && unreadLines == 0 && !cutShort)
        return;
    // Once per load: what was lost, and that no id of it is handed out again.
    QStringList damage;
    if (unreadLines > 0)
        damage << QStringLiteral("%1 lines could not be read").arg(unreadLines);
    if (cutShort)
        damage << QStringLiteral("its last line is cut short");
    if (missing > 0)
        damage << QStringLiteral("%1 counter ids of the day files are not listed").arg(missing);
    LogMessage(tmsError, LogSource,
               QStringLiteral("The counter index \"%1\" is damaged (%2). The %3 counters it lists are kept; new "
                              "counters get ids from %4 on, so no recorded day is read as another counter's.")
                   .arg(fileName_, damage.join(QStringLiteral(", ")))
                   .arg(names_.size())
                   .arg(qMax(highest_, floor_) + 1));
}

void TCounterIndex::LoadLocked()
{
    if (loaded_ || !OpenLocked())
        return;
    try {
        const QByteArray content = file_.ReadAt(0, file_.Size());
        names_.clear();
        ids_.clear();
        highest_ = 0;
        qsizetype start = 0;
        int lineNumber = 0;
        int unreadLines = 0;
        while (start < content.size()) {
            // A line counts only once its line feed is there. With "1,A" CR LF and then "2,B"
            // alone, end_ becomes 5 of 8 bytes, id 2 is not listed and the load reports a cut
            // line.
            const qsizetype lf = content.indexOf('\n', start);
            if (lf < 0)
                break; // unfinished last line
            QByteArrayView line(content.constData() + start, lf - start);
            if (line.endsWith('\r'))
                line.chop(1);
            qint32 id = 0;
            QString name;
            // The first line with an id wins and a repeat is logged as invalid. If two ids carry
            // the same name, letter case aside, GetName knows both while GetId gives the later
            // one.
            if (ParseLine(line, &id, &name) && id > 0 && !names_.contains(id)) {
                names_.insert(id, name);
                ids_.insert(name.toCaseFolded(), id);
                highest_ = qMax(highest_, id);
            } else {
                LogMessage(tmsWarning, LogSource, QStringLiteral("Invalid counter index definition. Line %1").arg(lineNumber));
                ++unreadLines;
            }
            ++lineNumber;
            start = lf + 1;
        }
        end_ = start;
        loaded_ = true;
        CheckDayFilesLocked(unreadLines, end_ < content.size());
    } catch (const std::exception& e) {
        names_.clear();
        ids_.clear();
        highest_ = 0;
        LogMessage(tmsError, LogSource, ExceptionMessage(e));
    }
}

qint32 TCounterIndex::GetId(const QString& name, bool add)
{
    TXLocker hold(lock_);
    LoadLocked();
    const QString key = name.toCaseFolded();
    const auto found = ids_.constFind(key);
    if (found != ids_.constEnd())
        return found.value();
    if (!add)
        return -1;
    // An id that only lived in memory would name other counters' records
    // after a restart: without the file no id is handed out.
    if (!loaded_ || !OpenLocked())
        throw Exception(QStringLiteral("The counter index \"%1\" cannot be opened (%2)")
                            .arg(fileName_, openError_.isEmpty() ? QStringLiteral("it could not be read") : openError_));
    CheckDayFilesLocked(0, false);
    // With 41 the highest listed id and 57 the highest in the day files, the new id is 58; gaps
    // below are not filled.
    const qint32 id = qMax(highest_, floor_) + 1;
    const QByteArray line = FormatLine(id, name) + "\r\n";
    // Cuts off an unfinished line or the remains of a failed append, so that the new line starts
    // on its own.
    if (file_.Size() != end_)
        file_.Truncate(end_);
    file_.WriteAt(end_, line);
    file_.Sync();
    // Memory changes only after the write and sync went through; if either raises, end_ still
    // marks the old end and the next append cuts the leftover.
    end_ += line.size();
    names_.insert(id, name);
    ids_.insert(key, id);
    highest_ = id;
    return id;
}

QString TCounterIndex::GetName(qint32 id)
{
    TXLocker hold(lock_);
    LoadLocked();
    const auto found = names_.constFind(id);
    if (found == names_.constEnd())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(id));
    return found.value();
}

bool TCounterIndex::HasId(qint32 id)
{
    TXLocker hold(lock_);
    LoadLocked();
    return names_.contains(id);
}

QStringList TCounterIndex::Names()
{
    TXLocker hold(lock_);
    LoadLocked();
    return names_.values();
}

int TCounterIndex::Count()
{
    TXLocker hold(lock_);
    LoadLocked();
    return int(names_.size());
}

// Only the file is closed: the loaded names stay, lookups go on from memory, and OpenLocked opens
// the file again when a counter is added.
void TCounterIndex::Close()
{
    TXLocker hold(lock_);
    file_.Close();
}

// Bytes 0 to 13 include CR and LF, which would split the line, so a name with any of them goes out
// as hex: id 7 with A, tab, B gives "7#,410942".
QByteArray TCounterIndex::FormatLine(qint32 id, const QString& name)
{
    const QByteArray bytes = platform::codepages::toAnsi(name);
    bool plain = true;
    for (const char c : bytes)
        plain = plain && quint8(c) >= 14;
    if (plain)
        return QByteArray::number(id) + ',' + bytes;
    return QByteArray::number(id) + "#," + bytes.toHex().toUpper();
}

bool TCounterIndex::ParseLine(QByteArrayView line, qint32* id, QString* name)
{
    *id = -1;
    name->clear();
    // Only the first comma separates, so "7,a,b" is id 7 with the name "a,b"; a line with nothing
    // before the comma fails.
    const qsizetype comma = line.indexOf(',');
    if (comma < 1)
        return false;
    QByteArrayView idText = line.first(comma);
    const bool hex = idText.endsWith('#');
    if (hex)
        idText.chop(1);
    bool ok = !idText.isEmpty();
    // Digits only, as toInt alone would also take a sign or blanks; toInt then refuses what
    // exceeds 32 bits, such as 2147483648.
    for (const char c : idText)
        ok = ok && c >= '0' && c <= '9';
    const qint32 value = ok ? idText.toByteArray().toInt(&ok) : 0;
    if (!ok)
        return false;
    QByteArrayView rest = line.sliced(comma + 1);
    QByteArray bytes;
    if (hex) {
        if (rest.size() % 2 != 0)
            return false;
        // fromHex skips characters that are not hex digits, so they are refused here first.
        for (const char c : rest) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
        }
        bytes = QByteArray::fromHex(rest.toByteArray());
    } else {
        bytes = rest.toByteArray();
    }
    *id = value;
    *name = platform::codepages::fromAnsi(bytes);
    return true;
}
