/*
 * Keeps the list of open files in step with lsof's text. Update walks the lines once, gathers the
 * fields of one file in a scratch record and lets StoreFile merge each finished record into the
 * list; rows the pass did not touch are then deleted. The item hooks keep index_ matched to the
 * rows, while ids_ and pairs_ hold one mapping in both directions and must change together.
 */
#include "monitor/datalists/OESOpenedFileList.h"

#include "monitor/datalists/LinuxOutputScanner.h"

#include <QSet>

#include <memory>

namespace {

// Process 7 and number 2 give 0x0000000700000002, so different pairs never share a key.
quint64 pairKey(qint32 processId, quint32 number) { return (quint64(quint32(processId)) << 32) | number; }

// The index-th run (from 1) of characters that are none of the separators;
// empty when there are fewer.
QString word(const QString& text, int index, const QString& separators)
{
    int found = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // Leading and repeated separators are skipped as one, so they never count as an empty
        // word.
        while (i < text.size() && separators.contains(text.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !separators.contains(text.at(i)))
            ++i;
        if (i > start && ++found == index)
            return text.mid(start, i - start).left(256);
    }
    return {};
}

qint32 integerOr(const QString& text, qint32 fallback)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

QString OpenedFileName(const QString& name)
{
    // For "/proc/7/cwd (readlink: Permission denied)" the inner call gives "readlink: Permission
    // denied" and the outer one " Permission denied", whose leading blank is then removed. "/tmp/a
    // (deleted)" has no colon, so the note is empty and the name stays whole.
    QString note = word(word(name, 2, QStringLiteral("()")), 2, QStringLiteral(":"));
    while (note.startsWith(QLatin1Char(' ')))
        note.remove(0, 1);
    if (note.isEmpty())
        return name;
    return name.startsWith(QLatin1String("[heap]")) ? QStringLiteral("[heap]") : QLatin1Char('<') + note + QLatin1Char('>');
}

TOESOpenedFileList::TOESOpenedFileList()
    : TListStorage(StorageLockKind::CriticalSection, QStringLiteral("TOESOpenedFileList"))
{
}

TOESOpenedFileData* TOESOpenedFileList::Find(quint32 fileId) const { return index_.value(fileId, nullptr); }

void TOESOpenedFileList::ItemAdded(QObject* object, int)
{
    if (auto* file = dynamic_cast<TOESOpenedFileData*>(object))
        index_.insert(file->FileID(), file);
}

void TOESOpenedFileList::ItemRemoved(QObject* object, int)
{
    auto* file = dynamic_cast<TOESOpenedFileData*>(object);
    // The index may already point to another object with the same id; its entry must survive this
    // removal.
    if (!file || index_.value(file->FileID()) != file)
        return;
    index_.remove(file->FileID());
    // The id is free again for another file.
    const auto pair = pairs_.find(file->FileID());
    if (pair != pairs_.end()) {
        ids_.remove(pair.value());
        pairs_.erase(pair);
    }
}

void TOESOpenedFileList::ItemsCleared()
{
    index_.clear();
    ids_.clear();
    pairs_.clear();
}

// Process 1, number 2 gives 65538. Process 65537, number 2 wraps round to 65538 too and gets 65539
// if the first is still held. A known pair returns before any of this, which keeps its id the same
// from pass to pass.
quint32 TOESOpenedFileList::IdFor(qint32 processId, quint32 number)
{
    const quint64 key = pairKey(processId, number);
    if (const auto known = ids_.constFind(key); known != ids_.constEnd())
        return known.value();
    // 0xFFFFFFFF reads as key -1, which the lists keep for "a new row".
    quint32 id = quint32(processId) * 65536u + number;
    while (pairs_.contains(id) || id == 0xFFFFFFFFu)
        ++id;
    ids_.insert(key, id);
    pairs_.insert(id, key);
    return id;
}

// The scratch record stays the caller's; a new row is a separate object that the list owns after
// Add. It is filled before Add, because ItemAdded reads its id.
void TOESOpenedFileList::StoreFile(const TOESOpenedFileData& scratch)
{
    std::unique_ptr<TOESOpenedFileData> created;
    TOESOpenedFileData* file = Find(scratch.FileID());
    if (!file) {
        created = std::make_unique<TOESOpenedFileData>(scratch.FileID());
        file = created.get();
    }
    // Cleared before Assign, so the flag afterwards tells only what this pass changed.
    file->ClearChanged();
    file->SetGeneration(generation_);
    file->Assign(scratch);
    if (created)
        Add(created.release());
    else if (file->Changed())
        Changed(file);
}

void TOESOpenedFileList::Update(const QString& lsofOutput)
{
    TStorageWriteLock lock(*this);
    ++generation_;
    TOESOpenedFileData scratch;
    scratch.SetProcessID(0);
    scratch.SetFileSize(0);
    quint32 fileNumber = 0;
    bool inFile = false;
    // lsof lists each thread of a process again under the process's number;
    // the files are the process's, so only its first block counts.
    QSet<qint32> seen;
    bool repeated = false;
    // A file's block runs from its 'f' line to the next 'f' or 'p' line:
    // lsof writes the TCP state ('T') after the name.
    bool pending = false;
    // Stores the scratch record only if it has received its name, and at most once.
    const auto flush = [&] {
        if (pending)
            StoreFile(scratch);
        pending = false;
    };
    for (const QString& line : linuxoutput::Lines(lsofOutput)) {
        const QChar field = line.at(0);
        const QString value = line.mid(1).trimmed();
        // Must come before the switch, which overwrites the scratch record with the next process
        // or file.
        if (field == QLatin1Char('p') || field == QLatin1Char('f'))
            flush();
        if (field == QLatin1Char('p')) {
            const qint32 pid = integerOr(value, -1);
            // A number that cannot be read becomes -1 and is never treated as a repeat.
            repeated = pid >= 0 && seen.contains(pid);
            seen.insert(pid);
        }
        if (repeated)
            continue;
        switch (field.unicode()) {
        case 'p':
            fileNumber = 0;
            scratch.SetProcessID(integerOr(value, -1));
            inFile = false;
            break;
        case 'c':
            scratch.SetProcessName(value);
            break;
        case 'L':
            scratch.SetUser(value);
            break;
        case 'f':
            // Process name and user stay, as they belong to the whole process; the file's own
            // fields are reset so nothing leaks from the file before. The number grows only at the
            // name line, so a file line without a name leaves its id to the next one.
            scratch.SetFileID(IdFor(scratch.ProcessID(), fileNumber));
            scratch.SetFileDescriptor(FileDescriptorCode(value));
            scratch.SetFileType(QString());
            scratch.SetFileSize(-1);
            scratch.SetFileName(QString());
            scratch.SetConnectionState(0);
            scratch.SetProtocol(0);
            inFile = true;
            break;
        case 't':
            scratch.SetFileType(value);
            break;
        case 's':
            scratch.SetFileSize(integerOr(value, -1));
            break;
        case 'P':
            scratch.SetProtocol(ProtocolCode(value));
            break;
        case 'T':
            // "TST=LISTEN" gives "LISTEN" and code 1; other T lines are ignored.
            if (line.startsWith(QLatin1String("TST=")))
                scratch.SetConnectionState(ConnectionStateCode(line.mid(4).trimmed()));
            break;
        case 'n':
            // A name before any file line of its process belongs to no file.
            if (!inFile)
                break;
            scratch.SetFileName(OpenedFileName(value));
            pending = true;
            ++fileNumber;
            inFile = false;
            break;
        default:
            break;
        }
    }
    // The last file has no 'f' or 'p' line after it to store it.
    flush();
    // Runs backwards so that a deletion does not shift the rows still to be visited. Text without
    // any file empties the list.
    for (int i = Count() - 1; i >= 0; --i) {
        const auto* file = ItemAs<TOESOpenedFileData>(i);
        if (file && file->Generation() != generation_)
            Delete(i);
    }
    // Ids taken by file lines that never got their name.
    for (auto pair = pairs_.begin(); pair != pairs_.end();) {
        if (index_.contains(pair.key())) {
            ++pair;
        } else {
            ids_.remove(pair.value());
            pair = pairs_.erase(pair);
        }
    }
}
