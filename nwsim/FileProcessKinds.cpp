/*
 * Provides three kinds of agent process: statistics of a directory tree, a file search, and a
 * purge of deleted files. An open function records the raw request block, reads its fields in wire
 * order, resolves the path with locatePath() and returns a process, or null when no folder is
 * found there. Progress calls then lead to the done state, and results are fetched by index or in
 * batches. Statistics are counted in full at opening, while search and purge do part of their work
 * in each Progress call. Modes set per server in fileAgentControl() change how a search answers.
 */
#include "nwsim/FileProcessKinds.h"

#include "nwsim/AgentBlockText.h"
#include "nwsim/ChangeProcessKinds.h"
#include "nwsim/RemoteProcessModule.h"
#include "nwsim/VolumeStore.h"
#include "platform/CodePages.h"
#include "platform/nwwire/AgentOpcodes.h"
#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/EntryTests.h"
#include "platform/nwwire/WildcardMatch.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <cstring>

namespace nwsim {

namespace codes = nwwire::codes;
namespace wire = nwwire;
namespace agent = nwwire::agent::cse6;
namespace cmd = nwwire::agent::cse6::filecmd;

FileAgentControl& fileAgentControl()
{
    // One object for the whole program, made at the first call; its maps are keyed by upper-case
    // server name.
    static FileAgentControl control;
    return control;
}

namespace {

constexpr std::int32_t Failure = codes::GENERAL_FAILURE;
constexpr std::uint32_t Compressed = 0x04000000;
constexpr std::uint64_t BlockBytes = 4096;
// Entries looked at per progress request, so that a search advances over
// several requests.
constexpr int StepEntries = 4000;

FileAgentMode modeOf(const Server& server)
{
    return fileAgentControl().modes.value(server.name.toUpper(), FileAgentMode::Normal);
}

void remember(const Server& server, std::uint32_t kind, const QByteArray& block)
{
    fileAgentControl().lastBlocks[server.name.toUpper()][kind] = block;
}

void putFloat(wire::Writer& w, double value)
{
    // The wire carries the 32 bits of the float in an integer field, and memcpy takes them over
    // unchanged. A float holds 24 significant bits, so 16777217 arrives as 16777216.
    float f = float(value);
    std::uint32_t raw;
    std::memcpy(&raw, &f, sizeof raw);
    w.u32(raw);
}

// A path of the request in the DOS name space, else in the long one.
bool locatePath(VolumeStore& volumes, const AgentProcessContext& context, const QString& path, Location& out)
{
    Session none;
    // The long name space is tried only when the DOS one yields no folder. A path that names a
    // file is refused in both, because the processes start from a folder; the root, whose path is
    // empty, is accepted too.
    for (int ns : {nwwire::ns::Dos, nwwire::ns::Long})
        if (volumes.locate(none, context.caller, 0, path, ns, out) == 0 && out.entry.exists &&
            (out.entry.isDir || out.entry.path.isEmpty()))
            return true;
    return false;
}

int namesSpaceOf(const Volume& volume)
{
    return volume.hasNameSpace(nwwire::ns::Long) ? nwwire::ns::Long : nwwire::ns::Dos;
}

nwwire::EntryFacts factsOf(Volume& volume, const QString& path, const Volume::Child& child)
{
    nwwire::EntryFacts f;
    const EntryMeta& m = child.meta;
    // The directory bit comes from the listing, so attribute tests see it whatever the metadata
    // holds.
    f.attributes = child.isDir ? (m.attributes | nwwire::attr::Directory) : m.attributes;
    if (!child.isDir)
        f.size = std::uint32_t(std::min<qint64>(QFileInfo(volume.absolute(path)).size(), 0xFFFFFFFF));
    f.modified = m.modified;
    f.created = m.created;
    f.archived = m.archived;
    f.accessDate = m.accessDate;
    f.creator = m.creator;
    f.modifier = m.modifier;
    f.archiver = m.archiver;
    return f;
}

QString objectName(const AgentProcessContext& context, std::uint32_t id)
{
    if (id == 0)
        return {};
    // With a tree its objects are searched first, and an id not found there can still be a bindery
    // object. Id 0 and unknown ids give an empty name.
    if (!context.server.tree.isEmpty())
        if (DirObject* o = context.state.findObjectById(context.server, id))
            return o->name;
    for (const BinderyObject& o : context.server.bindery)
        if (o.id == id)
            return o.name;
    return {};
}

// --- 65537: statistics of a directory tree -----------------------------------

struct StatRow {
    QString name;
    double size = 0;
    double allocated = 0;
    std::uint32_t files = 0;
};

class DirStatsProcess : public AgentProcess {
public:
    // The whole tree is counted here, and later calls only report. The first row holds the files
    // directly in the folder; each direct subfolder gets one row with everything below it. For a
    // folder with A and A/B, the files of B are added to A's row and B has no row of its own.
    DirStatsProcess(Volume& volume, const QString& folder, bool subDirs) : volume_(volume)
    {
        ns_ = namesSpaceOf(volume);
        StatRow start{folder.isEmpty() ? QString() : volume.nameIn(folder, ns_)};
        count(folder, start, false);
        subdirs_.push_back(start);
        if (subDirs)
            for (const Volume::Child& c : volume.children(folder))
                if (c.isDir) {
                    StatRow row{c.name};
                    count(joinPath(folder, c.name), row, true);
                    subdirs_.push_back(row);
                }
        if (!subDirs)
            subdirs_.clear();
    }

