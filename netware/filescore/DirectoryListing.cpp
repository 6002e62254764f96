/*
 * Gathers the file names of one server directory. The agent is asked first when its option is on
 * and long names are wanted; in the other cases, or when the agent gives no answer, a directory
 * handle is allocated and its entries are scanned one by one. Both routes append to the caller's
 * list, so the result tells whether the list holds anything at all, not whether this call added a
 * name. The reference form opens a handle and passes the work to the handle form.
 */
#include "netware/filescore/DirectoryListing.h"

#include "netware/ConnHandleScope.h"
#include "netware/filescore/FileProcesses.h"
#include "netware/NWErrors.h"
#include "platform/CodePages.h"
#include "netware/client/VolumeEntries.h"

#include <algorithm>

namespace {

constexpr std::uint16_t FilesHiddenSystem = 0x06;
constexpr std::uint32_t NameOnly = 0x01;
constexpr std::int32_t NoMoreEntries = 0x89FF;

} // namespace

bool ListDirectory(ConnHandle handle, const QString& mask, const QString& path, bool dosNames, QStringList& list)
{
    ConnRef ref = 0;
    if (nwswitches::RP_DirScan && !dosNames && nwclient::GetConnRef(handle, ref) == 0) {
        TDirListProcess process(ref, path, mask, 1);
        if (process.GetList(list))
            return !list.isEmpty();
    }
    std::uint8_t nameSpace = dosNames ? nwclient::ns::Dos : nwclient::ns::Long;
    std::uint8_t dirHandle = 0;
    std::int32_t code = nwclient::AllocNSDirHandle(handle, 0, path, nameSpace, nameSpace, dirHandle);
    if (code != 0 && !dosNames) {
        // A volume without the long name space: its names are the DOS ones.
        nameSpace = nwclient::ns::Dos;
        code = nwclient::AllocNSDirHandle(handle, 0, path, nameSpace, nameSpace, dirHandle);
    }
    if (code != 0)
        return !list.isEmpty();
    DirHandleScope dirScope(handle, dirHandle);

    // The scan itself is given "*" for both special masks; the missing dot of "*." is tested here
    // on each name. So "*." keeps README and drops A.TXT.
    QString pattern = mask;
    bool withoutDot = false;
    if (pattern == QLatin1String("*.*")) {
        pattern = QStringLiteral("*");
    } else if (pattern == QLatin1String("*.")) {
        pattern = QStringLiteral("*");
        withoutDot = true;
    }
    // All bits set starts a scan, and each call moves the value on. It must live outside the loop,
    // or every turn would begin at the first entry again.
    std::uint32_t sequence = 0xFFFFFFFFu;
    for (;;) {
        nwclient::EntryInfoRecord info{};
        code = nwclient::ScanNSEntryInfo(handle, dirHandle, nameSpace, FilesHiddenSystem, sequence, pattern, NameOnly,
                                         info);
        if (code != 0)
            break;
        QString name =
            platform::codepages::fromOem(QByteArrayView(info.name, std::min<int>(info.nameLength, sizeof info.name)));
        if (!withoutDot || !name.contains(QLatin1Char('.')))
            list << name;
    }
    // Names read before a failure are already in list when this raises.
    if (code != NoMoreEntries)
        CheckNWError(QStringLiteral("Error getting file list"), code);
    return !list.isEmpty();
}

bool ListServerDirectory(ConnRef ref, const QString& mask, const QString& path, QStringList& list)
{
    ConnHandleScope scope(ref);
    if (!scope.isOpen())
        return !list.isEmpty();
    return ListDirectory(scope.handle(), mask, path, false, list);
}
