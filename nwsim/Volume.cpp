/*
 * Presents a real folder as a server volume, with a metadata store for what the disk does not
 * hold, such as DOS names, owners, trustees and deleted files. resolve turns a client's names into
 * a path relative to the volume, with '/' between steps and empty for the root, and the other
 * methods take such paths. children brings the stored rows in line with the disk whenever a folder
 * is read, so even a plain query may write metadata. Creating, deleting and renaming change the
 * disk first and the entry's row afterwards. Space figures come from walking the real files and
 * adding the configured and reserved amounts.
 */
#include "nwsim/Volume.h"

#include "nwsim/DosNames.h"
#include "nwsim/NetWareNames.h"
#include "platform/CodePages.h"
#include "platform/nwwire/DosDateTime.h"
#include "platform/nwwire/CompletionCodes.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace nwsim {

namespace codes = nwwire::codes;

namespace rights = nwwire::rights;
namespace attr = nwwire::attr;

namespace {

// The unit of space limits and of allocated file sizes. The volume's own clusters are counted in
// clusterBytes() and converted where the two meet.
constexpr std::uint64_t BlockBytes = 4096;

// Every piece a copy or write adds dates its entry: the local-time
// conversion runs once a second, not for each of them.
std::uint32_t packedNow()
{
    // No present second equals -1, so the first call on each thread converts.
    thread_local std::time_t convertedSecond = -1;
    thread_local std::uint32_t converted = 0;
    const std::time_t second = std::time(nullptr);
    if (second != convertedSecond) {
        const auto s = nwwire::dosdate::fromDateTime(QDateTime::fromSecsSinceEpoch(second));
        converted = (std::uint32_t(s.date) << 16) | s.time;
        convertedSecond = second;
    }
    return converted;
}

// Date in the upper 16 bits, time in the lower, as entryRecord takes them apart again. An invalid
// time is replaced by the present one.
std::uint32_t packed(const QDateTime& t)
{
    auto s = nwwire::dosdate::fromDateTime(t.isValid() ? t : QDateTime::currentDateTime());
    return (std::uint32_t(s.date) << 16) | s.time;
}

// Gives a number of units, not of bytes: 4097 bytes in units of 4096 are 2, and 0 bytes are 0. The
// unit must not be 0.
std::uint64_t roundUp(std::uint64_t bytes, std::uint64_t unit)
{
    return (bytes + unit - 1) / unit;
}

// True for the empty name as well, so resolve refuses that together with "." and "..".
bool dotsOnly(const QString& name)
{
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c == u'.'; });
}

