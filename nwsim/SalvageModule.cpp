/*
 * Serves the scan, purge and recovery of erased files in the folder that a directory handle points
 * to. A scan call returns one record together with the volume number and a base derived from the
 * folder's path. Purge and recover must send these back with the record's id, and they are checked
 * against the folder before the volume is changed. No scan position is kept between calls: the
 * client's sequence number carries it.
 */
#include "nwsim/SalvageModule.h"

#include "nwsim/DosNames.h"
#include "platform/CodePages.h"
#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/ErasedRecord.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <optional>

namespace nwsim {

namespace codes = nwwire::codes;
namespace rights = nwwire::rights;
namespace wire = nwwire;
using nwwire::Role;

namespace {

nwwire::DeletedInfoRecord recordOf(const SalvageEntry& e, std::uint32_t parent, bool longNames)
{
    nwwire::DeletedInfoRecord r;
    // Zeroes the name's unused tail and the fields not set below, so no stack bytes reach the
    // client.
    std::memset(&r, 0, sizeof r);
    r.sequence = std::uint32_t(e.id);
    r.parent = parent;
    r.attributes = e.attributes;
    r.nameSpace = longNames ? nwwire::ns::Long : nwwire::ns::Dos;
    // Cut to 255 bytes because the length field below is a single byte.
    const QByteArray oem =
        platform::codepages::toOem(longNames ? e.path.section(u'/', -1) : e.dosName).left(255);
    r.nameLength = std::uint8_t(oem.size());
    std::memcpy(r.name, oem.constData(), size_t(oem.size()));
    r.creationDateAndTime = e.created;
    r.ownerId = e.owner;
    r.updateDateAndTime = e.modified;
    r.updatorId = e.modifier;
    // The field has 32 bits, so a larger file is reported as 4294967295 instead of its size modulo
    // 4 GB.
    r.fileSize = std::uint32_t(std::min<std::uint64_t>(e.size, 0xFFFFFFFF));
    r.inheritedRightsMask = 0x01FB;
    r.deletedTime = e.deleted & 0xFFFF;
    r.deletedDateAndTime = e.deleted;
    r.deletorId = e.deletor;
    return r;
}

} // namespace

SalvageModule::SalvageModule(SimState& state, std::shared_ptr<VolumeStore> volumes)
    : SimModule(state), volumes_(std::move(volumes))
{
}

QList<RoleRange> SalvageModule::roles() const
{
    return {{0x07A2, 0x07A7}};
}

// Computed from the path alone, so the same folder gives the same base in each call without a
// table. Lower-casing first makes "SYSTEM" and "system" agree.
std::uint32_t SalvageModule::directoryBase(const QString& folder)
{
    const QByteArray digest =
        QCryptographicHash::hash(folder.toLower().toUtf8(), QCryptographicHash::Sha1).left(4);
    std::uint32_t base = 0;
    std::memcpy(&base, digest.constData(), 4);
    // Clears the top bit: 0x9ABCDEF0 becomes 0x1ABCDEF0.
    return base & 0x7FFFFFFF;
}

std::int32_t SalvageModule::handle(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    WorkstationConnection* conn = connectionOf(session, args.u32());
    if (!conn || !state_.findServer(conn->server))
        return codes::INVALID_CONNECTION;
    const std::uint8_t dh = args.u8();
    // For a scan this is the id of the last row received, or 0xFFFFFFFF to begin; for purge and
    // recover it is the id of the entry itself.
    const std::uint32_t sequence = args.u32();
    Location loc;
    std::int32_t code = volumes_->locate(session, *conn, dh, QString(), nwwire::ns::Dos, loc);
    if (code != 0)
        return code;
    if (!loc.entry.exists || !loc.entry.isDir)
        return codes::INVALID_PATH;
    const Identity who = volumes_->identity(*conn);
    const QString folder = loc.entry.path;
    const std::uint16_t granted = loc.volume->effectiveRights(folder, who);
    const Role which = static_cast<Role>(role);
    try {
        if (which == nwwire::erased::ScanErasedEntry) {
            if (!(granted & rights::FileScan))
                return codes::GENERAL_FAILURE;
            const bool longNames = loc.volume->hasNameSpace(nwwire::ns::Long);
            // Rows are in deletion order; a scan goes on after the row it gave.
            for (const SalvageEntry& e : loc.volume->metadata().salvageIn(folder)) {
                // With sequence 5 the rows up to id 5 are passed over and the next one is
                // returned. This needs the rows to come in rising id order, or some would be
                // missed.
                if (sequence != 0xFFFFFFFF && e.id <= std::int64_t(sequence))
                    continue;
                out.u32(std::uint32_t(e.id)).u32(std::uint32_t(loc.volume->number())).u32(directoryBase(folder));
                wire::writeRecord(out, recordOf(e, directoryBase(folder), longNames));
                return 0;
            }
            return codes::GENERAL_FAILURE; // no more erased entries
        }
        // The module claims six roles but serves three; the others are refused here, before the
        // remaining arguments are read.
        if (which != nwwire::erased::PurgeErasedEntry && which != nwwire::erased::RecoverErasedEntry)
            return codes::ERR_NCP_NOT_SUPPORTED;
        const std::uint32_t volumeNumber = args.u32();
        const std::uint32_t base = args.u32();
        const QString name = args.name();
        std::optional<SalvageEntry> e = loc.volume->metadata().salvageEntry(std::int64_t(sequence));
        // The entry must be the one a scan of this folder gave.
        if (!e || parentPath(e->path).compare(folder, Qt::CaseInsensitive) != 0 ||
            volumeNumber != std::uint32_t(loc.volume->number()) || base != directoryBase(folder))
            return codes::INVALID_PATH;
        // The name is an extra check: either the long or the DOS name will do, in any case, and an
        // empty one skips it.
        if (!name.isEmpty() && name.compare(e->path.section(u'/', -1), Qt::CaseInsensitive) != 0 &&
            name.compare(e->dosName, Qt::CaseInsensitive) != 0)
            return codes::INVALID_PATH;
        if (which == nwwire::erased::PurgeErasedEntry) {
            if (!(granted & rights::Erase))
                return codes::NO_DELETE_PRIVILEGES;
            return loc.volume->purgeDeleted(*e);
        }
        // Only recovery carries this second name, so it is read after the purge branch has
        // returned.
        const QString newName = args.name();
        if (!(granted & rights::Create))
            return codes::NO_CREATE_PRIVILEGES;
        const bool longNames = loc.volume->hasNameSpace(nwwire::ns::Long);
        if (longNames ? !isValidLongName(newName) : !isValidDosName(newName))
            return codes::INVALID_PATH;
        return loc.volume->recoverDeleted(*e, newName);
    } catch (const MetadataError&) {
        // Drops what was already written, so that an error never goes out with half a record.
        out = wire::Writer();
        return codes::DIRECTORY_IO_ERROR;
    }
}

} // namespace nwsim