    std::int32_t call(std::uint32_t command, wire::Reader& params, QByteArray& reply) override
    {
        wire::Writer w;
        switch (command) {
        case cmd::Progress: {
            // The first call reports half the sums and the second the full ones, so a client sees
            // at least one unfinished state.
            bool done = ++statusCalls_ >= 2;
            w.u8(done ? 1 : 0).u32(files_).u32(compressed_).u32(std::uint32_t(owners_.size()));
            w.u32(std::uint32_t(subdirs_.size())).u32(0);
            putFloat(w, done ? size_ : size_ / 2);
            putFloat(w, done ? allocated_ : allocated_ / 2);
            break;
        }
        case cmd::OwnerByIndex: {
            std::uint32_t i = params.u32();
            if (i >= std::uint32_t(owners_.size()))
                return Failure;
            // The map is ordered by owner id and no longer changes after the constructor, so an
            // index names the same owner in each call.
            auto it = std::next(owners_.begin(), i);
            w.u32(it.key());
            putFloat(w, it->size);
            putFloat(w, it->allocated);
            w.u32(it->files);
            break;
        }
        case cmd::SubdirByIndex: {
            std::uint32_t i = params.u32();
            if (i >= subdirs_.size())
                return Failure;
            const StatRow& row = subdirs_[i];
            putFloat(w, row.size);
            putFloat(w, row.allocated);
            w.u32(row.files);
            reply = w.data() + fixedText(row.name, 256);
            return 0;
        }
        default: return Failure;
        }
        reply = w.data();
        return 0;
    }

private:
    void count(const QString& folder, StatRow& row, bool deep)
    {
        for (const Volume::Child& c : volume_.children(folder)) {
            QString path = joinPath(folder, c.name);
            if (c.isDir) {
                // A shallow count skips subfolders; the constructor counts them on their own when
                // they are wanted, so no file enters the totals twice.
                if (deep)
                    count(path, row, true);
                continue;
            }
            double size = double(QFileInfo(volume_.absolute(path)).size());
            // Rounded up to whole blocks: 1 byte takes 4096, 4097 bytes take 8192, and an empty
            // file takes 0.
            double allocated = double((std::uint64_t(size) + BlockBytes - 1) / BlockBytes * BlockBytes);
            ++files_;
            if (c.meta.attributes & Compressed)
                ++compressed_;
            size_ += size;
            allocated_ += allocated;
            StatRow& owner = owners_[c.meta.creator];
            owner.size += size;
            owner.allocated += allocated;
            ++owner.files;
            row.size += size;
            row.allocated += allocated;
            ++row.files;
        }
    }

