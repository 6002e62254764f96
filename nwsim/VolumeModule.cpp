#include "nwsim/VolumeModule.h"

#include "nwsim/DosNames.h"
#include "platform/CodePages.h"
#include "platform/nwclient/Roles.h"

#include <QFileInfo>
#include <cstring>

namespace nwsim {

using nwclient::Role;
namespace wire = nwclient::wire;
namespace rights = nwclient::rights;
namespace attr = nwclient::attr;
namespace search = nwclient::search;
namespace modify = nwclient::modify;

namespace {

template <class Record>
QByteArray bytesOf(const Record& rec)
{
    return QByteArray(reinterpret_cast<const char*>(&rec), sizeof rec);
}

bool atLeast(const Server& s, int major, int minor)
{
    return s.major > major || (s.major == major && s.minor >= minor);
}

bool validNameSpace(int n)
{
    return n >= 0 && n <= 5;
}

// A name to create, checked for the name space it came in.
bool validNewName(const QString& name, int nameSpace)
{
    return nameSpace == nwclient::ns::Dos ? isValidDosName(name) : isValidLongName(name);
}

} // namespace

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
    return {{0x0501, 0x057F}};
}

std::int32_t VolumeModule::handle(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    WorkstationConnection* conn = connectionOf(session, args.u32());
    Server* srv = conn ? state_.findServer(conn->server) : nullptr;
    if (!srv)
        return 0x8801;
    try {
        if (role < 0x0510)
            return volumeRole(role, args, out, *conn, *srv);
        return entryRole(role, args, out, *conn, *srv, session);
    } catch (const MetadataError&) {
        out = wire::Writer();
        return 0x89A1; // the volume's metadata cannot be read or written
    }
}

std::uint32_t VolumeModule::volumeObjectId(const Server& server, const Volume& volume)
{
    if (server.tree.isEmpty())
        return 0;
    DirTree* tree = state_.findTree(server.tree);
    if (!tree)
        return 0;
    QString wanted = server.name + u'_' + volume.name();
    for (const DirObject& o : tree->objects)
        if (o.className == QLatin1String("Volume") &&
            o.name.section(u'.', 0, 0).compare(wanted, Qt::CaseInsensitive) == 0)
            return o.id;
    return 0;
}

