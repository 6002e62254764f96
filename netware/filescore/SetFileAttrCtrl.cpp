/*
 * Applies one set of attribute, date and owner changes to files by one of two roads. Execute first
 * offers the whole job to the server agent through RunWithAgent, which packs the settings with
 * ChangeBlock and OpenParameters and then polls for progress. When no agent process starts, or a
 * FileList is given, the files go one by one through ProcessFile over the client library. Both
 * roads write the same Changed and Errors counters, which Execute clears first. Cancelling travels
 * as EAbort and is caught at the top of either road, so changes already made remain.
 */
#include "netware/filescore/SetFileAttrCtrl.h"

#include "foundation/EAbort.h"
#include "foundation/Exception.h"
#include "netware/DirEntries.h"
#include "netware/FileMatch.h"
#include "netware/filescore/AttributeBoxes.h"
#include "netware/filescore/ChangeProcesses.h"
#include "netware/filescore/CopyJob.h"
#include "netware/filescore/DirectoryListing.h"
#include "netware/filescore/DirectoryOps.h"
#include "netware/NDSObjects.h"
#include "netware/NWErrors.h"
#include "netware/Volumes.h"
#include "platform/CodePages.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>

namespace {

void PutU16(QByteArray& b, int at, std::uint16_t v)
{
    qToLittleEndian(v, b.data() + at);
}

void PutU32(QByteArray& b, int at, std::uint32_t v)
{
    qToLittleEndian(v, b.data() + at);
}

// Writes the size as two little-endian bytes, then the text without a terminator: "AB" becomes 02
// 00 41 42. A size above 65535 would wrap in the prefix, but OpenParameters then rejects the block
// as too long.
void AppendCounted(QByteArray& b, const QByteArray& text)
{
    char length[2];
    qToLittleEndian(std::uint16_t(text.size()), length);
    b.append(length, 2);
    b.append(text);
}

} // namespace

void TSetFileAttrCtrl::Reset()
{
    Masks.clear();
    IncludeSubdirs = false;
    Attributes = 0;
    KeepMask = 0;
    FileList.clear();
}

QByteArray TSetFileAttrCtrl::ChangeBlock() const
{
    // The zero fill matters: values that are not chosen stay 0, and the bits gathered in modify
    // record which ones were really written.
    QByteArray b(42, '\0');
    PutU32(b, 0, Attributes);
    PutU32(b, 4, KeepMask);
    std::uint32_t modify = 0;
    if (SetEntryInfo) {
        // Each value's date is its high half, a time its low half.
        const struct {
            std::uint32_t value;
            bool isDate;
            int offset;
            std::uint32_t bit;
        } stamps[] = {
            {CreationDate, true, 12, 0x1}, {CreationTime, false, 14, 0x2}, {ModifyDate, true, 16, 0x4},
            {ModifyTime, false, 18, 0x8},  {ArchiveDate, true, 20, 0x10},  {ArchiveTime, false, 22, 0x20},
            {LastAccessDate, true, 24, 0x40},
        };
        for (const auto& s : stamps) {
            // The whole 32-bit value is tested, not the half that is stored. A CreationTime of
            // 0x58210000 (1 January 2024, midnight) is therefore not skipped: it stores 0 at
            // offset 14 and sets bit 0x2.
            if (s.value == 0)
                continue;
            PutU16(b, s.offset, std::uint16_t(s.isDate ? s.value >> 16 : s.value & 0xFFFF));
            modify |= s.bit;
        }
    }
    if (SetOwners) {
        const struct {
            std::int32_t id;
            int offset;
            std::uint32_t bit;
        } owners[] = {{CreatorID, 26, 0x100}, {ModifierID, 30, 0x200}, {ArchiverID, 34, 0x400}};
        for (const auto& o : owners) {
            // Only -1 means "keep", so an id of 0 is written and flagged like any other.
            if (o.id == -1)
                continue;
            PutU32(b, o.offset, std::uint32_t(o.id));
            modify |= o.bit;
        }
    }
    // Written last because both loops above add to the mask.
    PutU32(b, 8, modify);
    b[38] = IncludeSubdirs ? 1 : 0;
    b[39] = 1;
    return b;
}