    Volume& volume_;
    int ns_ = 0;
    std::uint32_t files_ = 0;
    std::uint32_t compressed_ = 0;
    double size_ = 0;
    double allocated_ = 0;
    QMap<std::uint32_t, StatRow> owners_;
    std::vector<StatRow> subdirs_;
    int statusCalls_ = 0;
};

std::unique_ptr<AgentProcess> openDirStats(VolumeStore& volumes, const AgentProcessContext& context,
                                           wire::Reader& params)
{
    // Recorded before the path is resolved, so a request with an unknown path is kept as well.
    remember(context.server, agent::DirStatsKind, params.rest());
    bool subDirs = params.u8() != 0;
    int length = params.u8();
    QByteArray path;
    // The path comes as a length byte and that many characters in the OEM code page.
    for (int i = 0; i < length; ++i)
        path.append(char(params.u8()));
    Location loc;
    if (!locatePath(volumes, context, platform::codepages::fromOem(path), loc))
        return nullptr;
    return std::make_unique<DirStatsProcess>(*loc.volume, loc.entry.path, subDirs);
}

// --- 65569: search and listing ----------------------------------------------

struct SearchRequest {
    bool subDirs = false;
    std::uint8_t entryKinds = 0;
    bool caseSensitive = false;
    nwwire::EntryCriteria criteria;
    QString path;
    QStringList masks;
    QStringList excludeMasks;
    QString text;
    QString ownerName;
};

QStringList splitMasks(const QString& joined)
{
    return joined.split(u',', Qt::SkipEmptyParts);
}

bool anyMask(const QStringList& masks, const QString& name)
{
    // An empty list matches nothing, so callers that mean "no restriction" test for it first.
    for (const QString& m : masks) {
        // "*." is the DOS way of asking for names without an extension.
        if (m == QLatin1String("*.") ? !name.contains(u'.') : nwwire::matchesWildcard(name, m, nwwire::AgentMask))
            return true;
    }
    return false;
}

class SearchProcess : public AgentProcess {
public:
    // The mode is read once, so changing it later does not affect a search already open.
    SearchProcess(const AgentProcessContext& context, Volume& volume, const QString& folder, SearchRequest request)
        : context_(context), volume_(volume), request_(std::move(request)), mode_(modeOf(context.server))
    {
        ns_ = namesSpaceOf(volume);
        pending_.push_back(folder);
    }

    std::int32_t call(std::uint32_t command, wire::Reader& params, QByteArray& reply) override
    {
        if (mode_ == FileAgentMode::SlowReplies)
            QThread::msleep(SlowAgentReplyMs);
        wire::Writer w;
        switch (command) {
        case cmd::Progress: {
            ++statusCalls_;
            // In the NeverEnds mode nothing is walked, so the counts stay at zero.
            if (mode_ != FileAgentMode::NeverEnds)
                advance();
            // Even a search that ends in its first call reports done only from the second. The 100
            // and 50 below are fixed values, not a measured share of the work.
            bool done = mode_ != FileAgentMode::NeverEnds && finished() && statusCalls_ >= 2;
            w.u32(std::uint32_t(found_.size())).u32(scanned_).u32(0).u32(done ? 100 : 50).u32(pathCounter_);
            w.u8(done ? 1 : 0);
            reply = w.data() + fixedText(currentName_, 256);
            return 0;
        }
        case cmd::DirNameByIndex: {
            // The index is the one stored in each found entry, which thus carries its folder as a
            // number.
            std::uint32_t i = params.u32();
            if (i >= std::uint32_t(dirNames_.size()))
                return Failure;
            reply = fixedText(dirNames_[int(i)], 355);
            return 0;
        }
        case cmd::FoundBatch: {
            std::uint32_t capacity = params.u32();
            QByteArray entries;
            std::uint32_t count = 0;
            if (mode_ == FileAgentMode::MalformedBatch && next_ < found_.size()) {
                // An entry that claims 30 bytes: shorter than its fixed part.
                QByteArray bad = found_[next_];
                // The length field is replaced, low byte first. next_ does not move, so each later
                // batch repeats this entry.
                bad[0] = 30;
                bad[1] = bad[2] = bad[3] = 0;
                entries = bad;
                count = 1;
            } else {
                // Only whole entries go out: with a capacity of 100 and entries of 40 bytes, two
                // are sent and the third waits for the next batch. A count of 0 means that nothing
                // is left or that the next entry alone exceeds the capacity.
                while (next_ < found_.size() && std::uint32_t(entries.size() + found_[next_].size()) <= capacity) {
                    entries += found_[next_++];
                    ++count;
                }
            }
            w.u32(count);
            reply = w.data() + entries;
            return 0;
        }
        case cmd::CurrentPath: reply = fixedText(currentPath_, 1026); return 0;
        case cmd::Answer: reply = QByteArray(1, '\0'); return 0;
        default: return Failure;
        }
    }

private:
    // Both must be empty: kids_ still holds entries when the step limit stopped the walk inside
    // the last folder.
    bool finished() const { return pending_.empty() && kids_.isEmpty(); }

