/*
 * Keeps the network drive mappings in a JSON file in the run-time folder that several programs
 * share. A change loads the whole table, alters it and stores it again under one file lock;
 * queries hold the lock just while loading. A stored mapping counts as long as its connection
 * reference still leads to the same server. Mappings that fail this test are passed over by
 * queries but stay in the file until they are replaced or unmapped.
 */
#include "netware/client/DriveTable.h"

#include "platform/CodePages.h"
#include "platform/Paths.h"
#include "netware/client/VolumeEntries.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QSaveFile>

namespace nwclient {

namespace {

constexpr NWCCODE InvalidDriveNumber = codes::INVALID_DRIVE_NUM;

// "" when the run-time folder cannot be made.
QString tablePath()
{
    // The folder helper may throw; an empty path carries the failure on instead, so load finds no
    // drives and store returns false.
    try {
        QString folder = platform::paths::ensureFolder(platform::paths::runtimeFolder(), true);
        return QDir(folder).filePath(QStringLiteral("nwdrives.json"));
    } catch (const std::exception&) {
        return {};
    }
}

// The table as stored; unreadable or foreign content counts as empty.
QMap<int, DriveMapping> load(const QString& path)
{
    QMap<int, DriveMapping> table;
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return table;
    // Content that does not parse gives an empty document, and a missing or differently typed
    // "drives" an empty array, so neither needs its own check.
    const QJsonArray drives = QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("drives")).toArray();
    for (const QJsonValue& v : drives) {
        QJsonObject o = v.toObject();
        DriveMapping m;
        m.drive = o.value(QLatin1String("drive")).toInt();
        // Read as a double because toInt falls back to 0 for values above 2147483647, which would
        // lose a large reference.
        m.ref = static_cast<ConnRef>(o.value(QLatin1String("ref")).toDouble());
        m.server = o.value(QLatin1String("server")).toString();
        m.path = o.value(QLatin1String("path")).toString();
        // Missing fields read as 0 or empty and fail here. Drives 1 to 3 are refused because they
        // are always local. If a drive appears twice, the later entry wins.
        if (m.drive >= 4 && m.drive <= 26 && m.ref != 0 && !m.server.isEmpty())
            table.insert(m.drive, m);
    }
    return table;
}

bool store(const QString& path, const QMap<int, DriveMapping>& table)
{
    QJsonArray drives;
    for (const DriveMapping& m : table)
        drives << QJsonObject{{"drive", m.drive}, {"ref", double(m.ref)}, {"server", m.server}, {"path", m.path}};
    // Writes to a temporary file that replaces the table at commit, so a failed write leaves the
    // old table whole.
    QSaveFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::WriteOnly))
        return false;
    // Restricted to the owner before any content is written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(QJsonObject{{"drives", drives}}).toJson());
    return f.commit();
}

// The table is changed by several programs: one at a time.
class TableLock {
public:
    explicit TableLock(const QString& table) : lock_(table + QStringLiteral(".lock"))
    {
        // Without a path there is no file to protect, and waiting on a bare ".lock" would serve
        // nothing. The lock is released when the object goes out of scope.
        if (!table.isEmpty())
            lock_.lock();
    }

private:
    QLockFile lock_;
};

// A mapping is alive while its connection reference still names its server.
bool alive(const DriveMapping& m)
{
    char name[49] = {};
    if (GetConnRefInfo(m.ref, conninfo::ServerName, sizeof name, name) != 0)
        return false;
    // The name is compared as well as the reference, so a reference that now leads to a different
    // server does not revive the mapping.
    return platform::codepages::fromOem(name).compare(m.server, Qt::CaseInsensitive) == 0;
}

} // namespace

char DriveLetter(int drive)
{
    // Drive 1 is 'A' and 26 is 'Z'; other numbers give 0, the counterpart of DriveNumber's 0 for
    // anything that is not a letter from A to Z.
    return drive >= 1 && drive <= 26 ? char('A' + drive - 1) : 0;
}

int DriveNumber(QChar letter)
{
    char16_t c = letter.toUpper().unicode();
    return c >= u'A' && c <= u'Z' ? int(c - u'A') + 1 : 0;
}

NWCCODE GetDriveStatus(int drive, std::uint16_t& status, DriveMapping& mapping)
{
    if (drive < 1 || drive > 26)
        return InvalidDriveNumber;
    // A, B and C are answered without opening the table.
    if (drive <= 3) {
        status = drive::Local;
        mapping = DriveMapping{drive, 0, {}, {}};
        return 0;
    }
    QMap<int, DriveMapping> table;
    {
        // The inner block ends the lock before alive asks about the connection, so other programs
        // do not wait for that.
        QString file = tablePath();
        TableLock lock(file);
        table = load(file);
    }
    auto it = table.find(drive);
    if (it == table.end() || !alive(*it)) {
        status = drive::Unused;
        mapping = DriveMapping{drive, 0, {}, {}};
        return 0;
    }
    status = drive::Network;
    mapping = *it;
    return 0;
}

NWCCODE MapNetworkDrive(int drive, ConnHandle handle, const QString& path)
{
    if (drive < 4 || drive > 26)
        return InvalidDriveNumber;
    QString target = path.trimmed().toUpper();
    // A bare volume name gets its colon: "sys" is stored as "SYS:", while "sys:public" becomes
    // "SYS:PUBLIC".
    if (!target.contains(u':'))
        target += u':';
    std::uint8_t dirHandle = 0;
    // Allocating a directory handle tests that the path can be reached; the handle itself is not
    // needed and is given back at once.
    if (NWCCODE code = AllocTempDirHandle(handle, 0, target, dirHandle))
        return code;
    DeallocDirHandle(handle, dirHandle);
    ConnRef ref = 0;
    if (NWCCODE code = GetConnRef(handle, ref))
        return code;
    char server[49] = {};
    if (NWCCODE code = GetConnInfo(handle, conninfo::ServerName, sizeof server, server))
        return code;
    QString file = tablePath();
    // Taken after the server calls and held from load to store, so a change another program makes
    // in between cannot be overwritten.
    TableLock lock(file);
    QMap<int, DriveMapping> table = load(file);
    table.insert(drive, DriveMapping{drive, ref, platform::codepages::fromOem(server), target});
    return store(file, table) ? 0 : codes::INVALID_PARAMETER;
}

NWCCODE UnmapNetworkDrive(int drive)
{
    if (drive < 4 || drive > 26)
        return InvalidDriveNumber;
    QString file = tablePath();
    TableLock lock(file);
    QMap<int, DriveMapping> table = load(file);
    // alive is not asked, so a mapping whose connection is gone can still be removed. A drive with
    // no entry gives the same code as a number out of range.
    if (!table.remove(drive))
        return InvalidDriveNumber;
    return store(file, table) ? 0 : codes::INVALID_PARAMETER;
}

QList<DriveMapping> MappedDrives()
{
    QMap<int, DriveMapping> table;
    {
        QString file = tablePath();
        TableLock lock(file);
        table = load(file);
    }
    QList<DriveMapping> out;
    // The map is ordered by drive number, so the list comes out from D towards Z.
    for (const DriveMapping& m : table)
        if (alive(m))
            out << m;
    return out;
}

} // namespace nwclient
