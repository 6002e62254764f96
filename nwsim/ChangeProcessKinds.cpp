/*
 * Implements two long-running jobs on a volume, a deletion and a change of file properties, which
 * advance in slices when the console asks for progress. The deletion is split in two:
 * DeletionProcess holds the options and counters, and DeletionSearch, opened with the handle of
 * that process, walks the tree and erases. Both jobs fix their folder list when they are opened,
 * stop at a file that needs a decision, and stay there until an answer command clears the
 * question. registerChangeProcessKinds makes the deletion and the property change available; the
 * search is created through openLinkedDeletion.
 */
#include "nwsim/ChangeProcessKinds.h"

#include "nwsim/AgentBlockText.h"
#include "nwsim/VolumeStore.h"
#include "platform/CodePages.h"
#include "platform/nwwire/AgentOpcodes.h"
#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/WildcardMatch.h"

#include <QRegularExpression>

namespace nwsim {

namespace codes = nwwire::codes;
namespace wire = nwwire;
namespace agent = nwwire::agent::cse6;
namespace cmd = nwwire::agent::cse6::filecmd;
namespace attr = nwwire::attr;

namespace {

constexpr std::int32_t Failure = codes::GENERAL_FAILURE;
// What a file in use gives when its properties are changed.
constexpr std::uint32_t FileInUse = 0x8980;
// Entries handled per progress request, so that a run spans several.
constexpr int StepEntries = 200;
// The bits that protect an entry from deletion.
constexpr std::uint32_t Protecting = attr::ReadOnly | attr::Transactional | attr::DeleteInhibit;

// The question codes of the deletion: a protected file, a file in use.
constexpr std::uint32_t AskProtected = 6;
constexpr std::uint32_t AskInUse = 5;
// The answers to them (command 16 of the search).
constexpr std::uint8_t IgnoreOne = 17, IgnoreAll = 18, DeleteOne = 19, DeleteAll = 20;

// The path is tried with DOS names first and with long names after that. An entry with an empty
// path is the root of the volume and is accepted even if it is not marked as a folder.
bool locateFolder(VolumeStore& volumes, const AgentProcessContext& context, const QString& path, Location& out)
{
    Session none;
    for (int ns : {nwwire::ns::Dos, nwwire::ns::Long})
        if (volumes.locate(none, context.caller, 0, path, ns, out) == 0 && out.entry.exists &&
            (out.entry.isDir || out.entry.path.isEmpty()))
            return true;
    return false;
}

// The folders below folder (with it) in the order a tree is removed:
// every folder after all of its subfolders.
void foldersBottomUp(Volume& volume, const QString& folder, bool subDirs, QStringList& out)
{
    // For A holding B, and B holding C, the list becomes C, B, A. Without subDirs it is just the
    // folder itself. Removal depends on this order, since a parent can only be empty once its
    // subfolders are gone.
    if (subDirs)
        for (const Volume::Child& c : volume.children(folder))
            if (c.isDir)
                foldersBottomUp(volume, joinPath(folder, c.name), true, out);
    out << folder;
}

} // namespace

// --- 65542: the deletion -----------------------------------------------------

// What the deletion and the search feeding it share; the search keeps it
// alive when the console closes the deletion first.
struct DeletionCounters {
    // The options come from the request that opens the deletion, but they are not constant: an
    // answer given for all files changes deleteReadOnly, skipReadOnly or skipOpenFiles for the
    // rest of the run.
    bool deleteReadOnly = false, skipReadOnly = false, skipOpenFiles = false, purgeDeleted = false,
         filesOnly = false;
    std::uint32_t deletedFiles = 0, skippedFiles = 0, skippedDirs = 0, deletedDirs = 0;
    QString currentFile; // DOS name of the file asked about
};

namespace {

// This process deletes nothing itself. It reports the counters that the linked search updates, so
// its figures move only while the console asks the search for progress.
class DeletionProcess : public AgentProcess {
public:
    explicit DeletionProcess(std::shared_ptr<DeletionCounters> counters) : counters_(std::move(counters)) {}