std::int32_t VolumeModule::volumeRole(std::uint16_t role, wire::Reader& args, wire::Writer& out,
                                      WorkstationConnection& conn, Server& srv)
{
    switch (static_cast<Role>(role)) {
    case Role::VolumeNameByNumber: {
        Volume* v = volumes_->findMounted(srv.name, args.u32());
        if (!v)
            return 0x8998;
        out.name(v->name());
        return 0;
    }
    case Role::VolumeNumberByName: {
        Volume* v = volumes_->findMounted(srv.name, args.name());
        if (!v)
            return 0x8998;
        out.u32(std::uint32_t(v->number()));
        return 0;
    }
    case Role::VolumeInfo: {
        Volume* v = volumes_->findMounted(srv.name, args.u32());
        if (!v)
            return 0x8998;
        out.bytes(bytesOf(v->basicInfo()));
        return 0;
    }
    case Role::ExtendedVolumeInfo: {
        std::uint32_t number = args.u32();
        if (!atLeast(srv, 4, 11))
            return nwclient::codes::UnknownRequest;
        Volume* v = volumes_->findMounted(srv.name, number);
        if (!v)
            return 0x8998;
        out.bytes(bytesOf(v->extendedInfo(volumeObjectId(srv, *v))));
        return 0;
    }
    case Role::NameSpacesLoaded: {
        Volume* v = volumes_->findMounted(srv.name, args.u32());
        if (!v)
            return 0x8998;
        out.u16(std::uint16_t(v->config().nameSpaces.size()));
        for (int n : v->config().nameSpaces)
            out.u8(std::uint8_t(n));
        return 0;
    }
    case Role::ScanMountedVolumes: {
        args.u8(); // the name space the names are wanted in: volume names are the same in all
        std::uint32_t iterator = args.u32();
        QList<Volume*> mounted;
        for (Volume* v : volumes_->volumesOf(srv.name))
            if (v->mounted())
                mounted << v;
        QList<nwclient::MountedVolumeEntry> batch;
        std::uint32_t i = iterator;
        for (; i < std::uint32_t(mounted.size()) && batch.size() < 6; ++i) {
            nwclient::MountedVolumeEntry e;
            std::memset(&e, 0, sizeof e);
            e.volumeNumber = std::uint32_t(mounted[i]->number());
            QByteArray oem = platform::codepages::toOem(mounted[i]->name()).left(19);
            std::memcpy(e.name, oem.constData(), oem.size());
            batch << e;
        }
        out.u32(i < std::uint32_t(mounted.size()) ? i : 0).u16(std::uint16_t(batch.size()));
        for (const auto& e : batch)
            out.bytes(bytesOf(e));
        return 0;
    }
    case Role::MountVolume:
    case Role::DismountVolume: {
        QString name = args.name();
        if (!atLeast(srv, 4, 10))
            return nwclient::codes::UnknownRequest;
        if (!srv.managers.contains(conn.user, Qt::CaseInsensitive))
            return 0x89C6;
        Volume* v = volumes_->find(srv.name, name);
        bool mount = static_cast<Role>(role) == Role::MountVolume;
        if (!v || (!mount && !v->mounted()))
            return 0x8998;
        v->config().mounted = mount;
        state_.save();
        if (mount)
            out.u32(std::uint32_t(v->number()));
        return 0;
    }
    case Role::UserVolumeRestriction: {
        Volume* v = volumes_->findMounted(srv.name, args.u32());
        std::uint32_t object = args.u32();
        if (!v)
            return 0x8998;
        out.u32(v->userLimit(object)).u32(std::uint32_t(v->blocksOwnedBy(object)));
        return 0;
    }
    case Role::SetUserVolumeRestriction: {
        Volume* v = volumes_->findMounted(srv.name, args.u32());
        std::uint32_t object = args.u32();
        std::uint32_t limit = args.u32();
        if (!v)
            return 0x8998;
        if (!volumes_->identity(conn).supervisor)
            return 0x898C;
        if (!volumes_->objectExists(srv, object))
            return 0x89FC;
        // Servers before 4.x know no limit above 0x40000000 (no restriction).
        if (srv.major < 4 && limit > Volume::NoUserLimit)
            return 0x8836;
        v->metadata().setUserLimit(object, limit);
        return 0;
    }
    default:
        return nwclient::codes::UnknownRequest;
    }
}

