/*
 * Keeps a lasting two-way map between counter names and positive ids in a text file with one line
 * per counter. Lookups take the lock and call LoadLocked, which reads the file until one read has
 * succeeded; after that they are answered from names_, by id with the spelling kept, and ids_, by
 * case-folded name. GetId also appends new names, to the file first and then to the maps. end_
 * marks the end of the last complete line, where the next one goes.
 */
#include "monitor/core/CounterIndex.h"

#include "foundation/Exception.h"
#include "foundation/MessageLog.h"
#include "platform/CodePages.h"

#include <cctype>

namespace {
const QString LogSource = QStringLiteral("Trend DataBase");
}

TCounterIndex::TCounterIndex(const QString& baseFolder)
    : fileName_(baseFolder + QStringLiteral("counters.idx"))
{
    // The folder has to exist before LoadLocked tries to open or create the file in it.
    trendfiles::MakeFolders(baseFolder);
    TXLocker hold(lock_);
    LoadLocked();
}

bool TCounterIndex::OpenLocked()
{
    if (!file_.IsOpen())
        file_.Open(fileName_, true, true);
    return file_.IsOpen();
}

void TCounterIndex::LoadLocked()
{
    // When the file can't be opened, loaded_ stays false and the next call tries again.
    if (loaded_ || !OpenLocked())
        return;
    try {
        const QByteArray content = file_.ReadAt(0, file_.Size());
        names_.clear();
        ids_.clear();
        highest_ = 0;
        qsizetype start = 0;
        int lineNumber = 0;
        while (start < content.size()) {
            const qsizetype lf = content.indexOf('\n', start);
            if (lf < 0)
                break; // unfinished last line
            QByteArrayView line(content.constData() + start, lf - start);
            if (line.endsWith('\r'))
                line.chop(1);
            qint32 id = 0;
            QString name;
            // The first line to define an id wins; a repeated id, or id 0, which ParseLine lets
            // through, is logged and skipped. The logged line number counts from 0.
            if (ParseLine(line, &id, &name) && id > 0 && !names_.contains(id)) {
                names_.insert(id, name);
                ids_.insert(name.toCaseFolded(), id);
                highest_ = qMax(highest_, id);
            } else {
                LogMessage(tmsWarning, LogSource, QStringLiteral("Invalid counter index definition. Line %1").arg(lineNumber));
            }
            ++lineNumber;
            start = lf + 1;
        }
        // An unfinished last line lies beyond end_, so the next append cuts it off instead of
        // continuing it.
        end_ = start;
        loaded_ = true;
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
    // Ids follow the highest one, not the count: with 1, 2 and 7 in the file the next is 8, so a
    // gap is never filled.
    const qint32 id = highest_ + 1;
    if (loaded_ && OpenLocked()) {
        const QByteArray line = FormatLine(id, name) + "\r\n";
        // Bytes beyond end_ are an unfinished line, perhaps from an append that failed before end_
        // moved on.
        if (file_.Size() != end_)
            file_.Truncate(end_);
        file_.WriteAt(end_, line);
        file_.Sync();
        // Reached only after the write and the sync; if either throws, end_ and both maps stay as
        // they were and the id is not used up.
        end_ += line.size();
    }
    // Without a file (it could not be opened) the id lives in memory only.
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

void TCounterIndex::Close()
{
    TXLocker hold(lock_);
    // The maps stay loaded, so lookups still work, and the next new name opens the file again.
    file_.Close();
}

QByteArray TCounterIndex::FormatLine(qint32 id, const QString& name)
{
    const QByteArray bytes = platform::codepages::toAnsi(name);
    bool plain = true;
    // A line feed inside a name would split its line, so a byte below 14 turns the whole name to
    // hex: id 7 with "A", tab, "B" becomes 7#,410942. The cast keeps ANSI bytes above 127 from
    // counting as negative.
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
    // The first comma ends the id, so a name may contain commas itself. A missing comma gives -1
    // and a leading one 0; both are refused.
    const qsizetype comma = line.indexOf(',');
    if (comma < 1)
        return false;
    QByteArrayView idText = line.first(comma);
    const bool hex = idText.endsWith('#');
    if (hex)
        idText.chop(1);
    bool ok = !idText.isEmpty();
    for (const char c : idText)
        ok = ok && c >= '0' && c <= '9';
    // toInt clears ok for digits beyond the qint32 range, such as 2147483648.
    const qint32 value = ok ? idText.toByteArray().toInt(&ok) : 0;
    if (!ok)
        return false;
    QByteArrayView rest = line.sliced(comma + 1);
    QByteArray bytes;
    if (hex) {
        if (rest.size() % 2 != 0)
            return false;
        // fromHex skips characters that are not hex digits, so without this check a damaged name
        // would be read as a different one.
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