    void advance()
    {
        // Folder, listing and position are members, so the next call resumes where the budget ran
        // out. A flat folder of 10000 entries takes three calls: 4000, 4000 and 2000.
        int budget = StepEntries;
        while (budget > 0 && !finished()) {
            if (kids_.isEmpty()) {
                folder_ = pending_.back();
                pending_.pop_back();
                kids_ = volume_.children(folder_);
                index_ = 0;
                dirIndex_ = -1;
                ++pathCounter_;
                currentPath_ = volume_.displayPath(folder_, ns_);
                if (request_.subDirs) {
                    // Depth first in name order: the last pushed is walked first.
                    for (qsizetype i = kids_.size() - 1; i >= 0; --i)
                        if (kids_[i].isDir)
                            pending_.push_back(joinPath(folder_, kids_[i].name));
                }
                if (kids_.isEmpty())
                    continue;
            }
            for (; index_ < kids_.size() && budget > 0; ++index_, --budget)
                consider(kids_[index_]);
            if (index_ >= kids_.size())
                kids_.clear();
        }
    }

    void consider(const Volume::Child& child)
    {
        // Kinds 0 and 1 take files, 2 takes directories, and 3 or more takes both.
        bool wanted = child.isDir ? request_.entryKinds >= 2 : request_.entryKinds != 2;
        if (!wanted)
            return;
        ++scanned_;
        QString path = joinPath(folder_, child.name);
        QString name = ns_ == nwwire::ns::Dos ? child.meta.dosName : child.name;
        currentName_ = name;
        nwwire::EntryFacts facts = factsOf(volume_, path, child);
        const nwwire::EntryCriteria& c = request_.criteria;
        // A mask of 0 and, below, a size relation or date kind of 255 switch their test off.
        if (c.attrMask != 0 && !nwwire::matchAttributes(facts, c))
            return;
        if (c.sizeRelation != 255 && !nwwire::matchSize(facts, c))
            return;
        if (c.dateKind != 255 && !nwwire::matchDate(facts, c))
            return;
        // The owner is compared by name, so the id is resolved first; an id without an object is
        // compared as an empty name.
        if (nwwire::ownerTestWanted(c, request_.ownerName)) {
            std::uint32_t id = 0;
            if (!nwwire::ownerIdOf(facts, c, id) ||
                !nwwire::matchOwnerName(objectName(context_, id), request_.ownerName, c))
                return;
        }
        if (!request_.masks.isEmpty() && !anyMask(request_.masks, name))
            return;
        if (!request_.excludeMasks.isEmpty() && anyMask(request_.excludeMasks, name))
            return;
        // Last of the tests because it reads the file's contents. Directories and empty files
        // cannot contain the text.
        if (!request_.text.isEmpty() && (child.isDir || facts.size == 0 || !containsText(path)))
            return;
        // The first hit of a folder stores its path; later hits share the index.
        if (dirIndex_ < 0) {
            dirNames_ << currentPath_;
            dirIndex_ = int(dirNames_.size()) - 1;
        }
        found_.push_back(encode(facts, std::uint32_t(dirIndex_), platform::codepages::toOem(name).left(255)));
    }

    bool containsText(const QString& path)
    {
        QFile file(volume_.absolute(path));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        nwwire::TextFinder finder(platform::codepages::toAnsi(request_.text), request_.caseSensitive);
        QByteArray block;
        // Read in pieces, so a large file is never in memory as a whole. An empty block ends the
        // loop at the end of the file and also on a read error.
        while (!(block = file.read(32768)).isEmpty())
            if (finder.feed(block.constData(), block.size()))
                return true;
        return false;
    }