    std::int32_t call(std::uint32_t command, wire::Reader&, QByteArray& reply) override
    {
        const DeletionCounters& c = *counters_;
        wire::Writer w;
        switch (command) {
        case 0:
            w.u32(c.deletedFiles).u32(c.skippedFiles).u32(c.skippedDirs).u32(c.deletedDirs).u32(0);
            reply = w.data();
            return 0;
        case 1: reply = fixedText(c.currentFile, 257); return 0;
        default: return Failure;
        }
    }

    // openLinkedDeletion takes this pointer to give a search the same counters and options.
    const std::shared_ptr<DeletionCounters>& counters() const { return counters_; }

private:
    std::shared_ptr<DeletionCounters> counters_;
};

// The search of a deletion: walks the folders bottom up, erases each
// matching file, removes each emptied folder (unless files only), and
// stops on a protected or busy file until the answer comes.
class DeletionSearch : public AgentProcess {
public:
    DeletionSearch(VolumeStore& volumes, Volume& volume, const QString& folder, bool subDirs,
                   std::shared_ptr<DeletionCounters> counters, std::function<bool(const QString&)> matches)
        : volumes_(volumes), volume_(volume), counters_(std::move(counters)), matches_(std::move(matches))
    {
        // The folders are listed once, here, so a folder created during the run is not visited.
        foldersBottomUp(volume, folder, subDirs, folders_);
    }

    std::int32_t call(std::uint32_t command, wire::Reader& params, QByteArray& reply) override
    {
        wire::Writer w;
        switch (command) {
        case cmd::Progress: {
            // No work is done while a question is open: a progress request then repeats the same
            // question code and file name. The run is reported as done on the second progress
            // request at the earliest, even if the first one finished all the work.
            ++statusCalls_;
            if (question_ == 0)
                advance();
            const bool done = question_ == 0 && finished() && statusCalls_ >= 2;
            // The percentage counts finished folders, not files: 3 of 8 folders give 37. It can
            // reach 100 while the done byte is still 0, so the byte is what marks the end.
            const std::uint32_t percent = folders_.isEmpty() ? 100 : std::uint32_t(folderIndex_ * 100 / folders_.size());
            w.u32(counters_->deletedFiles).u32(scanned_).u32(question_).u32(done ? 100 : percent).u32(pathCounter_);
            w.u8(done ? 1 : 0);
            reply = w.data() + fixedText(counters_->currentFile, 256);
            return 0;
        }
        case cmd::CurrentPath: reply = fixedText(currentPath_, 1026); return 0;
        case cmd::Answer: {
            params.u8(); // 0: the answer holds for the rest, which the code already says
            const std::uint8_t code = params.u8();
            // An answer without an open question is ignored. This matters because answer() uses
            // the current file index, which need not point at a file at other times.
            if (question_ != 0)
                answer(code);
            reply = QByteArray(1, '\0');
            return 0;
        }
        default: return Failure; // it finds nothing to fetch
        }
    }

private:
    bool finished() const { return folderIndex_ >= folders_.size(); }

    void advance()
    {
        // The budget counts steps, where a step is one file or the closing of one folder. A folder
        // with 3 files takes 4 steps, since entering it and handling its first file happen in the
        // same step.
        int budget = StepEntries;
        while (budget-- > 0 && !finished() && question_ == 0) {
            const QString folder = folders_[folderIndex_];
            if (!entered_) {
                entered_ = true;
                // The files are copied when the folder is entered, so erasing entries does not
                // shift the positions that fileIndex_ refers to.
                files_.clear();
                for (const Volume::Child& c : volume_.children(folder))
                    if (!c.isDir)
                        files_ << c;
                fileIndex_ = 0;
                ++pathCounter_;
                currentPath_ = volume_.displayPath(folder, nwwire::ns::Dos);
            }
            if (fileIndex_ < files_.size()) {
                eraseFile(folder, files_[fileIndex_]);
                // While a question is open the index stays on the file, so that the answer can
                // find it and a retry meets it again.
                if (question_ == 0)
                    ++fileIndex_;
                continue;
            }
            // An empty path is the root of the volume, which is never removed.
            if (!counters_->filesOnly && !folder.isEmpty())
                removeFolder(folder);
            entered_ = false;
            ++folderIndex_;
        }
    }

