/*
 * Answers requests about the volumes and directory entries of simulated servers, plus a set of
 * roles by which tests steer and inspect the simulation. Every request enters through handle,
 * which sends roles from 0x0B00 up to testRole, and for the others first resolves the connection
 * and its server, then picks volumeRole or entryRole by number. A role reads its arguments in wire
 * order, finds its volume or location through the shared VolumeStore, checks rights, and only then
 * changes anything or writes its answer; the return value is the completion code, 0 for success.
 * Directory handles and folder listings live in the session, so a scan can go on over several
 * requests.
 */
#include "nwsim/VolumeModule.h"

#include "nwsim/DosFatVolume.h"
#include "nwsim/DosNames.h"
#include "nwsim/FileProcessKinds.h"
#include "nwsim/FolderGenerator.h"
#include "nwsim/RestrictionScan.h"
#include "platform/CodePages.h"
#include "platform/nwwire/RecordIO.h"
#include "platform/nwwire/Roles.h"
#include "platform/nwwire/CompletionCodes.h"

#include <QFileInfo>
#include <cstring>

namespace nwsim {

namespace codes = nwwire::codes;

using nwwire::Role;
namespace wire = nwwire;
namespace rights = nwwire::rights;
namespace attr = nwwire::attr;
namespace search = nwwire::search;
namespace modify = nwwire::modify;

namespace {

// The minor version counts only when the major ones are equal: for 4.11, a 5.0 server passes and a
// 4.10 server does not.
bool atLeast(const Server& s, int major, int minor)
{
    return s.major > major || (s.major == major && s.minor >= minor);
}

// Checks the number's range only. Whether a given volume has the name space is a separate
// question, put to hasNameSpace once the volume is known.
bool validNameSpace(int n)
{
    return n >= 0 && n <= 5;
}

// A name to create, checked for the name space it came in.
bool validNewName(const QString& name, int nameSpace)
{
    // Every name space but DOS goes by the long-name rule. The rename roles put a bare DOS name in
    // upper case before they ask.
    return nameSpace == nwwire::ns::Dos ? isValidDosName(name) : isValidLongName(name);
}

} // namespace

// Decides whether an entry passes the caller's search attributes. Hidden and System are tested
// apart, so an entry with both needs both bits in searchAttrs. For the kind of entry: no
// Directories bit finds files alone, Directories alone finds folders alone, and Directories with
// FilesToo finds both.
bool searchFinds(bool isDir, std::uint32_t attributes, std::uint16_t searchAttrs)
{
    if ((attributes & attr::Hidden) && !(searchAttrs & search::Hidden))
        return false;
    if ((attributes & attr::System) && !(searchAttrs & search::System))
        return false;
    if (isDir)
        return searchAttrs & search::Directories;
    return !(searchAttrs & search::Directories) || (searchAttrs & search::FilesToo);
}

VolumeModule::VolumeModule(SimState& state, std::shared_ptr<VolumeStore> volumes)
    : SimModule(state), volumes_(std::move(volumes))
{
}

QList<RoleRange> VolumeModule::roles() const
{
    // The first two ranges reach volumeRole and entryRole, split at 0x0510; the ranges from 0x0B60
    // on reach testRole. A role added outside these ranges needs its range listed here as well as
    // its case.
    return {{0x0501, 0x057F}, {0x07A0, 0x07A1}, {0x0B60, 0x0B62, true}, {0x0B80, 0x0B80, true}, {0x0B88, 0x0B8F, true}};
}

// Test roles name their server in the first argument instead of a connection, so they need neither
// a login nor a session. The name is put in upper case because it serves as the key of the file
// agent's tables.
std::int32_t VolumeModule::testRole(std::uint16_t role, wire::Reader& args, wire::Writer& out)
{
    QString server = args.name().toUpper();
    switch (static_cast<Role>(role)) {
    case Role::SimFileAgentMode:
        fileAgentControl().modes[server] = FileAgentMode(args.u8());
        return 0;
    case Role::SimFileAgentBlock:
        out.bytes(fileAgentControl().lastBlocks.value(server).value(args.u32()));
        return 0;
    case Role::SimFolderReads: {
        std::uint64_t reads = 0;
        // Sums over the server's volumes whether mounted or not, in 64 bits; the answer carries
        // the low 32 bits.
        for (Volume* v : volumes_->volumesOf(server))
            reads += v->folderReads();
        out.u32(std::uint32_t(reads));
        return 0;
    }
    case Role::SimSetDeletedFacts: {
        QString volume = args.name();
        QString path = args.name();
        // The two reads are separate declarators and so run left to right, which keeps them in
        // wire order. As arguments of one call their order would not be fixed.
        std::uint32_t deleted = args.u32(), owner = args.u32();
        for (Volume* v : volumes_->volumesOf(server))
            if (v->name().compare(volume, Qt::CaseInsensitive) == 0) {
                // The answer is how many deleted files had that path. None at all is still a
                // success, with a count of 0.
                out.u32(std::uint32_t(v->metadata().setSalvageFacts(path, deleted, owner)));
                return 0;
            }
        return codes::INVALID_PATH;
    }
    case Role::SimGenerateTree: {
        QString volume = args.name();
        QString folder = args.name();
        TreeShape shape;
        shape.files = args.u32();
        shape.folders = args.u32();
        shape.depth = args.u32();
        shape.bytes = args.u32();
        Volume* v = volumes_->find(server, volume);
        if (!v)
            return codes::INVALID_PATH;
        QString why;
        // The text in why stays here: the caller learns only that the shape or folder was refused.
        if (!generateTree(*v, folder, shape, why))
            return codes::INVALID_PARAMETER;
        // Tells the test how many entries the shape stands for, worked out from the shape and not
        // by counting the folder.
        out.u32(std::uint32_t(*treeEntries(shape)));
        return 0;
    }
    default: return codes::INVALID_PARAMETER;
    }
}

std::int32_t VolumeModule::handle(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    if (role >= 0x0B00)
        return testRole(role, args, out);
    // The connection reference leads the arguments of every role but the test ones. It is consumed
    // here, so volumeRole and entryRole start reading at the field after it.
    WorkstationConnection* conn = connectionOf(session, args.u32());
    Server* srv = conn ? state_.findServer(conn->server) : nullptr;
    if (!srv)
        return codes::INVALID_CONNECTION;
    try {
        if (role < 0x0510)
            return volumeRole(role, args, out, *conn, *srv);
        return entryRole(role, args, out, *conn, *srv, session);
    } catch (const MetadataError&) {
        // A role may have written part of its answer before the metadata failed. The writer is
        // replaced so that the error code goes out with no half-built record behind it.
        out = wire::Writer();
        return codes::DIRECTORY_IO_ERROR; // the volume's metadata cannot be read or written
    }
}

// Gives the session's scan listings, made at first use and keyed by directory handle number. The
// session owns them through the shared pointer, so they end with its state and the returned
// reference must not outlive it.
QHash<std::uint8_t, VolumeModule::ScanListing>& VolumeModule::scanListings(Session& session)
{
    // Only the address of this variable matters: being static, it is a key no other object shares
    // in moduleState. That is also why the cast below holds, as this function alone fills the slot
    // and always with the same type.
    static const char key = 0;
    auto& slot = session.moduleState[&key];
    if (!slot)
        slot = std::make_shared<QHash<std::uint8_t, ScanListing>>();
    return *std::static_pointer_cast<QHash<std::uint8_t, ScanListing>>(slot);
}

// Finds the id of the directory object that stands for the volume. Gives 0 when the server is in
// no tree, the tree is unknown or no object matches, so callers need no separate error path.
std::uint32_t VolumeModule::volumeObjectId(const Server& server, const Volume& volume)
{
    if (server.tree.isEmpty())
        return 0;
    DirTree* tree = state_.findTree(server.tree);
    if (!tree)
        return 0;
    // The object is expected to be named server_volume, and only the part of its name before the
    // first dot is compared. For server FS1 and volume SYS, an object FS1_SYS.Sales matches
    // whatever its container; the first match in the tree's order wins.
    QString wanted = server.name + u'_' + volume.name();
    for (const DirObject& o : tree->objects)
        if (o.className == QLatin1String("Volume") &&
            o.name.section(u'.', 0, 0).compare(wanted, Qt::CaseInsensitive) == 0)
            return SimState::serverObjectId(server, o);
    return 0;
}

// Handles the roles that concern a whole volume. Apart from mounting and dismounting, look-ups by
// name or number go through findMounted, so a volume that exists but is dismounted answers like
// one that does not exist.
std::int32_t VolumeModule::volumeRole(std::uint16_t role, wire::Reader& args, wire::Writer& out,
                                      WorkstationConnection& conn, Server& srv)
{
    switch (static_cast<Role>(role)) {
    case Role::VolumeNameByNumber: {
        Volume* v = volumes_->findMounted(srv.name, args.u32());
        if (!v)
            return codes::VOLUME_DOES_NOT_EXIST;
        out.name(v->name());
        return 0;
    }
    case Role::VolumeNumberByName: {
        Volume* v = volumes_->findMounted(srv.name, args.name());
        if (!v)
            return codes::VOLUME_DOES_NOT_EXIST;
        out.u32(std::uint32_t(v->number()));
        return 0;
    }
    case Role::VolumeInfo: {
        Volume* v = volumes_->findMounted(srv.name, args.u32());
        // The infoFails setting makes a mounted volume fail this query, with the same code as a
        // missing one.
        if (!v || v->config().infoFails)
            return codes::VOLUME_DOES_NOT_EXIST;
        wire::writeRecord(out, v->basicInfo());
        return 0;
    }
    case Role::ExtendedVolumeInfo: {
        std::uint32_t number = args.u32();
        if (!atLeast(srv, 4, 11))
            return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
        Volume* v = volumes_->findMounted(srv.name, number);
        if (!v || v->config().infoFails)
            return codes::VOLUME_DOES_NOT_EXIST;
        // The volume does not know its directory object, so the id is looked up here and passed
        // in; 0 stands for none.
        wire::writeRecord(out, v->extendedInfo(volumeObjectId(srv, *v)));
        return 0;
    }
    case Role::NameSpacesLoaded: {
        Volume* v = volumes_->findMounted(srv.name, args.u32());
        if (!v)
            return codes::VOLUME_DOES_NOT_EXIST;
        out.u16(std::uint16_t(v->config().nameSpaces.size()));
        for (int n : v->config().nameSpaces)
            out.u8(std::uint8_t(n));
        return 0;
    }
    case Role::ScanMountedVolumes: {
        args.u8(); // the name space the names are wanted in: volume names are the same in all
        // The iterator is a position in the list of mounted volumes, not a volume number. The list
        // is built anew for each request, so the position holds only while the set of mounted
        // volumes stays the same.
        std::uint32_t iterator = args.u32();
        QList<Volume*> mounted;
        for (Volume* v : volumes_->volumesOf(srv.name))
            if (v->mounted())
                mounted << v;
        QList<nwwire::MountedVolumeEntry> batch;
        std::uint32_t i = iterator;
        // At most six volumes go into one answer. With eight mounted, iterator 0 gives six and the
        // next iterator 6; iterator 6 gives two and the next iterator 0, which ends the scan. An
        // iterator past the end gives an empty batch and 0.
        for (; i < std::uint32_t(mounted.size()) && batch.size() < 6; ++i) {
            nwwire::MountedVolumeEntry e;
            // Clears the whole record, so the bytes after a short name go out as zeros and not as
            // leftover stack contents.
            std::memset(&e, 0, sizeof e);
            e.volumeNumber = std::uint32_t(mounted[i]->number());
            // The cut comes after the conversion because the limit is in bytes of the OEM code
            // page, not in characters.
            QByteArray oem = platform::codepages::toOem(mounted[i]->name()).left(19);
            std::memcpy(e.name, oem.constData(), oem.size());
            batch << e;
        }
        out.u32(i < std::uint32_t(mounted.size()) ? i : 0).u16(std::uint16_t(batch.size()));
        for (const auto& e : batch)
            wire::writeRecord(out, e);
        return 0;
    }
    case Role::MountVolume:
    case Role::DismountVolume: {
        QString name = args.name();
        if (!atLeast(srv, 4, 10))
            return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
        // Checked before the volume is looked up, so a user who is no manager gets the same code
        // for any name.
        if (!srv.managers.contains(conn.user, Qt::CaseInsensitive))
            return codes::NO_CONSOLE_PRIVILEGES;
        bool mount = static_cast<Role>(role) == Role::MountVolume;
        Volume* v = nullptr;
        if (dosfat::isVolumeName(name)) {
            // The DOS partition's volume exists while its module runs.
            v = mount ? dosfat::mount(*volumes_, srv) : dosfat::mounted(*volumes_, srv);
            // The dismount runs only when the volume was found and dismounting was asked for.
            // After it v is not used again: its number is written below only for a mount.
            if (!v || (!mount && !dosfat::dismount(*volumes_, srv)))
                return codes::VOLUME_DOES_NOT_EXIST;
        } else {
            // Looks among all volumes, since one about to be mounted is not mounted yet. Mounting
            // a mounted volume succeeds and changes nothing, while dismounting a dismounted one is
            // an error.
            v = volumes_->find(srv.name, name);
            if (!v || (!mount && !v->mounted()))
                return codes::VOLUME_DOES_NOT_EXIST;
            v->config().mounted = mount;
        }
        // Reached only on success; it stores the new state with the server, for both kinds of
        // volume.
        state_.save(srv);
        if (mount)
            out.u32(std::uint32_t(v->number()));
        return 0;
    }
    case Role::UserVolumeRestriction: {
        Volume* v = volumes_->findMounted(srv.name, args.u32());
        // Read before the volume is checked, so the arguments are taken in wire order whatever the
        // outcome.
        std::uint32_t object = args.u32();
        if (!v)
            return codes::VOLUME_DOES_NOT_EXIST;
        out.u32(v->userLimit(object)).u32(std::uint32_t(v->blocksOwnedBy(object)));
        return 0;
    }
    case Role::SetUserVolumeRestriction: {
        Volume* v = volumes_->findMounted(srv.name, args.u32());
        std::uint32_t object = args.u32();
        std::uint32_t limit = args.u32();
        if (!v)
            return codes::VOLUME_DOES_NOT_EXIST;
        // The checks run from volume to privilege to object to value, and the first that fails
        // decides the code. A user without supervisor rights therefore does not learn whether the
        // object exists.
        if (!volumes_->identity(conn).supervisor)
            return codes::NO_MODIFY_PRIVILEGES;
        if (!volumes_->objectExists(srv, object))
            return codes::NO_SUCH_OBJECT;
        // Servers before 4.x know no limit above 0x40000000 (no restriction).
        if (srv.major < 4 && limit > Volume::NoUserLimit)
            return codes::INVALID_PARAMETER;
        v->metadata().setUserLimit(object, limit);
        return 0;
    }
    case Role::ScanVolumeRestrictions: {
        Volume* v = volumes_->findMounted(srv.name, args.u32());
        std::uint32_t sequence = args.u32();
        if (!v)
            return codes::VOLUME_DOES_NOT_EXIST;
        wire::writeRecord(out, restrictionPart(*v, sequence));
        return 0;
    }
    default:
        return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
    }
}

// Handles the roles that concern one entry or one folder. Most follow the same steps: read the
// arguments, locate the entry, test that it exists and is of the right kind, test the rights, act.
// A non-zero code from locate is passed on as it is.
std::int32_t VolumeModule::entryRole(std::uint16_t role, wire::Reader& args, wire::Writer& out,
                                     WorkstationConnection& conn, Server& srv, Session& session)
{
    Identity who = volumes_->identity(conn);
    // Roles without a name space take DOS names, or long names on volumes
    // that have them.
    auto locateAny = [&](std::uint8_t dh, const QString& path, Location& loc) {
        // The DOS reading is tried first. The long-name reading replaces it only when it leads to
        // an existing entry; otherwise loc and the code of the first try stand, so the caller
        // reports the original failure. The volume is tested because a failed locate may not have
        // got as far as finding one.
        std::int32_t code = volumes_->locate(session, conn, dh, path, nwwire::ns::Dos, loc);
        if ((code != 0 || !loc.entry.exists) && loc.volume && loc.volume->hasNameSpace(nwwire::ns::Long)) {
            Location alt;
            if (volumes_->locate(session, conn, dh, path, nwwire::ns::Long, alt) == 0 && alt.entry.exists) {
                loc = alt;
                return 0;
            }
        }
        return code;
    };
    // The path is given apart from the location because callers also ask about the parent, or
    // about a rename's target folder on the same volume.
    auto rightsOn = [&](Location& loc, const QString& path) { return loc.volume->effectiveRights(path, who); };

    switch (static_cast<Role>(role)) {
    case Role::AllocDirHandle: {
        std::uint8_t base = args.u8();
        QString path = args.name();
        int pathNs = args.u8(), handleNs = args.u8();
        if (!validNameSpace(pathNs) || !validNameSpace(handleNs))
            return codes::INVALID_NAME_SPACE;
        Location loc;
        std::int32_t code = volumes_->locate(session, conn, base, path, pathNs, loc);
        if (code != 0)
            return code;
        // This can be asked only now, as the path decides which volume is meant.
        if (!loc.volume->hasNameSpace(handleNs))
            return codes::INVALID_NAME_SPACE;
        if (!loc.entry.exists || !loc.entry.isDir)
            return codes::INVALID_PATH;
        VolumeSession& vs = volumes_->session(session);
        // Handles on connections that were cleared or detached are ended:
        // their numbers are free again.
        vs.dirHandles.removeIf([&](QMap<std::uint8_t, DirHandle>::iterator it) {
            return !state_.findConnection(session.localUser, it->ref);
        });
        // Takes the lowest free number. Zero is not given out, which lets RenameFile read a zero
        // second handle as none given. The counter is an int because an 8-bit one would wrap at
        // 255 and the loop would not end.
        for (int n = 1; n <= 255; ++n)
            if (!vs.dirHandles.contains(std::uint8_t(n))) {
                // The handle holds names and a path rather than pointers, so using it later means
                // resolving them again.
                vs.dirHandles.insert(std::uint8_t(n),
                                     DirHandle{conn.ref, srv.name, loc.volume->name(), loc.entry.path, handleNs});
                out.u8(std::uint8_t(n));
                return 0;
            }
        return codes::NO_MORE_DIRECTORY_HANDLES;
    }
    case Role::DeallocDirHandle:
        // The number of handles removed, 1 or 0, tells whether the number was in use.
        return volumes_->session(session).dirHandles.remove(args.u8()) ? 0 : codes::BAD_DIRECTORY_HANDLE;
    case Role::EntryInfo: {
        std::uint8_t dh = args.u8();
        QString path = args.name();
        int src = args.u8(), dst = args.u8();
        std::uint16_t sa = args.u16();
        args.u32(); // return mask: every field is always filled
        Location loc;
        std::int32_t code = volumes_->locate(session, conn, dh, path, src, loc);
        if (code != 0)
            return code;
        if (!loc.volume->hasNameSpace(dst))
            return codes::INVALID_NAME_SPACE;
        if (!loc.entry.exists)
            return codes::GENERAL_FAILURE;
        // The volume root has no parent and is exempt from both filters below: it is found
        // whatever the search attributes and rights are.
        bool root = loc.entry.path.isEmpty();
        EntryMeta m = loc.volume->meta(loc.entry.path);
        if (!root && !searchFinds(loc.entry.isDir, m.attributes, sa))
            return codes::GENERAL_FAILURE;
        // An entry shows when the user may scan its folder, or has any right at all on the entry
        // itself. A trustee of a single file thus sees it in a folder closed to them. The refusal
        // uses the code for a missing entry, so the two cannot be told apart.
        if (!root && !(rightsOn(loc, loc.entry.parent) & rights::FileScan) && rightsOn(loc, loc.entry.path) == 0)
            return codes::GENERAL_FAILURE;
        wire::writeRecord(out, loc.volume->entryRecord(loc.entry.path, dst));
        return 0;
    }
    case Role::ScanEntries: {
        std::uint8_t dh = args.u8();
        int ns = args.u8();
        std::uint16_t sa = args.u16();
        std::uint32_t sequence = args.u32();
        QString pattern = args.name();
        args.u32();
        Location loc;
        std::int32_t code = volumes_->locate(session, conn, dh, QString(), ns, loc);
        if (code != 0)
            return code;
        if (!(rightsOn(loc, loc.entry.path) & rights::FileScan))
            return codes::GENERAL_FAILURE;
        // A scan goes on from its sequence in the listing its first step
        // made, so a folder is listed once per scan, not once per entry.
        auto& listings = scanListings(session);
        // There is one listing per directory handle number, so scans on different handles do not
        // disturb each other, while a new scan on the same handle replaces the old one.
        ScanListing& listing = listings[dh];
        // The volume and folder are compared because a handle number can be freed and given out
        // again for another folder. A sequence from the earlier scan then makes a fresh listing
        // instead of reading the wrong one.
        if (sequence == 0xFFFFFFFF || listing.volume != loc.volume || listing.folder != loc.entry.path) {
            listing = ScanListing{loc.volume, loc.entry.path, loc.volume->children(loc.entry.path)};
        }
        const QList<Volume::Child>& kids = listing.kids;
        // The sequence is the index of the next child to look at. With a hidden A and a plain B, a
        // scan without the Hidden bit starts at 0, skips A and gives B with sequence 2; the next
        // request starts at 2, past the end, and gets the failure code that ends the scan.
        for (std::uint32_t i = sequence == 0xFFFFFFFF ? 0 : sequence; i < std::uint32_t(kids.size()); ++i) {
            const Volume::Child& c = kids[i];
            QString childPath = joinPath(loc.entry.path, c.name);
            // The pattern is matched against the name as the scan's name space shows it, so a long
            // name is not found by its DOS pattern in a long-name scan.
            QString shown = ns == nwwire::ns::Dos ? c.meta.dosName : c.name;
            if (!searchFinds(c.isDir, c.meta.attributes, sa) || !matchesPattern(shown, pattern))
                continue;
            out.u32(i + 1);
            wire::writeRecord(out, loc.volume->entryRecord(childPath, ns));
            return 0;
        }
        return codes::GENERAL_FAILURE;
    }
    case Role::ModifyDosInfo: {
        std::uint8_t dh = args.u8();
        QString path = args.name();
        int ns = args.u8();
        std::uint16_t sa = args.u16();
        std::uint32_t mask = args.u32();
        auto info = wire::readRecord<nwwire::DosInfoRecord>(args);
        Location loc;
        std::int32_t code = volumes_->locate(session, conn, dh, path, ns, loc);
        if (code != 0)
            return code;
        if (!loc.entry.exists)
            return codes::GENERAL_FAILURE;
        bool root = loc.entry.path.isEmpty();
        EntryMeta m = loc.volume->meta(loc.entry.path);
        if (!root && !searchFinds(loc.entry.isDir, m.attributes, sa))
            return codes::GENERAL_FAILURE;
        // The mask's fields fall into three groups with a right of their own: the ids need
        // Supervisor, the rights mask and space limit need AccessControl, the rest need Modify. A
        // request that mixes groups needs each right concerned, and as all checks come before the
        // first change, a refused request changes nothing.
        std::uint16_t r = rightsOn(loc, loc.entry.path);
        if ((mask & (modify::Creator | modify::Modifier | modify::Archiver)) && !(r & rights::Supervisor))
            return codes::NO_MODIFY_PRIVILEGES;
        if ((mask & (modify::InheritedRights | modify::MaxSpace)) && !(r & rights::AccessControl))
            return codes::NO_MODIFY_PRIVILEGES;
        // Written as everything outside the other two groups, so a mask bit not named in this role
        // also needs Modify.
        if ((mask & ~(modify::Creator | modify::Modifier | modify::Archiver | modify::InheritedRights |
                      modify::MaxSpace)) &&
            !(r & rights::Modify))
            return codes::NO_MODIFY_PRIVILEGES;
        // Date and time share one packed value but are set by separate mask bits, so each helper
        // keeps the other half. Setting date 0x5B41 in 0x5A210800 gives 0x5B410800.
        auto setHigh = [](std::uint32_t& packed, std::uint16_t v) {
            packed = (packed & 0xFFFF) | (std::uint32_t(v) << 16);
        };
        auto setLow = [](std::uint32_t& packed, std::uint16_t v) { packed = (packed & 0xFFFF0000) | v; };
        // The Directory bit comes from the entry itself and not from the request, so a client
        // cannot turn a file into a folder or back.
        if (mask & modify::Attributes)
            m.attributes = (info.attributes & ~attr::Directory) | (loc.entry.isDir ? attr::Directory : 0);
        if (mask & modify::CreationDate)
            setHigh(m.created, info.creationDate);
        if (mask & modify::CreationTime)
            setLow(m.created, info.creationTime);
        if (mask & modify::Creator)
            m.creator = info.creatorId;
        if (mask & modify::ArchiveDate)
            setHigh(m.archived, info.archiveDate);
        if (mask & modify::ArchiveTime)
            setLow(m.archived, info.archiveTime);
        if (mask & modify::Archiver)
            m.archiver = info.archiverId;
        if (mask & modify::ModifyDate)
            setHigh(m.modified, info.modifyDate);
        if (mask & modify::ModifyTime)
            setLow(m.modified, info.modifyTime);
        if (mask & modify::Modifier)
            m.modifier = info.modifierId;
        if (mask & modify::AccessDate)
            m.accessDate = info.lastAccessDate;
        // Revoking comes before granting, so a right named in both masks ends up set. From 0x01FB,
        // revoking 0x0003 gives 0x01F8 and granting 0x0001 gives 0x01F9; the last step drops bits
        // that are no rights.
        if (mask & modify::InheritedRights)
            m.inheritedRights = std::uint16_t(((m.inheritedRights & ~info.inheritanceRevokeMask) |
                                               info.inheritanceGrantMask) & rights::All);
        // A space limit sent for a file is passed over without an error; the other fields of the
        // request still apply.
        if ((mask & modify::MaxSpace) && loc.entry.isDir)
            m.maxSpace = info.maximumSpace;
        loc.volume->putMeta(loc.entry.path, m);
        return 0;
    }
    case Role::ConvertPath: {
        std::uint8_t dh = args.u8();
        QString path = args.name();
        int src = args.u8(), dst = args.u8();
        Location loc;
        std::int32_t code = volumes_->locate(session, conn, dh, path, src, loc);
        if (code != 0)
            return code;
        if (!loc.volume->hasNameSpace(dst))
            return codes::INVALID_NAME_SPACE;
        // Only an existing entry can be converted, since its name in the other name space is
        // looked up and not computed from the text.
        if (!loc.entry.exists)
            return codes::INVALID_PATH;
        out.name(loc.volume->displayPath(loc.entry.path, dst));
        return 0;
    }
    case Role::RenameFile: {
        std::uint8_t dh = args.u8();
        QString oldName = args.name();
        std::uint16_t sa = args.u16();
        std::uint8_t dh2 = args.u8();
        QString newName = args.name();
        int ns = args.u8();
        Location from;
        std::int32_t code = volumes_->locate(session, conn, dh, oldName, ns, from);
        if (code != 0)
            return code;
        if (!from.entry.exists || from.entry.isDir)
            return codes::GENERAL_FAILURE;
        EntryMeta m = from.volume->meta(from.entry.path);
        if (!searchFinds(false, m.attributes, sa))
            return codes::GENERAL_FAILURE;
        // Starts from a plain rename within the folder; a new name given as a path replaces both
        // values below.
        QString toParent = from.entry.parent, toName = newName;
        // Any path separator or volume colon makes the new name a path to locate; otherwise it is
        // a bare name in the file's own folder.
        bool wholePath = newName.contains(u':') || newName.contains(u'\\') || newName.contains(u'/');
        if (wholePath) {
            Location to;
            // A zero second handle means the new path is relative to the first one.
            code = volumes_->locate(session, conn, dh2 ? dh2 : dh, newName, ns, to);
            if (code != 0)
                return code;
            if (to.volume != from.volume)
                return codes::RENAMING_ACROSS_VOLUMES;
            // Finding the file itself under the new name is no clash: it happens when only the
            // spelling changes, such as the case of letters.
            if (to.entry.exists && to.entry.path != from.entry.path)
                return codes::NO_FILES_RENAMED_NAME_EXISTS;
            toParent = to.entry.parent;
            toName = to.entry.name;
        } else if (ns == nwwire::ns::Dos) {
            toName = newName.toUpper();
        }
        if (!validNewName(toName, ns))
            return codes::INVALID_FILENAME;
        // The right and the attributes are both needed: ReadOnly or RenameInhibit stops the rename
        // even for a user with Modify.
        if (!(rightsOn(from, from.entry.path) & rights::Modify) ||
            (m.attributes & (attr::ReadOnly | attr::RenameInhibit)))
            return codes::NO_RENAME_PRIVILEGES;
        if (volumes_->isOpen(*from.volume, from.entry.path))
            return codes::NO_FILES_AFFECTED_IN_USE; // in use
        // Create matters only when the file moves to another folder. The target's rights can be
        // asked through from because both folders are known to be on one volume by now.
        if (toParent != from.entry.parent && !(rightsOn(from, toParent) & rights::Create))
            return codes::NO_CREATE_PRIVILEGES;
        // A new name given as a path was tested for a clash when it was located; a bare name has
        // not been resolved yet.
        if (!wholePath) {
            Resolved existing;
            if (from.volume->resolve(toParent, {toName}, ns, existing) == 0 && existing.exists &&
                existing.path != from.entry.path)
                return codes::NO_FILES_RENAMED_NAME_EXISTS;
        }
        return from.volume->rename(from.entry.path, toParent, toName);
    }
    case Role::RenameDirectory: {
        std::uint8_t dh = args.u8();
        QString oldPath = args.name();
        QString newName = args.name();
        int ns = args.u8();
        Location from;
        std::int32_t code = volumes_->locate(session, conn, dh, oldPath, ns, from);
        if (code != 0)
            return code;
        // The root is refused along with files and missing entries: it has no parent to be renamed
        // in.
        if (!from.entry.exists || !from.entry.isDir || from.entry.path.isEmpty())
            return codes::INVALID_PATH;
        // The new name is taken as a bare name, never as a path, so a folder stays in its parent
        // and no Create right is asked for.
        QString toName = ns == nwwire::ns::Dos ? newName.toUpper() : newName;
        if (!validNewName(toName, ns))
            return codes::INVALID_FILENAME;
        if (!(rightsOn(from, from.entry.path) & rights::Modify))
            return codes::NO_RENAME_PRIVILEGES;
        Resolved existing;
        // As with files, meeting the folder itself under the new name is allowed, so its spelling
        // can be changed.
        if (from.volume->resolve(from.entry.parent, {toName}, ns, existing) == 0 && existing.exists &&
            existing.path != from.entry.path)
            return codes::NO_FILES_RENAMED_NAME_EXISTS;
        return from.volume->rename(from.entry.path, from.entry.parent, toName);
    }
    case Role::EffectiveRights: {
        std::uint8_t dh = args.u8();
        Location loc;
        std::int32_t code = locateAny(dh, args.name(), loc);
        if (code != 0)
            return code;
        // An assignment of no rights hides the user's rights on the entry;
        // it still lists, and its entry information reads.
        if (!loc.entry.exists || loc.volume->rightsDenied(loc.entry.path, who))
            return codes::INVALID_PATH;
        out.u16(rightsOn(loc, loc.entry.path));
        return 0;
    }
    case Role::ScanTrustees: {
        std::uint8_t dh = args.u8();
        QString path = args.name();
        std::uint32_t iterator = args.u32();
        Location loc;
        std::int32_t code = locateAny(dh, path, loc);
        if (code != 0)
            return code;
        if (!loc.entry.exists)
            return codes::INVALID_PATH;
        // The iterator is a position in this list, which is read again for each request.
        auto trustees = loc.volume->metadata().trustees(loc.entry.path);
        if (iterator >= std::uint32_t(trustees.size()))
            return codes::INVALID_PATH; // no (more) trustees
        // Up to 20 trustees go into one answer. With 45, iterators 0, 20 and 40 give 20, 20 and 5,
        // and the last answer carries 0 as the next iterator. An entry without trustees fails at
        // the first request, by the test above.
        std::uint32_t end = std::min<std::uint32_t>(iterator + 20, std::uint32_t(trustees.size()));
        out.u32(end < std::uint32_t(trustees.size()) ? end : 0).u16(std::uint16_t(end - iterator));
        for (std::uint32_t i = iterator; i < end; ++i)
            wire::writeRecord(out, nwwire::TrusteeEntry{trustees[i].first, trustees[i].second});
        return 0;
    }
    case Role::AddTrustee:
    case Role::DeleteTrustee: {
        std::uint8_t dh = args.u8();
        QString path = args.name();
        std::uint32_t object = args.u32();
        bool add = static_cast<Role>(role) == Role::AddTrustee;
        // The rights are on the wire only when adding; reading them for a deletion would run past
        // its arguments.
        std::uint16_t r = add ? args.u16() : 0;
        Location loc;
        std::int32_t code = locateAny(dh, path, loc);
        if (code != 0)
            return code;
        if (!loc.entry.exists)
            return codes::INVALID_PATH;
        if (!(rightsOn(loc, loc.entry.path) & rights::AccessControl))
            return codes::NO_MODIFY_PRIVILEGES;
        // Deleting does not ask whether the object still exists, so the assignment of an object
        // since removed can be cleared.
        if (!add)
            return loc.volume->metadata().removeTrustee(loc.entry.path, object) ? 0 : codes::TRUSTEE_NOT_FOUND;
        if (!volumes_->objectExists(srv, object))
            return codes::NO_SUCH_OBJECT;
        loc.volume->metadata().setTrustee(loc.entry.path, object, r & rights::All);
        return 0;
    }
    case Role::ScanDeletedEntries:
    case Role::PurgeDeletedEntry: {
        std::uint8_t dh = args.u8();
        std::uint32_t sequence = args.u32();
        Location loc;
        std::int32_t code = volumes_->locate(session, conn, dh, QString(), nwwire::ns::Dos, loc);
        if (code != 0)
            return code;
        if (static_cast<Role>(role) == Role::PurgeDeletedEntry) {
            // The sequence a scan gave names the deleted file.
            std::optional<SalvageEntry> e = loc.volume->metadata().salvageEntry(std::int64_t(sequence));
            // Row ids count for the whole volume, so the row must also belong to the handle's
            // folder. Without this test the rights check below would be made on one folder and the
            // purge done in another.
            if (!e || parentPath(e->path).compare(loc.entry.path, Qt::CaseInsensitive) != 0)
                return codes::INVALID_PATH;
            if (!(rightsOn(loc, loc.entry.path) & rights::Erase))
                return codes::NO_DELETE_PRIVILEGES;
            return loc.volume->purgeDeleted(*e);
        }
        if (!(rightsOn(loc, loc.entry.path) & rights::FileScan))
            return codes::GENERAL_FAILURE;
        // Rows are in deletion order; a scan goes on after the row it gave.
        for (const SalvageEntry& e : loc.volume->metadata().salvageIn(loc.entry.path)) {
            // Compares ids instead of looking for the previous row, so a scan survives purges on
            // the way. With rows 3, 7 and 9, a scan that gave 7 goes on with 9 even if 7 has been
            // purged since.
            if (sequence != 0xFFFFFFFF && e.id <= std::int64_t(sequence))
                continue;
            out.u32(std::uint32_t(e.id));
            out.name(e.path.section(u'/', -1)).name(e.dosName);
            // Sizes are kept in 64 bits but sent in 32; larger ones are sent as 0xFFFFFFFF rather
            // than wrapped to a small number.
            out.u32(e.deleted).u32(e.deletor).u32(e.owner).u32(std::uint32_t(std::min<std::uint64_t>(e.size, 0xFFFFFFFF)));
            return 0;
        }
        return codes::GENERAL_FAILURE; // no more deleted files
    }
    case Role::DirSpaceLimits: {
        std::uint8_t dh = args.u8();
        Location loc;
        std::int32_t code = volumes_->locate(session, conn, dh, QString(), nwwire::ns::Dos, loc);
        if (code != 0)
            return code;
        QList<nwwire::DirSpaceLimit> limits;
        std::uint8_t level = 0;
        // Walks from the handle's folder up to the root. The level rises at each step, also past
        // folders without a limit, so the levels sent can have gaps: limits on the folder and its
        // grandparent alone give 0 and 2.
        for (QString folder = loc.entry.path;; folder = parentPath(folder), ++level) {
            std::uint32_t max = loc.volume->meta(folder).maxSpace;
            if (max > 0) {
                std::uint64_t used = loc.volume->usedBlocksBelow(folder);
                // Testing used against max first keeps the unsigned subtraction from wrapping. A
                // limit of 100 blocks with 30 used leaves 70; with 120 used it leaves 0.
                // NoSpaceLimit also reports 0 left.
                const bool none = max == Volume::NoSpaceLimit || used >= max;
                limits << nwwire::DirSpaceLimit{level, max, none ? 0 : std::uint32_t(max - used)};
            } else if (level == 0) {
                // The starting folder is reported even without a limit of its own, with the
                // volume's free blocks as what is left, capped to fit the field. The answer
                // therefore holds at least one entry.
                limits << nwwire::DirSpaceLimit{
                    0, 0x7FFFFFFF, std::uint32_t(std::min<std::uint64_t>(loc.volume->freeBlocks(), 0x7FFFFFFF))};
            }
            // Tested after the folder was handled, so the root's own limit is included before the
            // walk ends.
            if (folder.isEmpty())
                break;
        }
        out.u16(std::uint16_t(limits.size()));
        for (const auto& l : limits)
            wire::writeRecord(out, l);
        return 0;
    }
    default:
        return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
    }
}

} // namespace nwsim