    static QByteArray encode(const nwwire::EntryFacts& f, std::uint32_t dirIndex, const QByteArray& name)
    {
        wire::Writer w;
        // The fixed part has 30 bytes: three 32-bit fields (12), seven 16-bit ones (14) and the
        // size (4). README.TXT adds 10 characters and a zero, so its entry has the length 41.
        w.u32(std::uint32_t(30 + name.size() + 1)).u32(dirIndex).u32(f.attributes);
        w.u16(std::uint16_t(f.modified)).u16(std::uint16_t(f.modified >> 16));
        w.u16(std::uint16_t(f.created)).u16(std::uint16_t(f.created >> 16));
        w.u16(f.accessDate);
        w.u16(std::uint16_t(f.archived)).u16(std::uint16_t(f.archived >> 16));
        w.u32(f.size);
        return w.data() + name + QByteArray(1, '\0');
    }

    AgentProcessContext context_;
    Volume& volume_;
    SearchRequest request_;
    FileAgentMode mode_;
    int ns_ = 0;
    std::vector<QString> pending_;
    QString folder_;
    QList<Volume::Child> kids_;
    qsizetype index_ = 0;
    int dirIndex_ = -1;
    QStringList dirNames_;
    std::vector<QByteArray> found_;
    std::size_t next_ = 0;
    std::uint32_t scanned_ = 0;
    std::uint32_t pathCounter_ = 0;
    QString currentName_;
    QString currentPath_;
    int statusCalls_ = 0;
};

std::unique_ptr<AgentProcess> openSearch(VolumeStore& volumes, const AgentProcessContext& context,
                                         wire::Reader& params)
{
    remember(context.server, agent::FileSearchKind, params.rest());
    SearchRequest q;
    // Fields the simulator does not use are still read, as each read moves the position for those
    // that follow.
    params.u32();
    const std::uint32_t linked = params.u32(); // a deletion fed by what is found
    q.subDirs = params.u8() != 0;
    params.u8();
    params.u8();
    q.entryKinds = params.u8();
    params.u8(); // the legacy flag
    params.u8();
    params.u8();
    params.u8();
    q.caseSensitive = params.u8() != 0;
    params.u8();
    nwwire::EntryCriteria& c = q.criteria;
    c.ownerKind = params.u8();
    c.ownerRelation = params.u8();
    c.dateKind = params.u8();
    c.attrValue = params.u32();
    c.attrMask = params.u32();
    c.attrRelation = params.u8();
    c.dateRelation = params.u8();
    c.date1 = params.u32();
    c.date2 = params.u32();
    c.sizeRelation = params.u8();
    c.size1 = params.u32();
    c.size2 = params.u32();
    q.path = counted(params);
    q.masks = splitMasks(counted(params));
    q.excludeMasks = splitMasks(counted(params));
    q.text = counted(params);
    q.ownerName = counted(params);
    Location loc;
    if (!locatePath(volumes, context, q.path, loc))
        return nullptr;
    // The deletion process takes the place of the search here. Its filter owns a copy of the
    // masks, since q ends with this function, and accepts every name when there are none.
    if (linked != 0) {
        const QStringList masks = q.masks;
        return openLinkedDeletion(context, volumes, linked, *loc.volume, loc.entry.path, q.subDirs,
                                  [masks](const QString& name) { return masks.isEmpty() || anyMask(masks, name); });
    }
    return std::make_unique<SearchProcess>(context, *loc.volume, loc.entry.path, std::move(q));
}

// --- 65544: purge of erased files -------------------------------------------

// Purges the deleted files of a folder (and below it) whose names match
// one of the masks (separated by ";" or ","), deleted before the limit (0:
// any age) and, when an owner is named, owned by that object. Each progress
// call purges one folder and reports it as the status text; the call after
// the last folder reports "Done" with the count.
class PurgeProcess : public AgentProcess {
public:
    PurgeProcess(const AgentProcessContext& context, Volume& volume, QString folder, std::uint32_t before,
                 bool subDirs, QString mask, QString owner)
        : context_(context), volume_(volume), folder_(std::move(folder)), before_(before), subDirs_(subDirs),
          masks_(mask.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)),
          owner_(std::move(owner))
    {
        // Lets "*.BAK; *.TMP" work with its space; untrimmed, the second mask would begin with
        // one.
        for (QString& m : masks_)
            m = m.trimmed();
        if (masks_.isEmpty())
            masks_ << QStringLiteral("*");
    }