std::int32_t VolumeModule::entryRole(std::uint16_t role, wire::Reader& args, wire::Writer& out,
                                     WorkstationConnection& conn, Server& srv, Session& session)
{
    Identity who = volumes_->identity(conn);
    // Roles without a name space take DOS names, or long names on volumes
    // that have them.
    auto locateAny = [&](std::uint8_t dh, const QString& path, Location& loc) {
        std::int32_t code = volumes_->locate(session, conn, dh, path, nwclient::ns::Dos, loc);
        if ((code != 0 || !loc.entry.exists) && loc.volume && loc.volume->hasNameSpace(nwclient::ns::Long)) {
            Location alt;
            if (volumes_->locate(session, conn, dh, path, nwclient::ns::Long, alt) == 0 && alt.entry.exists) {
                loc = alt;
                return 0;
            }
        }
        return code;
    };
    auto rightsOn = [&](Location& loc, const QString& path) { return loc.volume->effectiveRights(path, who); };

    switch (static_cast<Role>(role)) {
    case Role::AllocDirHandle: {
        std::uint8_t base = args.u8();
        QString path = args.name();
        int pathNs = args.u8(), handleNs = args.u8();
        if (!validNameSpace(pathNs) || !validNameSpace(handleNs))
            return 0x89BF;
        Location loc;
        std::int32_t code = volumes_->locate(session, conn, base, path, pathNs, loc);
        if (code != 0)
            return code;
        if (!loc.volume->hasNameSpace(handleNs))
            return 0x89BF;
        if (!loc.entry.exists || !loc.entry.isDir)
            return 0x899C;
        VolumeSession& vs = volumes_->session(session);
        // Handles on connections that were cleared or detached are ended:
        // their numbers are free again.
        vs.dirHandles.removeIf([&](QMap<std::uint8_t, DirHandle>::iterator it) {
            return !state_.findConnection(session.localUser, it->ref);
        });
        for (int n = 1; n <= 255; ++n)
            if (!vs.dirHandles.contains(std::uint8_t(n))) {
                vs.dirHandles.insert(std::uint8_t(n),
                                     DirHandle{conn.ref, srv.name, loc.volume->name(), loc.entry.path, handleNs});
                out.u8(std::uint8_t(n));
                return 0;
            }
        return 0x899D;
    }
    case Role::DeallocDirHandle:
        return volumes_->session(session).dirHandles.remove(args.u8()) ? 0 : 0x899B;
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
            return 0x89BF;
        if (!loc.entry.exists)
            return 0x89FF;
        bool root = loc.entry.path.isEmpty();
        EntryMeta m = loc.volume->meta(loc.entry.path);
        if (!root && !searchFinds(loc.entry.isDir, m.attributes, sa))
            return 0x89FF;
        if (!root && !(rightsOn(loc, loc.entry.parent) & rights::FileScan) && rightsOn(loc, loc.entry.path) == 0)
            return 0x89FF;
        out.bytes(bytesOf(loc.volume->entryRecord(loc.entry.path, dst)));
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
            return 0x89FF;
        QList<Volume::Child> kids = loc.volume->children(loc.entry.path);
        for (std::uint32_t i = sequence == 0xFFFFFFFF ? 0 : sequence; i < std::uint32_t(kids.size()); ++i) {
            const Volume::Child& c = kids[i];
            QString childPath = joinPath(loc.entry.path, c.name);
            QString shown = ns == nwclient::ns::Dos ? c.meta.dosName : c.name;
            if (!searchFinds(c.isDir, c.meta.attributes, sa) || !matchesPattern(shown, pattern))
                continue;
            out.u32(i + 1).bytes(bytesOf(loc.volume->entryRecord(childPath, ns)));
            return 0;
        }
        return 0x89FF;
    }
    case Role::ModifyDosInfo: {
        std::uint8_t dh = args.u8();
        QString path = args.name();
        int ns = args.u8();
        std::uint16_t sa = args.u16();
        std::uint32_t mask = args.u32();
        QByteArray raw = args.bytes();
        if (raw.size() != sizeof(nwclient::DosInfoRecord))
            return 0x8836;
        nwclient::DosInfoRecord info;
        std::memcpy(&info, raw.constData(), sizeof info);
        Location loc;
        std::int32_t code = volumes_->locate(session, conn, dh, path, ns, loc);
        if (code != 0)
            return code;
        if (!loc.entry.exists)
            return 0x89FF;
        bool root = loc.entry.path.isEmpty();
        EntryMeta m = loc.volume->meta(loc.entry.path);
        if (!root && !searchFinds(loc.entry.isDir, m.attributes, sa))
            return 0x89FF;
        std::uint16_t r = rightsOn(loc, loc.entry.path);
        if ((mask & (modify::Creator | modify::Modifier | modify::Archiver)) && !(r & rights::Supervisor))
            return 0x898C;
        if ((mask & (modify::InheritedRights | modify::MaxSpace)) && !(r & rights::AccessControl))
            return 0x898C;
        if ((mask & ~(modify::Creator | modify::Modifier | modify::Archiver | modify::InheritedRights |
                      modify::MaxSpace)) &&
            !(r & rights::Modify))
            return 0x898C;
        auto setHigh = [](std::uint32_t& packed, std::uint16_t v) {
            packed = (packed & 0xFFFF) | (std::uint32_t(v) << 16);
        };
        auto setLow = [](std::uint32_t& packed, std::uint16_t v) { packed = (packed & 0xFFFF0000) | v; };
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
        if (mask & modify::InheritedRights)
            m.inheritedRights = std::uint16_t(((m.inheritedRights & ~info.inheritanceRevokeMask) |
                                               info.inheritanceGrantMask) & rights::All);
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
            return 0x89BF;
        if (!loc.entry.exists)
            return 0x899C;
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
            return 0x89FF;
        EntryMeta m = from.volume->meta(from.entry.path);
        if (!searchFinds(false, m.attributes, sa))
            return 0x89FF;
        QString toParent = from.entry.parent, toName = newName;
        bool wholePath = newName.contains(u':') || newName.contains(u'\\') || newName.contains(u'/');
        if (wholePath) {
            Location to;
            code = volumes_->locate(session, conn, dh2 ? dh2 : dh, newName, ns, to);
            if (code != 0)
                return code;
            if (to.volume != from.volume)
                return 0x899A;
            if (to.entry.exists && to.entry.path != from.entry.path)
                return 0x8992;
            toParent = to.entry.parent;
            toName = to.entry.name;
        } else if (ns == nwclient::ns::Dos) {
            toName = newName.toUpper();
        }
        if (!validNewName(toName, ns))
            return 0x899E;
        if (!(rightsOn(from, from.entry.path) & rights::Modify) ||
            (m.attributes & (attr::ReadOnly | attr::RenameInhibit)))
            return 0x898B;
        if (volumes_->isOpen(*from.volume, from.entry.path))
            return 0x898E; // in use
        if (toParent != from.entry.parent && !(rightsOn(from, toParent) & rights::Create))
            return 0x8984;
        if (!wholePath) {
            Resolved existing;
            if (from.volume->resolve(toParent, {toName}, ns, existing) == 0 && existing.exists &&
                existing.path != from.entry.path)
                return 0x8992;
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
        if (!from.entry.exists || !from.entry.isDir || from.entry.path.isEmpty())
            return 0x899C;
        QString toName = ns == nwclient::ns::Dos ? newName.toUpper() : newName;
        if (!validNewName(toName, ns))
            return 0x899E;
        if (!(rightsOn(from, from.entry.path) & rights::Modify))
            return 0x898B;
        Resolved existing;
        if (from.volume->resolve(from.entry.parent, {toName}, ns, existing) == 0 && existing.exists &&
            existing.path != from.entry.path)
            return 0x8992;
        return from.volume->rename(from.entry.path, from.entry.parent, toName);
    }
    case Role::EffectiveRights: {
        std::uint8_t dh = args.u8();
        Location loc;
        std::int32_t code = locateAny(dh, args.name(), loc);
        if (code != 0)
            return code;
        if (!loc.entry.exists)
            return 0x899C;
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
            return 0x899C;
        auto trustees = loc.volume->metadata().trustees(loc.entry.path);
        if (iterator >= std::uint32_t(trustees.size()))
            return 0x899C; // no (more) trustees
        std::uint32_t end = std::min<std::uint32_t>(iterator + 20, std::uint32_t(trustees.size()));
        out.u32(end < std::uint32_t(trustees.size()) ? end : 0).u16(std::uint16_t(end - iterator));
        for (std::uint32_t i = iterator; i < end; ++i)
            out.u32(trustees[i].first).u16(trustees[i].second);
        return 0;
    }
    case Role::AddTrustee:
    case Role::DeleteTrustee: {
        std::uint8_t dh = args.u8();
        QString path = args.name();
        std::uint32_t object = args.u32();
        bool add = static_cast<Role>(role) == Role::AddTrustee;
        std::uint16_t r = add ? args.u16() : 0;
        Location loc;
        std::int32_t code = locateAny(dh, path, loc);
        if (code != 0)
            return code;
        if (!loc.entry.exists)
            return 0x899C;
        if (!(rightsOn(loc, loc.entry.path) & rights::AccessControl))
            return 0x898C;
        if (!add)
            return loc.volume->metadata().removeTrustee(loc.entry.path, object) ? 0 : 0x89FE;
        if (!volumes_->objectExists(srv, object))
            return 0x89FC;
        loc.volume->metadata().setTrustee(loc.entry.path, object, r & rights::All);
        return 0;
    }
    case Role::DirSpaceLimits: {
        std::uint8_t dh = args.u8();
        Location loc;
        std::int32_t code = volumes_->locate(session, conn, dh, QString(), nwclient::ns::Dos, loc);
        if (code != 0)
            return code;
        QList<nwclient::DirSpaceLimit> limits;
        std::uint8_t level = 0;
        for (QString folder = loc.entry.path;; folder = parentPath(folder), ++level) {
            std::uint32_t max = loc.volume->meta(folder).maxSpace;
            if (max > 0) {
                std::uint64_t used = loc.volume->usedBlocksBelow(folder);
                limits << nwclient::DirSpaceLimit{level, max, std::uint32_t(used >= max ? 0 : max - used)};
            } else if (level == 0) {
                limits << nwclient::DirSpaceLimit{
                    0, 0x7FFFFFFF, std::uint32_t(std::min<std::uint64_t>(loc.volume->freeBlocks(), 0x7FFFFFFF))};
            }
            if (folder.isEmpty())
                break;
        }
        out.u16(std::uint16_t(limits.size()));
        for (const auto& l : limits)
            out.u8(l.level).u32(l.maxSpace).u32(l.available);
        return 0;
    }
    default:
        return nwclient::codes::UnknownRequest;
    }
}

} // namespace nwsim