// The 42-byte block and two length prefixes take 46 bytes, which leaves 467 of the 513 for folder
// and masks together.
QByteArray TSetFileAttrCtrl::OpenParameters(const QByteArray& block, const QByteArray& dosPath, const QByteArray& masks)
{
    QByteArray params = block;
    AppendCounted(params, dosPath);
    AppendCounted(params, masks);
    // The whole block counts, not only the two texts.
    if (params.size() > MaxOpenBlock)
        return {};
    return params;
}

void TFileAttrInteraction::Pause(int ms)
{
    CheckCancel();
    QThread::msleep(ms);
}

// Returns true once the process has started, even when polling then fails or the user cancels, so
// that Execute does not run the client road over the same files.
bool TSetFileAttrCtrl::RunWithAgent(::ConnRef ref, const QString& path, TFileAttrInteraction& ui)
{
    const QByteArray params =
        OpenParameters(ChangeBlock(), platform::codepages::toOem(GetDosNameByRef(ref, path, QString())),
                       platform::codepages::toOem(Masks));
    TSetFielPropProcess process(ref, params);
    if (!process.IsStarted())
        return false;
    try {
        while (process.QueryStatus() && process.LastError() == 0) {
            if (process.QuestionCode() != 0) {
                process.QueryStatus();
                const QString text = QStringLiteral("%1\rCan't change properties of file (%2)\rDo you want continue "
                                                    "setting attributes on other files?")
                                         .arg(process.Path())
                                         .arg(process.QuestionCode(), 0, 16);
                const TFileAttrInteraction::AgentAnswer answer = ui.AskAgent(text);
                if (answer == TFileAttrInteraction::AgentAnswer::Stop)
                    break;
                // Yes is sent as true and YesToAll as false; Stop has already left the loop
                // without answering.
                process.Answer(answer == TFileAttrInteraction::AgentAnswer::Yes);
            }
            // The agent reports running totals, so the counters are overwritten, not added to.
            Changed = int(process.ChangedCount());
            Errors = int(process.ErrorCount());
            const QString shown = process.Path();
            // While a question is open the last path part is cut off, so the window shows the
            // folder: "SYS:A\B\F.TXT" becomes "SYS:A\B".
            ui.ShowPath(process.QuestionCode() != 0 ? shown.section(u'\\', 0, -2) : shown);
            ui.ShowCounts(Changed, Errors);
            // Tested after the display so that the final counts are taken over before the loop
            // ends.
            if (process.Done())
                break;
            // The base Pause checks for cancelling before it sleeps, so EAbort can leave the loop
            // here.
            ui.Pause(300);
        }
    } catch (const EAbort&) {
        // Cancelled: the agent stops when its process is closed.
    }
    ui.ShowCounts(Changed, Errors);
    return true;
}

void TSetFileAttrCtrl::Execute(::ConnRef ref, const QString& path, TFileAttrInteraction& ui)
{
    Changed = 0;
    Errors = 0;
    // The list is tested first: with a FileList the agent is never started.
    if (FileList.isEmpty() && RunWithAgent(ref, path, ui))
        return;
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return;
    try {
        if (!FileList.isEmpty()) {
            for (const QString& file : FileList) {
                ui.CheckCancel();
                ProcessFile(conn.handle(), file, ui);
            }
            ui.ShowCounts(Changed, Errors);
            return;
        }
        if (IncludeSubdirs)
            WalkDirectoryTree(conn.handle(), path,
                              [&](ConnHandle handle, const QString& dir) { ProcessDirectory(handle, dir, ui); });
        else
            ProcessDirectory(conn.handle(), path, ui);
    } catch (const EAbort&) {
        // Cancelled: what was changed stays changed.
    }
    ui.ShowCounts(Changed, Errors);
}