    std::int32_t call(std::uint32_t command, wire::Reader&, QByteArray& reply) override
    {
        if (command != cmd::Progress)
            return Failure;
        // Folders are gathered at the first Progress, each once with case ignored. Only folders
        // with a matching entry are listed, so a purge without matches is done at once.
        if (!listed_) {
            listed_ = true;
            for (const SalvageEntry& e : volume_.metadata().salvage())
                if (wanted(e) && !pendingFolders_.contains(parentPath(e.path), Qt::CaseInsensitive))
                    pendingFolders_ << parentPath(e.path);
        }
        QString status = QStringLiteral("Done");
        // Tested before a folder is taken, so the call that purges the last one still reports
        // unfinished and names that folder.
        const bool done = pendingFolders_.isEmpty();
        if (!done) {
            const QString folder = pendingFolders_.takeFirst();
            for (const SalvageEntry& e : volume_.metadata().salvageIn(folder))
                if (wanted(e) && volume_.purgeDeleted(e) == 0)
                    ++purged_;
            status = volume_.displayPath(folder, nwwire::ns::Long);
        }
        wire::Writer w;
        w.u8(done ? 1 : 0).u32(purged_).u32(0);
        reply = w.data() + fixedText(status, 501);
        return 0;
    }

private:
    bool wanted(const SalvageEntry& e) const
    {
        const QString parent = parentPath(e.path);
        // The slash keeps siblings out: below DATA, DATA/OLD is included but DATA2 is not. The
        // root's path is empty and would give the prefix "/", so it is treated as containing
        // everything.
        const bool inFolder = parent.compare(folder_, Qt::CaseInsensitive) == 0 ||
                              (subDirs_ && (folder_.isEmpty() || parent.startsWith(folder_ + u'/', Qt::CaseInsensitive)));
        // The limit itself is excluded: with 500, an entry deleted at 499 is purged and one at 500
        // stays.
        if (!inFolder || (before_ != 0 && e.deleted >= before_))
            return false;
        const bool all = masks_.size() == 1 && masks_.first() == QLatin1String("*");
        if (!all && !anyMask(masks_, e.path.section(u'/', -1)) && !anyMask(masks_, e.dosName))
            return false;
        // An owner id that does not resolve has an empty name, so such files are kept when an
        // owner is asked for.
        return owner_.isEmpty() || objectName(context_, e.owner).compare(owner_, Qt::CaseInsensitive) == 0;
    }

    AgentProcessContext context_;
    Volume& volume_;
    QString folder_;
    std::uint32_t before_;
    bool subDirs_;
    QStringList masks_;
    QString owner_;
    QStringList pendingFolders_;
    bool listed_ = false;
    std::uint32_t purged_ = 0;
};

std::unique_ptr<AgentProcess> openPurge(VolumeStore& volumes, const AgentProcessContext& context,
                                        wire::Reader& params)
{
    remember(context.server, agent::PurgeKind, params.rest());
    const std::uint32_t before = params.u32();
    const bool subDirs = params.u8() != 0;
    const QString path = counted(params);
    const QString mask = counted(params);
    const QString owner = counted(params);
    Location loc;
    if (!locatePath(volumes, context, path, loc))
        return nullptr;
    return std::make_unique<PurgeProcess>(context, *loc.volume, loc.entry.path, before, subDirs, mask, owner);
}

} // namespace

void registerFileProcessKinds(RemoteProcessModule& module, std::shared_ptr<VolumeStore> volumes)
{
    // The captured shared pointer keeps the volume store alive as long as the handler exists.
    module.registerKind(agent::DirStatsKind, [volumes](const AgentProcessContext& c, wire::Reader& p) {
        return openDirStats(*volumes, c, p);
    });
    module.registerKind(agent::FileSearchKind, [volumes](const AgentProcessContext& c, wire::Reader& p) {
        return openSearch(*volumes, c, p);
    });
    module.registerKind(agent::PurgeKind, [volumes](const AgentProcessContext& c, wire::Reader& p) {
        return openPurge(*volumes, c, p);
    });
}

} // namespace nwsim