bool hasControl(const QString& name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// The real entries of a folder that a client may see: files and folders,
// never links or special files.
QFileInfoList visibleEntries(const QString& absoluteFolder)
{
    QFileInfoList out;
    const QFileInfoList all = QDir(absoluteFolder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // isFile() and isDir() look through a link at its target, so links need the test of their own.
    for (const QFileInfo& fi : all)
        if (!fi.isSymLink() && (fi.isFile() || fi.isDir()))
            out << fi;
    return out;
}

// Whether a folder holds an entry of the name in any letter case, from one
// read of its names (no look-up of each entry's kind or metadata); true
// when the folder cannot be read, so that the full read decides.
bool holdsNameIgnoringCase(const QString& absoluteFolder, const QString& name)
{
    DIR* dir = opendir(QFile::encodeName(absoluteFolder).constData());
    if (!dir)
        return true;
    bool found = false;
    while (const dirent* e = readdir(dir)) {
        if (QFile::decodeName(e->d_name).compare(name, Qt::CaseInsensitive) == 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

// The volume must already stand in the server's configuration at this index, as its name decides
// the paths made here. The metadata store is left unopened until metadata() is first called.
Volume::Volume(SimState& state, const QString& server, int index, const QString& base, std::uint32_t defaultOwner)
    : state_(state), server_(server), index_(index), defaultOwner_(defaultOwner)
{
    QString volName = config().name;
    // base is made from checked names; the volume's folder is looked up
    // among its real entries (never through a link).
    if (!QDir().mkpath(base))
        throw StorageError("cannot make the folder " + base.toStdString());
    folder_ = childFolder(base, volName);
    // The salvage folder and the database lie in base, beside the volume's folder, so listings and
    // file counts of the volume do not meet them: for SYS they are SYS.salvage and SYS.db.
    salvageFolder_ = QDir(base).filePath(volName + QStringLiteral(".salvage"));
    metaPath_ = QDir(base).filePath(volName + QStringLiteral(".db"));
    // Resolved once here; insideFolder compares the canonical form of other paths with it.
    canonicalFolder_ = QFileInfo(folder_).canonicalFilePath();
}

VolumeMetadata& Volume::metadata()
{
    if (!metaStore_)
        metaStore_ = std::make_unique<VolumeMetadata>(metaPath_);
    return *metaStore_;
}

const VolumeConfig& Volume::config() const
{
    return const_cast<Volume*>(this)->config();
}

// Looks the volume up in the state on each call instead of holding a pointer into it. The server
// must be in the state and index_ must name one of its volumes.
VolumeConfig& Volume::config()
{
    return state_.findServer(server_)->volumes[index_];
}

QString Volume::absolute(const QString& path) const
{
    return path.isEmpty() ? folder_ : folder_ + u'/' + path;
}

// A path that does not exist has an empty canonical form and counts as outside. The '/' added for
// the comparison keeps a neighbour such as SYS2 from passing as part of SYS.
bool Volume::insideFolder(const QString& absolutePath) const
{
    if (plainStepsBelowFolder(absolutePath))
        return true;
    QString canonical = QFileInfo(absolutePath).canonicalFilePath();
    return !canonical.isEmpty() && (canonical == canonicalFolder_ || canonical.startsWith(canonicalFolder_ + u'/'));
}

bool Volume::plainStepsBelowFolder(const QString& absolutePath) const
{
    // A path below the folder whose every step is a real entry and no link
    // stays inside: one lstat a step instead of resolving the whole path
    // from the root. Anything else gets the full canonical comparison.
    if (!absolutePath.startsWith(folder_) ||
        (absolutePath.size() > folder_.size() && absolutePath[folder_.size()] != u'/'))
        return false;
    // The offsets below count encoded bytes, which can differ from QString characters, so the
    // folder's end is measured after encoding too.
    const QByteArray path = QFile::encodeName(absolutePath);
    const qsizetype folderEnd = QFile::encodeName(folder_).size();
    struct stat st;
    // Each round tests one step more. With the folder /srv/SYS, the path /srv/SYS/A/B is tested as
    // /srv/SYS, /srv/SYS/A and /srv/SYS/A/B; when no further '/' is found, the end becomes the
    // whole path.
    for (qsizetype end = folderEnd; end <= path.size(); end = path.indexOf('/', end + 1)) {
        if (end < 0)
            end = path.size();
        const QByteArray step = path.left(end);
        const QByteArray name = step.mid(step.lastIndexOf('/') + 1);
        // An empty step comes from a doubled or trailing '/'. Like "." and "..", it sends the
        // caller to the canonical comparison.
        if (name.isEmpty() || name == "." || name == ".." || ::lstat(step.constData(), &st) != 0 ||
            S_ISLNK(st.st_mode))
            return false;
        if (end == path.size())
            return true;
    }
    return false;
}

// Builds the first metadata of an entry from its times on disk, without storing it. The volume's
// default owner becomes the creator, for the disk does not say which client made the file.
EntryMeta Volume::defaultMeta(const QString& path, bool isDir, const QString& dosName)
{
    QFileInfo fi(absolute(path));
    EntryMeta m;
    m.dosName = dosName;
    m.attributes = isDir ? attr::Directory : attr::Archive;
    m.creator = defaultOwner_;
    // Not every file system records a birth time; the last change stands in for it.
    QDateTime born = fi.birthTime().isValid() ? fi.birthTime() : fi.lastModified();
    m.created = packed(born);
    m.modified = packed(fi.lastModified());
    m.accessDate = std::uint16_t(packed(fi.lastRead()) >> 16);
    return m;
}

// Lists a folder from the disk and repairs its metadata on the way: rows whose entry has gone are
// removed, and entries without a row get one with a new DOS name. The children come in the order
// of their names, ignoring case.
QList<Volume::Child> Volume::children(const QString& folder)
{
    ++folderReads_;
    QMap<QString, EntryMeta> rows = metadata().children(folder);
    QFileInfoList entries = visibleEntries(absolute(folder));
    QSet<QString> present;
    for (const QFileInfo& fi : entries)
        present.insert(joinPath(folder, fi.fileName()));
    // The names of all surviving rows are gathered before any name is generated, so a new entry
    // cannot take one that an older entry holds.
    QSet<QString> taken;
    for (auto it = rows.begin(); it != rows.end();) {
        if (!present.contains(it.key())) {
            metadata().removeTree(it.key()); // gone from the disk
            it = rows.erase(it);
        } else {
            taken.insert(it->dosName);
            ++it;
        }
    }
    QList<Child> out;
    for (const QFileInfo& fi : entries) {
        QString path = joinPath(folder, fi.fileName());
        auto row = rows.find(path);
        if (row == rows.end()) {
            QString dos = generateDosName(fi.fileName(), taken);
            // Added at once, so that the next new entry in this same pass gets a different name.
            taken.insert(dos);
            EntryMeta m = defaultMeta(path, fi.isDir(), dos);
            metadata().putEntry(path, m);
            row = rows.insert(path, m);
        }
        out << Child{fi.fileName(), fi.isDir(), *row};
    }
    return out;
}

// Gives the stored row or makes one. For an entry without a row the parent folder is read as a
// whole, because a DOS name must be chosen with its neighbours' names in view.
EntryMeta Volume::meta(const QString& path)
{
    if (auto m = metadata().entry(path))
        return *m;
    if (path.isEmpty()) {
        // The root has no parent to read, so its row is made here with the volume's name as its
        // DOS name.
        EntryMeta root = defaultMeta(QString(), true, name());
        metadata().putEntry(QString(), root);
        return root;
    }
    children(parentPath(path)); // assigns names to the whole folder
    if (auto m = metadata().entry(path))
        return *m;
    // A link, a special file or a missing entry gets passing metadata with an empty DOS name;
    // nothing is stored for it.
    return defaultMeta(path, QFileInfo(absolute(path)).isDir(), QString()); // not a visible entry
}

// except is the path of the entry being named: the DOS name in its own row must not count as taken
// by another. Report.txt becomes REPORT.TXT if no other entry has that name, and otherwise gets a
// generated one.
QString Volume::freeDosName(const QString& folder, const QString& longName, const QString& except)
{
    // An 8.3 name (without '~', which generated names hold) that no entry
    // of the folder has as its DOS name is its own DOS name: one look-up
    // instead of reading the folder. Entries new on disk get names free of
    // it when the folder is next read.
    const QString upper = longName.toUpper();
    if (isValidDosName(upper) && !upper.contains(u'~') &&
        metadata().pathWithDosName(folder, upper, except).isEmpty())
        return upper;
    return generateDosName(longName, dosNamesIn(folder, except));
}

// Going through children gives entries new on disk their rows first, so their DOS names count as
// well. That may also make a row for the excepted entry itself, which the caller's later putEntry
// replaces.
QSet<QString> Volume::dosNamesIn(const QString& folder, const QString& except)
{
    QSet<QString> taken;
    const QList<Child> kids = children(folder);
    for (const Child& c : kids)
        if (joinPath(folder, c.name) != except)
            taken.insert(c.meta.dosName);
    return taken;
}

// Walks the names down from the folder start. If just the last one is missing the result is still
// 0, with both flags of out false and the path where it would stand. A missing name before that,
// or one that is not a folder, gives INVALID_PATH. From PUBLIC with A and B.TXT, A must be a
// folder, while B.TXT may be missing.
std::int32_t Volume::resolve(const QString& start, const QStringList& names, int nameSpace, Resolved& out)
{
    QString current = start;
    // A start whose every step is a real folder and no link lets the walk
    // below vouch for the whole path: each step it takes is such an entry
    // too, so where it ends needs no check of its own. Any other start is
    // compared in its canonical form, and so is where the walk ends.
    const bool plainStart = plainStepsBelowFolder(absolute(current));
    struct stat startInfo;
    // stat follows links, so a start that passes through one is accepted as long as it ends in a
    // folder inside the volume.
    if ((!plainStart && !insideFolder(absolute(current))) ||
        ::stat(QFile::encodeName(absolute(current)).constData(), &startInfo) != 0 || !S_ISDIR(startInfo.st_mode))
        return codes::INVALID_PATH;
    auto staysInside = [&](const QString& path) { return plainStart || insideFolder(absolute(path)); };
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& wanted = names[i];
        bool last = i == names.size() - 1;
        if (dotsOnly(wanted) || hasControl(wanted) || wanted.contains(u':'))
            return codes::INVALID_PATH;
        const Child* match = nullptr;
        // A name given as it is on disk, which has its metadata already,
        // needs no read of the whole folder.
        Child known;
        const QString direct = joinPath(current, wanted);
        struct stat directInfo;
        // lstat reports a link as a link, which then matches neither kind.
        if (::lstat(QFile::encodeName(absolute(direct)).constData(), &directInfo) == 0 &&
            (S_ISREG(directInfo.st_mode) || S_ISDIR(directInfo.st_mode))) {
            // In the DOS name space the name on disk is not enough: if the entry ABC.TXT has the
            // DOS name ABC~1.TXT, the DOS name ABC.TXT may belong to another entry, and the folder
            // has to be read.
            if (std::optional<EntryMeta> m = metadata().entry(direct);
                m && (nameSpace != nwwire::ns::Dos || m->dosName == wanted.toUpper())) {
                known = Child{wanted, S_ISDIR(directInfo.st_mode), *m};
                match = &known;
            }
        }
        // A long name that no entry has in any letter case is missing; only
        // a name that some entry may hold needs the folder's metadata.
        if (!match && nameSpace != nwwire::ns::Dos && !holdsNameIgnoringCase(absolute(current), wanted)) {
            if (!last || !staysInside(current))
                return codes::INVALID_PATH;
            out = Resolved{joinPath(current, wanted), current, wanted, false, false};
            return 0;
        }
        // match may point into kids or at known, so both must live until this step is done.
        const QList<Child> kids = match ? QList<Child>() : children(current);
        for (const Child& c : kids) {
            // Of two entries that differ only in letter case, the first in the listing is taken
            // here. The exact look-up above goes first for an entry that already has its row.
            bool same = nameSpace == nwwire::ns::Dos ? c.meta.dosName == wanted.toUpper()
                                                       : c.name.compare(wanted, Qt::CaseInsensitive) == 0;
            if (same) {
                match = &c;
                break;
            }
        }
        if (!match) {
            if (!last || !staysInside(current))
                return codes::INVALID_PATH;
            // A missing DOS name is handed back in upper case: new.txt comes out as NEW.TXT.
            out = Resolved{joinPath(current, wanted), current,
                           nameSpace == nwwire::ns::Dos ? wanted.toUpper() : wanted, false, false};
            return 0;
        }
        if (!last && !match->isDir)
            return codes::INVALID_PATH;
        // The path takes the name as it is on disk, not as the client typed it, since disk access
        // and metadata rows go by that spelling.
        QString next = joinPath(current, match->name);
        if (last) {
            if (!staysInside(next))
                return codes::INVALID_PATH;
            out = Resolved{next, current, match->name, true, match->isDir};
            return 0;
        }
        current = next;
    }
    // Reached only without names, as the last name returns in each case above. The result is then
    // start itself; the root has an empty parent and name.
    out = Resolved{current, current.isEmpty() ? QString() : parentPath(current),
                   current.isEmpty() ? QString() : current.section(u'/', -1), true, true};
    return 0;
}

// The root is called by the volume's name in every name space.
QString Volume::nameIn(const QString& path, int nameSpace)
{
    if (path.isEmpty())
        return name();
    if (nameSpace == nwwire::ns::Dos)
        return meta(path).dosName;
    return path.section(u'/', -1);
}

// Collects the names from the entry up to the root, each in the wanted name space. On the volume
// SYS, the path PUBLIC/Docs gives SYS:PUBLIC\Docs in long names, and the root gives SYS: alone.
QString Volume::displayPath(const QString& path, int nameSpace)
{
    QStringList parts;
    QString p = path;
    while (!p.isEmpty()) {
        parts.prepend(nameIn(p, nameSpace));
        p = parentPath(p);
    }
    return name() + u':' + parts.join(u'\\');
}

namespace {

// denied tells an explicit assignment of nothing from rights that are empty because nobody
// assigned any or a mask removed them.
struct RightsWalk {
    std::uint16_t rights = 0;
    bool denied = false; // the last assignment on the way gave nothing
};

// Walks from the root down to the entry. At each step the mask first trims what is inherited; then
// assignments to any of the caller's ids, joined together, replace the rest. Read and Write
// through a mask of Read leave Read; if two of the ids have Create and Erase assigned there, the
// result is Create and Erase, without Read.
RightsWalk walkRights(Volume& volume, const QString& path, const Identity& who)
{
    if (who.supervisor)
        return {rights::All, false};
    // For A/B the chain is the root, A and A/B, in that order, which the masks and replacements
    // depend on.
    QStringList chain{QString()};
    if (!path.isEmpty()) {
        QString p;
        for (const QString& part : path.split(u'/')) {
            p = joinPath(p, part);
            chain << p;
        }
    }
    RightsWalk walk;
    for (const QString& p : chain) {
        // The root inherits from nothing, so its mask is not applied.
        if (!p.isEmpty())
            walk.rights &= volume.meta(p).inheritedRights;
        std::uint16_t assigned = 0;
        bool any = false;
        for (const auto& [id, r] : volume.metadata().trustees(p))
            if (who.ids.contains(id)) {
                assigned |= r;
                any = true;
            }
        // An empty assignment counts too: it replaces the inherited rights with none, which
        // differs from having no assignment.
        if (any) {
            walk.rights = assigned;
            walk.denied = assigned == 0;
        }
        // Supervisor ends the walk with all rights, so no mask or smaller assignment further down
        // can reduce them.
        if (walk.rights & rights::Supervisor)
            return {rights::All, false};
    }
    // Drops stored bits outside the defined rights.
    walk.rights &= rights::All;
    return walk;
}

} // namespace

std::uint16_t Volume::effectiveRights(const QString& path, const Identity& who)
{
    return walkRights(*this, path, who).rights;
}

bool Volume::rightsDenied(const QString& path, const Identity& who)
{
    return walkRights(*this, path, who).denied;
}

nwwire::EntryInfoRecord Volume::entryRecord(const QString& path, int nameSpace)
{
    nwwire::EntryInfoRecord r;
    // Clears the fields not set below and the unused rest of the name.
    std::memset(&r, 0, sizeof r);
    EntryMeta m = meta(path);
    QFileInfo fi(absolute(path));
    bool isDir = path.isEmpty() || fi.isDir();
    std::uint64_t size = isDir ? 0 : std::uint64_t(fi.size());
    // Whether the entry is a folder comes from the disk; the stored Directory bit is made to
    // agree.
    r.attributes = isDir ? (m.attributes | attr::Directory) : (m.attributes & ~attr::Directory);
    std::uint64_t blocks = roundUp(size, BlockBytes);
    // 5000 bytes occupy 2 blocks, so 8192 is reported. 0xFFFFF000 is the largest whole number of
    // blocks in bytes that fits the 32-bit field.
    r.spaceAllocated = std::uint32_t(std::min<std::uint64_t>(blocks * BlockBytes, 0xFFFFF000u));
    r.dataStreamSize = std::uint32_t(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
    r.totalStreamSize = std::uint32_t(blocks);
    r.numberOfStreams = isDir ? 0 : 1;
    r.creationDate = std::uint16_t(m.created >> 16);
    r.creationTime = std::uint16_t(m.created);
    r.creatorId = m.creator;
    r.modifyDate = std::uint16_t(m.modified >> 16);
    r.modifyTime = std::uint16_t(m.modified);
    r.modifierId = m.modifier;
    r.lastAccessDate = m.accessDate;
    r.archiveDate = std::uint16_t(m.archived >> 16);
    r.archiveTime = std::uint16_t(m.archived);
    r.archiverId = m.archiver;
    r.inheritedRightsMask = m.inheritedRights;
    // The number is derived from the path instead of being stored: it stays the same from call to
    // call and changes when the entry is renamed or moved. The top bit is kept clear.
    r.dirEntryNumber = qHash(path) & 0x7FFFFFFF;
    r.dosDirEntryNumber = r.dirEntryNumber;
    r.volumeNumber = std::uint32_t(index_);
    QString longName = path.section(u'/', -1);
    // The name space of creation is not recorded but inferred: a name that is valid in DOS form
    // counts as made there.
    r.nameSpaceCreator = path.isEmpty() || isValidDosName(longName) ? nwwire::ns::Dos : nwwire::ns::Long;
    // The cut to 255 bytes is made after conversion to the OEM code page, so the length fits its
    // one-byte field.
    QByteArray oem = platform::codepages::toOem(nameIn(path, nameSpace)).left(255);
    r.nameLength = std::uint8_t(oem.size());
    std::memcpy(r.name, oem.constData(), oem.size());
    return r;
}

namespace {

// Adds the files and folders below an open folder to the counts: one
// look-up for each file, none for a folder its listing names as one, and
// links never followed.
void countBelow(int folder, std::uint64_t clusterBytes, std::uint64_t& clusters, std::uint32_t& files,
                std::uint32_t& dirs)
{
    // The descriptor belongs to this function from here on: closedir closes it with the listing,
    // but when fdopendir fails it must be closed by hand.
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return;
    }
    while (const dirent* e = ::readdir(listing)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // Some file systems leave the type unknown in the listing; fstatat then settles it, and a
        // folder found that way is entered by the second test below.
        unsigned char type = e->d_type;
        struct stat st;
        if (type == DT_REG || type == DT_UNKNOWN) {
            if (::fstatat(::dirfd(listing), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
            if (type == DT_REG) {
                ++files;
                clusters += roundUp(std::uint64_t(st.st_size), clusterBytes);
            }
        }
        if (type == DT_DIR) {
            // Opening relative to the listing with O_NOFOLLOW refuses an entry that was replaced
            // by a link after it was listed. A folder that cannot be opened is not counted either.
            const int below =
                ::openat(::dirfd(listing), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (below < 0)
                continue;
            ++dirs;
            // The recursive call takes over the descriptor. One stays open for each level of
            // depth.
            countBelow(below, clusterBytes, clusters, files, dirs);
        }
    }
    ::closedir(listing);
}

} // namespace

// Starts from the configured used space and adds the real files, each rounded up to whole
// clusters, so a file of one byte takes a full cluster. Deleted files are kept apart because their
// space can be won back.
Volume::Usage Volume::usage()
{
    Usage u;
    u.clusters = roundUp(std::uint64_t(config().usedMB) * 1024 * 1024, clusterBytes());
    // If the folder cannot be opened, the configured amount stands alone.
    const int root = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root >= 0)
        countBelow(root, clusterBytes(), u.clusters, u.files, u.dirs);
    for (const SalvageEntry& s : metadata().salvage()) {
        ++u.salvageFiles;
        u.salvageClusters += roundUp(s.size, clusterBytes());
    }
    return u;
}

// 100 MB in clusters of 64 KB are 100 * 1024 / 64 = 1600. The size is widened to 64 bits before
// multiplying, and blockKB must not be 0.
std::uint64_t Volume::totalClusters() const
{
    return std::uint64_t(config().sizeMB) * 1024 / std::uint64_t(config().blockKB);
}

// Allows 32 entries for each megabyte, so 500 MB give 16000.
std::uint32_t Volume::totalDirEntries() const
{
    return std::uint32_t(std::min<std::uint64_t>(std::uint64_t(config().sizeMB) * 32, 0x7FFFFFFF));
}

// For 1024 MB in 64 KB clusters, 16384 clusters need 65536 bytes of table, which is 1 cluster;
// 32768 entries need 4 MB, which is 64. Together 65 are reserved.
std::uint64_t Volume::reservedClusters() const
{
    // The allocation table (4 bytes per cluster) and the directory tables
    // (128 bytes per entry).
    std::uint64_t fat = roundUp(totalClusters() * 4, clusterBytes());
    std::uint64_t dirs = roundUp(std::uint64_t(totalDirEntries()) * 128, clusterBytes());
    return fat + dirs;
}

std::uint64_t Volume::freeBlocks()
{
    Usage u = usage();
    std::uint64_t taken = u.clusters + u.salvageClusters + reservedClusters();
    // The configured use plus the real files can exceed the volume's size; the test keeps the
    // unsigned subtraction from wrapping to a huge amount.
    std::uint64_t freeClusters = taken >= totalClusters() ? 0 : totalClusters() - taken;
    // Converts clusters to blocks of 4096 bytes: one free cluster of 64 KB is 16 blocks.
    return freeClusters * clusterBytes() / BlockBytes;
}

bool Volume::hasRoomFor(std::uint64_t blocks)
{
    // Counting walks every file of the volume: a copy writing thousands of
    // pieces would count the volume thousands of times. A recent count
    // less what was written since does while a quarter of the volume is
    // left; files placed beside the server are seen at the next count.
    constexpr qint64 CountValidMs = 1000;
    // A quarter of the volume in blocks. With 1600 clusters of 64 KB, or 25600 blocks, the margin
    // is 6400: a request for 10 blocks uses the recent count while at least 6410 are left, and
    // counts again at 6409.
    const std::uint64_t margin = totalClusters() * clusterBytes() / BlockBytes / 4;
    if (!freeCountedAt_.isValid() || freeCountedAt_.hasExpired(CountValidMs) ||
        freeSinceCount_ < blocks + margin) {
        freeSinceCount_ = freeBlocks();
        freeCountedAt_.start();
    }
    if (blocks > freeSinceCount_)
        return false;
    // A granted request is taken off at once, so the next pieces see it before it shows in a new
    // count. It stays off until then, even if checkGrowth goes on to refuse the growth for another
    // limit.
    freeSinceCount_ -= blocks;
    return true;
}

// The block figures here are the volume's clusters, not the 4096-byte blocks of the space limits.
// Space held by deleted files is left out of the free amount and reported as purgeable.
nwwire::VolumeInfoRecord Volume::basicInfo()
{
    Usage u = usage();
    nwwire::VolumeInfoRecord r;
    std::memset(&r, 0, sizeof r);
    std::uint64_t total = totalClusters(), reserved = reservedClusters();
    std::uint64_t taken = u.clusters + u.salvageClusters + reserved;
    r.totalBlocks = std::uint32_t(total);
    r.freeBlocks = std::uint32_t(taken >= total ? 0 : total - taken);
    r.purgeableBlocks = std::uint32_t(u.salvageClusters);
    r.notYetPurgeableBlocks = std::uint32_t(reserved);
    r.totalDirEntries = totalDirEntries();
    // Limiting the entries in use to the total keeps the unsigned difference from wrapping when
    // there are more files than the table allows for.
    r.availableDirEntries = r.totalDirEntries - std::min(r.totalDirEntries, u.files + u.dirs + u.salvageFiles);
    // A volume of unknown size reports 0 for total and free, while the other figures stay as
    // computed.
    if (config().sizeUnknown)
        r.totalBlocks = r.freeBlocks = 0;
    // Sectors are 512 bytes, hence two for each kilobyte.
    r.sectorsPerBlock = std::uint8_t(config().blockKB * 2);
    QByteArray oem = platform::codepages::toOem(name()).left(15);
    r.nameLength = std::uint8_t(oem.size());
    std::memcpy(r.name, oem.constData(), oem.size());
    return r;
}

// Rests on the same count as basicInfo, but gives the allocation table and the directory tables
// separately. Their formulas match those in reservedClusters and must change along with them, or
// the free space of the two reports drifts apart.
nwwire::ExtendedVolumeInfoRecord Volume::extendedInfo(std::uint32_t directoryObjectId)
{
    Usage u = usage();
    nwwire::ExtendedVolumeInfoRecord r;
    std::memset(&r, 0, sizeof r);
    std::uint64_t total = totalClusters();
    std::uint32_t sectorsPerCluster = std::uint32_t(config().blockKB * 2);
    std::uint64_t fat = roundUp(total * 4, clusterBytes());
    std::uint64_t dirs = roundUp(std::uint64_t(totalDirEntries()) * 128, clusterBytes());
    std::uint64_t taken = u.clusters + u.salvageClusters + fat + dirs;
    r.volumeType = 0;
    r.statusFlags = mounted() ? 0x01 : 0;
    r.sectorSize = 512;
    r.sectorsPerCluster = sectorsPerCluster;
    r.sizeInClusters = std::uint32_t(total);
    r.freeClusters = std::uint32_t(taken >= total ? 0 : total - taken);
    // This field is in sectors, not clusters: 3 clusters of 64 KB with deleted files are 3 * 128 =
    // 384.
    r.freeableLimboSectors = std::uint32_t(u.salvageClusters * sectorsPerCluster);
    r.dataStreams = u.files;
    r.limboDataStreams = u.salvageFiles;
    r.clustersUsedByFat = std::uint32_t(fat);
    r.clustersUsedByDirs = std::uint32_t(dirs);
    r.totalDirEntries = totalDirEntries();
    r.unusedDirEntries = r.totalDirEntries - std::min(r.totalDirEntries, u.files + u.dirs + u.salvageFiles);
    if (config().sizeUnknown)
        r.sizeInClusters = r.freeClusters = 0;
    r.directoryObjectId = directoryObjectId;
    r.lastModifiedDateTime = packedNow();
    return r;
}

// Sums the real files of the whole subtree, each rounded up alone: two files of 1 byte make 2
// blocks. Links are skipped.
std::uint64_t Volume::usedBlocksBelow(const QString& folder) const
{
    std::uint64_t blocks = 0;
    QDirIterator it(absolute(folder), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        blocks += roundUp(std::uint64_t(it.fileInfo().size()), BlockBytes);
    }
    return blocks;
}

// Ownership stands only in the metadata, so the stored rows give the files and the disk gives
// their present sizes.
std::uint64_t Volume::blocksOwnedBy(std::uint32_t objectId)
{
    std::uint64_t blocks = 0;
    for (const QString& path : metadata().filesOwnedBy(objectId)) {
        QFileInfo fi(absolute(path));
        // A row can outlast its file until the folder is next read, so each one is checked on
        // disk.
        if (fi.isFile() && !fi.isSymLink())
            blocks += roundUp(std::uint64_t(fi.size()), BlockBytes);
    }
    return blocks;
}

// Without a stored limit the result is NoUserLimit, which checkGrowth takes as no restriction.
std::uint32_t Volume::userLimit(std::uint32_t objectId)
{
    return metadata().userLimit(objectId).value_or(NoUserLimit);
}

// Gives 0 if a file may grow to newSize, testing the volume's free space, then the limit of each
// folder above the file, then the owner's limit. Shrinking or keeping the size passes at once,
// even where a limit is already exceeded.
std::int32_t Volume::checkGrowth(const QString& path, std::uint64_t oldSize, std::uint64_t newSize,
                                 std::uint32_t owner)
{
    if (newSize <= oldSize)
        return 0;
    // File sizes are held to 32 bits, as the entry records report them.
    if (newSize > 0xFFFFFFFFu)
        return codes::ERR_INSUFFICIENT_SPACE;
    std::uint64_t moreClusters = roundUp(newSize, clusterBytes()) - roundUp(oldSize, clusterBytes());
    if (!hasRoomFor(moreClusters * clusterBytes() / BlockBytes))
        return codes::ERR_INSUFFICIENT_SPACE;
    // What counts is the difference of the rounded sizes: growing from 1000 to 4000 bytes needs no
    // new block, from 4000 to 5000 one.
    std::uint64_t moreBlocks = roundUp(newSize, BlockBytes) - roundUp(oldSize, BlockBytes);
    // Runs from the parent up to and including the root, since a file takes space from every
    // folder above it.
    for (QString folder = parentPath(path);; folder = parentPath(folder)) {
        std::uint32_t limit = meta(folder).maxSpace;
        // Must come before the ordinary comparison, which would let growth within the last block
        // pass. A limit of 0 means that the folder has none.
        if (limit == NoSpaceLimit) // not a byte more, even within a block
            return codes::ERR_INSUFFICIENT_SPACE;
        if (limit > 0 && usedBlocksBelow(folder) + moreBlocks > limit)
            return codes::ERR_INSUFFICIENT_SPACE;
        if (folder.isEmpty())
            break;
    }
    std::uint32_t limit = userLimit(owner);
    // Owner 0 has no user limit. The cheap tests stand first, so files are summed only where a
    // limit is set.
    if (owner != 0 && limit < NoUserLimit && blocksOwnedBy(owner) + moreBlocks > limit)
        return codes::ERR_INSUFFICIENT_SPACE;
    return 0;
}

// Makes an empty file and its row. path is filled in before the attempt, so it is set on failure
// too.
std::int32_t Volume::createFile(const QString& parent, const QString& name, std::uint32_t creator, QString& path)
{
    path = joinPath(parent, name);
    // Exclusive: a name taken by any entry, a link included, is refused.
    const int fd = ::open(QFile::encodeName(absolute(path)).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? codes::NO_FILES_RENAMED_NAME_EXISTS : codes::NO_CREATE_PRIVILEGES;
    ::close(fd);
    // A file made now: created, modified and read today by its creator.
    EntryMeta m;
    // The file is already on disk here, and reading the folder may have given it a row; passing
    // its path keeps that row's name from counting as taken.
    m.dosName = freeDosName(parent, name, path);
    m.attributes = attr::Archive;
    m.creator = m.modifier = creator;
    m.created = m.modified = packedNow();
    m.accessDate = std::uint16_t(m.created >> 16);
    metadata().putEntry(path, m);
    return 0;
}

// Any failure, a name already in use included, gives GENERAL_FAILURE, and no row is written for
// the new folder.
std::int32_t Volume::createDirectory(const QString& parent, const QString& name, std::uint32_t creator)
{
    QString path = joinPath(parent, name);
    if (QFileInfo::exists(absolute(path)) || !QDir(absolute(parent)).mkdir(name))
        return codes::GENERAL_FAILURE;
    EntryMeta m = defaultMeta(path, true, freeDosName(parent, name, path));
    m.creator = creator;
    m.created = m.modified = packedNow();
    metadata().putEntry(path, m);
    return 0;
}

// Moves the file to the salvage folder and records what recoverDeleted needs to bring it back.
// With the Purge attribute on the file or on the folder directly above, it is removed for good
// instead.
std::int32_t Volume::deleteFile(const QString& path, std::uint32_t deletor)
{
    EntryMeta m = meta(path);
    QFileInfo fi(absolute(path));
    const QString folder = parentPath(path);
    if ((m.attributes & attr::Purge) || (!folder.isEmpty() && (meta(folder).attributes & attr::Purge))) {
        if (!QFile::remove(fi.filePath()))
            return codes::DIRECTORY_IO_ERROR;
        metadata().removeTree(path);
        return 0;
    }
    // Filled in before the move, while the file's size and row can still be read at its old path.
    SalvageEntry s;
    s.path = path;
    s.dosName = m.dosName;
    s.size = std::uint64_t(fi.size());
    s.deleted = packedNow();
    s.deletor = deletor;
    s.owner = m.creator;
    s.created = m.created;
    s.modified = m.modified;
    s.modifier = m.modifier;
    s.attributes = m.attributes;
    QDir().mkpath(salvageFolder_);
    // With 3 files in salvage the search begins at 00000004.DEL. Purging lowers the count while
    // higher numbers stay in use, so names already on disk are passed over.
    for (qsizetype n = metadata().salvage().size() + 1;; ++n) {
        s.store = QStringLiteral("%1.DEL").arg(n, 8, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(QDir(salvageFolder_).filePath(s.store)))
            break;
    }
    if (!QFile::rename(fi.filePath(), QDir(salvageFolder_).filePath(s.store)))
        return codes::DIRECTORY_IO_ERROR;
    // The metadata changes only after the file has moved, so a failed move leaves the entry as it
    // was.
    metadata().removeTree(path);
    metadata().addSalvage(s);
    return 0;
}

// The result of the removal is not looked at, so a record whose stored file has already gone can
// still be cleared.
std::int32_t Volume::purgeDeleted(const SalvageEntry& entry)
{
    QFile::remove(QDir(salvageFolder_).filePath(entry.store));
    metadata().removeSalvage(entry.id);
    return 0;
}

// Brings a deleted file back into its old folder under the given name. The salvage record goes
// last, so a return on failure leaves it for another try.
std::int32_t Volume::recoverDeleted(const SalvageEntry& entry, const QString& name)
{
    const QString folder = parentPath(entry.path);
    const QString path = joinPath(folder, name);
    const QString abs = absolute(path);
    // exists() follows links and is false for one that leads nowhere, so a link is tested for
    // separately.
    if (QFileInfo::exists(abs) || QFileInfo(abs).isSymLink())
        return nwwire::codes::NO_FILES_RENAMED_NAME_EXISTS;
    // The folder itself may have been removed since the file was deleted.
    if (!QFileInfo(absolute(folder)).isDir())
        return nwwire::codes::INVALID_PATH;
    if (!QFile::rename(QDir(salvageFolder_).filePath(entry.store), abs))
        return nwwire::codes::DIRECTORY_IO_ERROR;
    const bool sameName = name.compare(entry.path.section(u'/', -1), Qt::CaseInsensitive) == 0;
    QSet<QString> taken = dosNamesIn(folder, path);
    // The old DOS name returns only with the old long name, in any letter case, and only if no
    // other entry has taken it meanwhile; otherwise a new one is generated.
    QString dosName = sameName && !entry.dosName.isEmpty() && !taken.contains(entry.dosName.toUpper())
                          ? entry.dosName
                          : generateDosName(name, taken);
    // The last access date comes from the disk; the recorded attributes, owner, times and modifier
    // then replace the defaults.
    EntryMeta m = defaultMeta(path, false, dosName);
    m.attributes = entry.attributes;
    m.creator = entry.owner;
    m.created = entry.created;
    m.modified = entry.modified;
    m.modifier = entry.modifier;
    metadata().putEntry(path, m);
    metadata().removeSalvage(entry.id);
    return 0;
}

std::int32_t Volume::removeDirectory(const QString& path)
{
    if (path.isEmpty())
        return codes::INVALID_PATH;
    QDir dir(absolute(path));
    // Hidden files, links and special files count as content too, although listings for clients
    // leave some of them out. Testing first gives this case a code of its own.
    if (!dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return codes::DIRECTORY_NOT_EMPTY;
    if (!QDir(absolute(parentPath(path))).rmdir(path.section(u'/', -1)))
        return codes::DIRECTORY_IO_ERROR;
    metadata().removeTree(path);
    return 0;
}

// Renames or moves a file or folder, with the metadata of all that lies below it. An unchanged
// path is a success without any work.
std::int32_t Volume::rename(const QString& from, const QString& toParent, const QString& toName)
{
    QString to = joinPath(toParent, toName);
    if (to == from)
        return 0;
    const QByteArray absTo = QFile::encodeName(absolute(to));
    // On a file system that ignores case, a change of letter case would find the entry itself at
    // the target, so that test is skipped; the no-replace flag below still protects a different
    // entry.
    bool caseOnly = to.compare(from, Qt::CaseInsensitive) == 0;
    struct stat taken;
    if (!caseOnly && ::lstat(absTo.constData(), &taken) == 0)
        return codes::NO_FILES_RENAMED_NAME_EXISTS;
    // Read before the disk changes: afterwards nothing stands at the old path, and reading its
    // folder would drop the row.
    EntryMeta m = meta(from);
    // Never over an entry that appeared meanwhile.
    const QByteArray absFrom = QFile::encodeName(absolute(from));
    // EINVAL or ENOSYS means that the file system or the kernel does not support the flag.
    // QFile::rename then takes over, which also refuses an existing target.
    if (::renameat2(AT_FDCWD, absFrom.constData(), AT_FDCWD, absTo.constData(), RENAME_NOREPLACE) != 0 &&
        ((errno != EINVAL && errno != ENOSYS) || !QFile::rename(absolute(from), absolute(to))))
        return codes::DIRECTORY_IO_ERROR;
    VolumeMetadata::Batch batch(metadata());
    // Rows are keyed by path, so the whole tree moves. This must come before freeDosName, which
    // may read the folder: children would find the old path gone from the disk and delete its
    // rows.
    metadata().moveTree(from, to);
    m.dosName = freeDosName(toParent, toName, to);
    metadata().putEntry(to, m);
    batch.commit();
    return 0;
}

// The stored value is a date without a time, so repeated reads on one day write the row once.
void Volume::touchAccessed(const QString& path)
{
    EntryMeta m = meta(path);
    std::uint16_t today = std::uint16_t(packedNow() >> 16);
    if (m.accessDate == today)
        return;
    m.accessDate = today;
    metadata().putEntry(path, m);
}

void Volume::touchModified(const QString& path, std::uint32_t modifier)
{
    const std::uint32_t now = packedNow();
    // The pieces of one copy or write come within the clock's two seconds:
    // an entry that already reads so is not written again.
    if (const auto stored = metadata().entry(path);
        stored && stored->modified == now && stored->modifier == modifier && (stored->attributes & attr::Archive))
        return;
    // Makes the row first if the entry has none yet.
    EntryMeta m = meta(path);
    m.modified = now;
    m.modifier = modifier;
    m.attributes |= attr::Archive;
    metadata().putEntry(path, m);
}

} // namespace nwsim