void TSetFileAttrCtrl::ProcessDirectory(ConnHandle handle, const QString& dir, TFileAttrInteraction& ui)
{
    QStringList names;
    // The names are collected before any file is changed. A folder that cannot be listed is passed
    // over without counting as an error.
    if (!ListDirectory(handle, QStringLiteral("*"), dir, false, names))
        return;
    ui.ShowPath(dir);
    const QStringList masks = SplitFileMasks(Masks, false);
    QElapsedTimer shown;
    shown.start();
    for (const QString& name : names) {
        ui.CheckCancel();
        // An empty mask list lets every name through.
        if (!masks.isEmpty() && !MatchesMaskList(masks, name))
            continue;
        ProcessFile(handle, JoinServerPath(dir, name), ui);
        // Limits count updates to about one per 300 ms, however small the files; Execute shows the
        // final figures.
        if (shown.elapsed() >= 300) {
            ui.ShowCounts(Changed, Errors);
            shown.restart();
        }
    }
}

// Without SetEntryInfo only the attributes are written; with it the entry is read, edited in
// memory and written back whole, so values not chosen return as they were read. The global
// function needs its "::" because the member flag SetEntryInfo hides it.
void TSetFileAttrCtrl::ProcessFile(ConnHandle handle, const QString& path, TFileAttrInteraction& ui)
{
    try {
        if (!SetEntryInfo) {
            std::uint32_t current = 0;
            // The extra read is spent only when there are bits to keep; otherwise ApplyAttributes
            // starts from 0.
            if (KeepMask != 0) {
                TNWEntryInfo info{};
                if (GetEntryInfo(handle, path, info, SearchFiles) == 0)
                    current = info.attributes;
            }
            SetFileAttributes(handle, path, ApplyAttributes(current, Attributes, KeepMask));
            ++Changed;
            return;
        }
        TNWEntryInfo info{};
        // An entry that cannot be read is skipped and counts neither as changed nor as an error.
        if (GetEntryInfo(handle, path, info, SearchFiles) != 0)
            return;
        info.attributes = ApplyAttributes(info.attributes, Attributes, KeepMask);
        // Each setter replaces one 16-bit half and leaves the field alone for 0: 0x58217800 gives
        // date 0x5821 or time 0x7800.
        auto setDate = [](std::uint32_t value, std::uint16_t& field) {
            if (value)
                field = std::uint16_t(value >> 16);
        };
        auto setTime = [](std::uint32_t value, std::uint16_t& field) {
            if (value)
                field = std::uint16_t(value & 0xFFFF);
        };
        setDate(CreationDate, info.creationDate);
        setTime(CreationTime, info.creationTime);
        setDate(ModifyDate, info.modifyDate);
        setTime(ModifyTime, info.modifyTime);
        setDate(ArchiveDate, info.archiveDate);
        setTime(ArchiveTime, info.archiveTime);
        setDate(LastAccessDate, info.lastAccessDate);
        if (SetOwners) {
            // -1 keeps the entry's own id.
            if (CreatorID != -1)
                info.creatorId = std::uint32_t(CreatorID);
            if (ModifierID != -1)
                info.modifierId = std::uint32_t(ModifierID);
            if (ArchiverID != -1)
                info.archiverId = std::uint32_t(ArchiverID);
        }
        ::SetEntryInfo(handle, path, info, SetOwners, SearchFiles);
        ++Changed;
    } catch (const TNWException& e) {
        ++Errors;
        // Ignore returns normally and the caller goes on with the next file; Abort unwinds through
        // the folder walk to Execute.
        if (ui.Error(e.message() + QStringLiteral("\rChoose <Ignore> to continue.")) == TFileAttrInteraction::Answer::Abort)
            Abort();
    }
}

// The text is tested before the chosen id, so clearing the box wins over an id picked earlier. A
// chosen id is returned without a server lookup.
std::int32_t ResolveOwnerBox(::ConnRef ref, const QString& text, std::int32_t chosenId)
{
    if (text.trimmed().isEmpty())
        return -1;
    if (chosenId != -1)
        return chosenId;
    const std::uint32_t id = GetObjectIDByRef(ref, text.trimmed());
    if (id == 0 || id == NoObjectID)
        return -1;
    // Ids from 0x80000000 up turn negative here; the casts back to unsigned in ChangeBlock and
    // ProcessFile restore the same bits.
    return std::int32_t(id);
}