    // Erases one file by the options, or raises the question about it.
    void eraseFile(const QString& folder, const Volume::Child& file)
    {
        // The order of the checks matters: mask, protection, open file, and only then the
        // deletion. A file that is both protected and in use can therefore raise two questions,
        // one after the other.
        DeletionCounters& c = *counters_;
        ++scanned_;
        // The mask chooses files only when the folders stay.
        if (c.filesOnly && !matches_(file.name) && !matches_(file.meta.dosName))
            return;
        const QString path = joinPath(folder, file.name);
        EntryMeta m = volume_.meta(path);
        if (m.attributes & Protecting) {
            // Skipping wins if both read-only options are set.
            if (c.skipReadOnly) {
                ++c.skippedFiles;
                return;
            }
            if (!c.deleteReadOnly) {
                ask(AskProtected, file);
                return;
            }
            m.attributes &= ~Protecting;
            volume_.putMeta(path, m);
        }
        if (volumes_.isOpen(volume_, path)) {
            // After the answer to delete a busy file, it gets one more attempt. If it is still
            // open, it is counted as skipped and not asked about again, so the run cannot hang on
            // one file.
            if (c.skipOpenFiles || retried_) {
                ++c.skippedFiles;
                retried_ = false;
            } else {
                ask(AskInUse, file);
            }
            return;
        }
        // The mark belongs to one file; cleared here, it lets the next busy file raise a question
        // of its own.
        retried_ = false;
        if (c.purgeDeleted) {
            // The bit has to be written before deleteFile, because after a successful deletion the
            // path no longer names the file.
            m.attributes |= attr::Purge;
            volume_.putMeta(path, m);
        }
        if (volume_.deleteFile(path, 0) == 0)
            ++c.deletedFiles;
        else
            ++c.skippedFiles;
    }

    void ask(std::uint32_t code, const Volume::Child& file)
    {
        question_ = code;
        // The long name stands in when the entry has no DOS name.
        counters_->currentFile = file.meta.dosName.isEmpty() ? file.name : file.meta.dosName;
    }

    void answer(std::uint8_t code)
    {
        DeletionCounters& c = *counters_;
        // The kind of question is saved before it is cleared, because the answer codes are the
        // same for protected and busy files.
        const bool inUse = question_ == AskInUse;
        question_ = 0;
        switch (code) {
        case DeleteAll:
            if (inUse)
                c.skipOpenFiles = false;
            else
                c.deleteReadOnly = true;
            // An answer for all files sets the option and then treats the current file like the
            // answer for a single one.
            [[fallthrough]];
        case DeleteOne: {
            // Erase it after all: a protected file loses its protection, a
            // busy one is tried once more.
            const QString path = joinPath(folders_[folderIndex_], files_[fileIndex_].name);
            if (inUse) {
                retried_ = true;
            } else {
                EntryMeta m = volume_.meta(path);
                m.attributes &= ~Protecting;
                volume_.putMeta(path, m);
            }
            // Neither index moves here, so the next progress request starts with this same file.
            return; // the next progress request erases it
        }
        case IgnoreAll:
            if (inUse)
                c.skipOpenFiles = true;
            else
                c.skipReadOnly = true;
            [[fallthrough]];
        // IgnoreOne and unknown codes end up here too: the file is skipped and the run goes on, so
        // an odd code cannot leave it stuck.
        default:
            ++c.skippedFiles;
            ++fileIndex_;
            return;
        }
    }

