/*
 * Moves a server's event list between memory and its file, and talks to the scheduler module
 * through an NCP extension. Load and Save work on the file alone; the two requests reach the
 * running module. The stamp set by Save or read by Load is what callers later pass to
 * ZelmDataChanged to learn whether the module holds other data.
 */
#include "console/pages/scheduler/ZelmEvents.h"

#include "foundation/Exception.h"
#include "netware/NCPExtensionCache.h"
#include "netware/NWErrors.h"
#include "netware/ServerFileReplace.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/ServerMgmtClient.h"

#include <QDateTime>

namespace {

constexpr const char* ZelmService = "TOVIK:ZELM";

// One request byte, a 4-byte reply; the extension is looked up afresh on a
// licensed handle opened for the request.
bool ZelmRequest(ConnRef ref, std::uint8_t request, std::int32_t& reply)
{
    nwclient::ConnHandle handle = 0;
    if (ref == 0 || nwclient::OpenConnByReference(ref, 1, 0, handle) != 0)
        return false;
    bool ok = false;
    nwclient::LicenseConn(handle);
    const std::int32_t id = QueryNCPExtensionID(handle, QString::fromLatin1(ZelmService));
    if (IsValidExtensionID(id)) {
        unsigned char answer[4] = {0, 0, 0, 0};
        std::uint16_t length = sizeof answer;
        ok = nwclient::NCPExtensionRequest(handle, std::uint32_t(id), &request, 1, answer, length) == 0;
        // The reply is little-endian: bytes 1, 2, 0, 0 give 513. It is meaningful only when ok is
        // true.
        reply = std::int32_t(std::uint32_t(answer[0]) | (std::uint32_t(answer[1]) << 8) |
                             (std::uint32_t(answer[2]) << 16) | (std::uint32_t(answer[3]) << 24));
    }
    nwclient::CloseConn(handle);
    return ok;
}

} // namespace

QString TEventsList::FileName(ConnRef ref)
{
    return QStringLiteral("\\\\") + GetConnServerName(ref) + QStringLiteral("\\SYS\\SYSTEM\\ZELM.DAT");
}

void TEventsList::Load(ConnRef ref)
{
    const QString path = FileName(ref);
    nwclient::ServerEntry entry;
    if (nwclient::StatServerEntry(path, entry) != 0) {
        data = zelm::TEventsData();
        loadProblem_.clear();
        return;
    }
    QByteArray bytes;
    CheckNWError(QStringLiteral("Can't read %1").arg(path), nwclient::ReadServerFile(path, bytes));
    try {
        // The assignment happens only once Parse has returned, which is how a bad file leaves the
        // earlier list in place.
        data = zelm::TEventsData::Parse(bytes);
    } catch (const zelm::FormatError& e) {
        throw Exception(e.text);
    }
    zelm::StampProblem problem;
    // The returned dates are dropped; the calls run only so that problem can record a bad stamp.
    // The event concerned stays in the list.
    for (const zelm::TSchEventObj& e : data.events) {
        e.Stamp(zelm::at::Start, &problem);
        e.Date(zelm::at::EndDate, &problem);
        e.Stamp(zelm::at::NextRun, &problem);
        e.Stamp(zelm::at::LastRun, &problem);
    }
    loadProblem_ = problem.text;
}

void TEventsList::Save(ConnRef ref)
{
    const std::uint32_t stamp = zelm::PackedStamp(QDateTime::currentDateTime());
    // The same stamp goes into the file and into savedAt, so a later comparison matches. If the
    // write throws, savedAt and recordCount keep their old values.
    ReplaceServerFile(FileName(ref), data.ToBytes(stamp));
    data.savedAt = stamp;
    data.recordCount = std::uint32_t(data.events.size());
}

bool ZelmReload(ConnRef ref)
{
    std::int32_t reply = 0;
    return ZelmRequest(ref, 1, reply);
}

bool ZelmDataChanged(ConnRef ref, std::uint32_t savedAt)
{
    std::int32_t stamp = 0;
    if (!ZelmRequest(ref, 2, stamp))
        return false;
    // The sign is tested before the cast, so -1 counts as changed whatever savedAt is.
    return stamp < 0 || std::uint32_t(stamp) != savedAt;
}