    void removeFolder(const QString& folder)
    {
        DeletionCounters& c = *counters_;
        EntryMeta m = volume_.meta(folder);
        if (m.attributes & Protecting) {
            // A protected folder raises no question, unlike a file. It is skipped unless
            // deleteReadOnly is set, be it from the start or by an earlier answer for all.
            if (!c.deleteReadOnly) {
                ++c.skippedDirs;
                return;
            }
            m.attributes &= ~Protecting;
            volume_.putMeta(folder, m);
        }
        // If the folder cannot be removed, it is counted as skipped and the walk continues with
        // the next one.
        if (volume_.removeDirectory(folder) == 0)
            ++c.deletedDirs;
        else
            ++c.skippedDirs;
    }

    VolumeStore& volumes_;
    Volume& volume_;
    std::shared_ptr<DeletionCounters> counters_;
    std::function<bool(const QString&)> matches_;
    QStringList folders_;
    qsizetype folderIndex_ = 0;
    bool entered_ = false;
    QList<Volume::Child> files_;
    qsizetype fileIndex_ = 0;
    // Zero means that no question is open; otherwise it is AskProtected or AskInUse.
    std::uint32_t question_ = 0;
    bool retried_ = false;
    std::uint32_t scanned_ = 0;
    std::uint32_t pathCounter_ = 0;
    QString currentPath_;
    int statusCalls_ = 0;
};

std::unique_ptr<AgentProcess> openDeletion(wire::Reader& params)
{
    // The five option bytes are read in the order in which they stand in the request. No volume is
    // needed yet, since the search brings it.
    auto counters = std::make_shared<DeletionCounters>();
    counters->deleteReadOnly = params.u8() != 0;
    counters->skipReadOnly = params.u8() != 0;
    counters->skipOpenFiles = params.u8() != 0;
    counters->purgeDeleted = params.u8() != 0;
    counters->filesOnly = params.u8() != 0;
    return std::make_unique<DeletionProcess>(std::move(counters));
}

// --- 65543: attributes, dates and owners -------------------------------------

struct PropertyChange {
    // A bit set in keepMask keeps the file's own attribute; where it is clear, the bit comes from
    // attributes. The bits of modifyMask say which of the dates, times and owner ids below are
    // applied.
    std::uint32_t attributes = 0, keepMask = 0, modifyMask = 0;
    std::uint16_t createDate = 0, createTime = 0, modifyDate = 0, modifyTime = 0, archiveDate = 0,
                  archiveTime = 0, accessDate = 0;
    std::uint32_t creator = 0, modifier = 0, archiver = 0;
    bool subDirs = false;
};

std::uint32_t replaceHalf(std::uint32_t packed, bool high, std::uint16_t value)
{
    // With 0x12345678 and the value 0xABCD, the high half gives 0xABCD5678 and the low half
    // 0x1234ABCD.
    return high ? (packed & 0xFFFFu) | (std::uint32_t(value) << 16) : (packed & 0xFFFF0000u) | value;
}

// Changes the matching files of a folder (and below it); a file in use
// cannot be changed and raises the question, unless the console said not
// to ask again.
class PropertyProcess : public AgentProcess {
public:
    PropertyProcess(VolumeStore& volumes, const Server& server, Volume& volume, const QString& folder,
                    PropertyChange change, QStringList masks)
        : volumes_(volumes), server_(server), volume_(volume), change_(change), masks_(std::move(masks))
    {
        // The folder list is fixed at opening, while the files of a folder are listed when
        // advance() reaches it.
        foldersBottomUp(volume, folder, change.subDirs, folders_);
    }

    std::int32_t call(std::uint32_t command, wire::Reader& params, QByteArray& reply) override
    {
        switch (command) {
        case 0: {
            ++statusCalls_;
            if (question_ == 0)
                advance();
            // Both lists have to be used up: advance() steps folderIndex_ when it loads a folder,
            // so the index alone can be at the end while files of the last folder still wait.
            const bool done = question_ == 0 && index_ >= pending_.size() && folderIndex_ >= folders_.size() &&
                              statusCalls_ >= 2;
            wire::Writer w;
            w.u8(done ? 1 : 0).u32(changed_).u32(errors_).u32(question_);
            reply = w.data() + fixedText(shownPath_, 501);
            return 0;
        }
        case 1: {
            const std::uint8_t goOn = params.u8();
            // A 0 turns off later questions, but files in use are still counted as errors. Any
            // other value just lets the run go on. The file asked about is not tried again in
            // either case.
            if (goOn == 0)
                askAgain_ = false;
            question_ = 0;
            reply = QByteArray(1, '\0');
            return 0;
        }
        default: return Failure;
        }
    }

private:
    bool matches(const Volume::Child& c) const
    {
        // One matching mask is enough, tried against both the long and the DOS name. "*." is
        // handled apart and means a long name without a dot, so README matches and README.TXT does
        // not. An empty list matches every file.
        for (const QString& m : masks_) {
            const QString mask = m.trimmed();
            if (mask == QLatin1String("*.") ? !c.name.contains(u'.')
                                             : (nwwire::matchesWildcard(c.name, mask, nwwire::AgentMask) ||
                                                nwwire::matchesWildcard(c.meta.dosName, mask, nwwire::AgentMask)))
                return true;
        }
        return masks_.isEmpty();
    }

    void advance()
    {
        for (int budget = StepEntries; budget > 0; --budget) {
            // Loading the next folder costs one step of the budget as well, so a folder with 5
            // matching files takes 6 and a long run of empty folders still ends the request.
            if (index_ >= pending_.size()) {
                if (folderIndex_ >= folders_.size())
                    return;
                const QString folder = folders_[folderIndex_++];
                pending_.clear();
                index_ = 0;
                for (const Volume::Child& c : volume_.children(folder))
                    if (!c.isDir && matches(c))
                        pending_ << joinPath(folder, c.name);
                shownPath_ = volume_.displayPath(folder, nwwire::ns::Dos);
                continue;
            }
            // The index moves on before the file is examined, which is why a file in use is
            // counted once and then left behind.
            const QString path = pending_[index_++];
            if (volumes_.isOpen(volume_, path)) {
                ++errors_;
                if (askAgain_) {
                    question_ = FileInUse;
                    // The path of the busy file replaces the folder shown, so the reply names the
                    // file that the question is about.
                    shownPath_ = volume_.displayPath(path, nwwire::ns::Dos);
                    return;
                }
                continue;
            }
            apply(path);
            ++changed_;
        }
    }

    void apply(const QString& path)
    {
        const PropertyChange& p = change_;
        EntryMeta m = volume_.meta(path);
        // With file attributes 0x21, keepMask 0x20 and new attributes 0x02, the file keeps 0x20,
        // loses 0x01 and gains 0x02, which makes 0x22.
        m.attributes = (m.attributes & p.keepMask) | (p.attributes & ~p.keepMask);
        // The date is the high half of a packed value and the time the low half. Each has its own
        // bit, so a new date can be set while the old time stays.
        if (p.modifyMask & 0x1) m.created = replaceHalf(m.created, true, p.createDate);
        if (p.modifyMask & 0x2) m.created = replaceHalf(m.created, false, p.createTime);
        if (p.modifyMask & 0x4) m.modified = replaceHalf(m.modified, true, p.modifyDate);
        if (p.modifyMask & 0x8) m.modified = replaceHalf(m.modified, false, p.modifyTime);
        if (p.modifyMask & 0x10) m.archived = replaceHalf(m.archived, true, p.archiveDate);
        if (p.modifyMask & 0x20) m.archived = replaceHalf(m.archived, false, p.archiveTime);
        if (p.modifyMask & 0x40) m.accessDate = p.accessDate;
        // Only ids of objects the server knows are written.
        if ((p.modifyMask & 0x100) && volumes_.objectExists(server_, p.creator)) m.creator = p.creator;
        if ((p.modifyMask & 0x200) && volumes_.objectExists(server_, p.modifier)) m.modifier = p.modifier;
        if ((p.modifyMask & 0x400) && volumes_.objectExists(server_, p.archiver)) m.archiver = p.archiver;
        // All changes are gathered in one copy of the entry's data and written back together.
        volume_.putMeta(path, m);
    }

    VolumeStore& volumes_;
    const Server& server_;
    Volume& volume_;
    PropertyChange change_;
    QStringList masks_;
    QStringList folders_;
    qsizetype folderIndex_ = 0;
    QStringList pending_;
    qsizetype index_ = 0;
    std::uint32_t changed_ = 0, errors_ = 0, question_ = 0;
    bool askAgain_ = true;
    QString shownPath_;
    int statusCalls_ = 0;
};

std::unique_ptr<AgentProcess> openPropertyChange(VolumeStore& volumes, const AgentProcessContext& context,
                                                 wire::Reader& params)
{
    // The fields have to be read in exactly this order, because the reader has no names, only a
    // position.
    PropertyChange p;
    p.attributes = params.u32();
    p.keepMask = params.u32();
    p.modifyMask = params.u32();
    p.createDate = params.u16();
    p.createTime = params.u16();
    p.modifyDate = params.u16();
    p.modifyTime = params.u16();
    p.archiveDate = params.u16();
    p.archiveTime = params.u16();
    p.accessDate = params.u16();
    p.creator = params.u32();
    p.modifier = params.u32();
    p.archiver = params.u32();
    p.subDirs = params.u8() != 0;
    // These three bytes are read and dropped to bring the reader to offset 42 from the first
    // field, where the count of the path begins.
    params.u8();
    params.u16();
    const QString path = counted(params);
    // "*.TXT;*.DOC" gives two masks and an empty text gives none, which matches() takes as all
    // files. Blanks around a mask are trimmed there, not here.
    const QStringList masks = counted(params).split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
    Location loc;
    if (!locateFolder(volumes, context, path, loc))
        return nullptr;
    return std::make_unique<PropertyProcess>(volumes, context.server, *loc.volume, loc.entry.path, p, masks);
}

} // namespace

std::unique_ptr<AgentProcess> openLinkedDeletion(const AgentProcessContext& context, VolumeStore& volumes,
                                                 std::uint32_t linkedHandle, Volume& volume, const QString& folder,
                                                 bool subDirs, std::function<bool(const QString&)> matches)
{
    if (!context.module)
        return nullptr;
    // The cast gives null when the handle belongs to another kind of process, so a search cannot
    // be linked to, say, a property change.
    auto* deletion = dynamic_cast<DeletionProcess*>(context.module->find(linkedHandle, context.server.name));
    if (!deletion)
        return nullptr;
    // The search takes its own share of the counters, not a pointer to the deletion process.
    return std::make_unique<DeletionSearch>(volumes, volume, folder, subDirs, deletion->counters(),
                                            std::move(matches));
}

void registerChangeProcessKinds(RemoteProcessModule& module, std::shared_ptr<VolumeStore> volumes)
{
    module.registerKind(agent::DeleteKind, [](const AgentProcessContext&, wire::Reader& p) { return openDeletion(p); });
    // The captured shared pointer keeps the volume store alive as long as the kind is registered;
    // the processes themselves hold plain references to it.
    module.registerKind(agent::SetFilePropKind, [volumes](const AgentProcessContext& c, wire::Reader& p) {
        return openPropertyChange(*volumes, c, p);
    });
}

} // namespace nwsim
