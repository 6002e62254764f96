/*
 * Fills a drop-down with the workstation's server connections and checks the selected one with the
 * client library when its reference is asked for. RefreshList fills records and items in the same
 * order, SelectDefaultServer picks one, and Change turns the pick into a stored reference plus a
 * drive mapping or a licence. GetConnection empties the list when the connection is gone and leads
 * to the login question when there is none.
 */
#include "shell/NWConnRefBox.h"

#include "foundation/MainThreadDispatcher.h"
#include "netware/ServerPaths.h"
#include "netware/TreeLogins.h"
#include "platform/Registry.h"
#include "netware/client/DriveTable.h"

#include <QMessageBox>

namespace {

// Drive number of the letter mapped by MapSysDrive, 1 for A:, shared by the process's boxes.
// Mappings found already present are not recorded here.
int mappedSysDrive = -1;

QString ServerNameOf(const TConnListObj& connection)
{
    return QString::fromLatin1(connection.info.serverName, int(qstrnlen(connection.info.serverName, 48)));
}

// Drive mapping is on unless the machine's key says NOMAP=1; without the
// key it stays off.
bool MapDriveFromRegistry()
{
    try {
        const auto key =
            platform::RegistryKey::open(platform::RegRoot::LocalMachine, QStringLiteral("Software\\Tovik\\Kalmora\\3.00"));
        // A key without a NOMAP value reads as the default, which is not "1", so mapping is on.
        return key && key->readString(QStringLiteral("NOMAP"), QString()) != QStringLiteral("1");
    } catch (const std::exception&) {
        return false;
    }
}

const QString SysVolume = QStringLiteral("SYS:");

} // namespace

TNWConnRefBox::TNWConnRefBox(QWidget* parent) : TTovikComboBox(parent), MapDrive(MapDriveFromRegistry())
{
    SetItemHeight(15);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { Change(); });
}

int TNWConnRefBox::MappedSysDrive()
{
    return mappedSysDrive;
}

void TNWConnRefBox::ReleaseMappedSysDrive()
{
    if (mappedSysDrive > 0)
        nwclient::UnmapNetworkDrive(mappedSysDrive);
    mappedSysDrive = -1;
}

void TNWConnRefBox::RefreshList()
{
    TXLocker locked(lock_);
    // Clearing and adding items moves the current index; unblocked, each move would run Change
    // through the constructor's connection.
    const QSignalBlocker quiet(this);
    QList<TConnListObj> list;
    GetConnectionList(list, false);
    connections_ = list;
    QComboBox::clear();
    for (const TConnListObj& connection : std::as_const(connections_))
        addItem(ServerNameOf(connection));
    // QComboBox selects the first item added to an empty box, so that selection is taken back
    // here.
    setCurrentIndex(-1);
}

void TNWConnRefBox::ClearItems()
{
    if (connections_.isEmpty())
        return;
    TXLocker locked(lock_);
    // With the signal blocked Change does not run, so selected_ keeps the old reference.
    // GetConnection needs it to tell a connection just lost from none at all.
    const QSignalBlocker quiet(this);
    connections_.clear();
    QComboBox::clear();
}

ConnRef TNWConnRefBox::ConnRefAt(int index) const
{
    return index >= 0 && index < connections_.size() ? connections_.at(index).info.connRef : 0;
}

bool TNWConnRefBox::IsAuthenticatedAt(int index) const
{
    return index >= 0 && index < connections_.size() && connections_.at(index).info.authenticationState != 0;
}

QString TNWConnRefBox::TreeAt(int index) const
{
    const ConnRef ref = ConnRefAt(index);
    return ref ? GetConnTreeName(ref) : QString();
}

bool TNWConnRefBox::GetConnInfo(int index, ConnInfoRecord& info) const
{
    if (index < 0 || index >= connections_.size())
        return false;
    info = connections_.at(index).info;
    return true;
}

bool TNWConnRefBox::HasServer(const QString& name)
{
    TXLocker locked(lock_);
    for (int i = 0; i < count(); ++i)
        if (QString::localeAwareCompare(itemText(i).toLower(), name.toLower()) == 0)
            return true;
    return false;
}

int TNWConnRefBox::FindDefaultIndex()
{
    TXLocker locked(lock_);
    if (!DefaultServer.isEmpty()) {
        for (int i = 0; i < count(); ++i)
            if (itemText(i).compare(DefaultServer, Qt::CaseInsensitive) == 0)
                return i;
        // A named server missing from the list gives the first item, without looking for an
        // authenticated one. An empty list gives 0 too, so SelectDefaultServer checks the count
        // itself.
        return 0;
    }
    // The client keeps no primary connection of its own: the workstation's
    // first authenticated connection stands for it.
    for (int i = 0; i < count(); ++i)
        if (IsAuthenticatedAt(i))
            return i;
    return 0;
}

void TNWConnRefBox::SelectDefaultServer()
{
    if (count() == 0)
        RefreshList();
    {
        const QSignalBlocker quiet(this);
        setCurrentIndex(count() > 0 ? FindDefaultIndex() : -1);
    }
    // Called directly because the blocker kept the index change quiet, and outside its block so
    // that changed gets out.
    Change();
}

void TNWConnRefBox::Change()
{
    // The destructor emits changed on the early return as well, after selected_ has its new value.
    struct EmitLast {
        TNWConnRefBox* box;
        ~EmitLast() { Q_EMIT box->changed(); }
    } emitLast{this};
    const int index = currentIndex();
    if (index < 0) {
        selected_ = 0;
        selectedIndex_ = -1;
        return;
    }
    selectedIndex_ = index;
    selected_ = ConnRefAt(index);
    if (MapDrive) {
        MapSysDrive(selected_);
    } else if (LicenseConn) {
        LicenseConnection(selected_); // an unlicensed connection still serves
    }
}

// Example: with the own letter at 26 (Z:) and a server already mapped as F:, sysDrive_ becomes 6
// and Z: is removed. For a server without a mapping, Z: is taken off the old server and mapped to
// the new one.
void TNWConnRefBox::MapSysDrive(ConnRef ref)
{
    ConnHandle handle = 0;
    if (nwclient::OpenConnByReference(ref, 1, 0, handle) != 0)
        return;
    if (const char found = FindMappedDrive(ref, SysVolume)) {
        sysDrive_ = nwclient::DriveNumber(QLatin1Char(found));
        // The number is forgotten only when the removal succeeds; otherwise it stays known for
        // ReleaseMappedSysDrive.
        if (mappedSysDrive != -1 && mappedSysDrive != sysDrive_ && nwclient::UnmapNetworkDrive(mappedSysDrive) == 0)
            mappedSysDrive = -1;
    } else {
        if (mappedSysDrive != -1) {
            nwclient::UnmapNetworkDrive(mappedSysDrive);
        } else {
            const char free = FindFreeDrive();
            mappedSysDrive = free ? nwclient::DriveNumber(QLatin1Char(free)) : -1;
        }
        if (mappedSysDrive > 0)
            sysDrive_ = nwclient::MapNetworkDrive(mappedSysDrive, handle, SysVolume) == 0 ? mappedSysDrive : 0;
        else
            sysDrive_ = 0;
    }
    nwclient::CloseConn(handle);
}

char TNWConnRefBox::GetSysDrive()
{
    const ConnRef ref = GetConnection();
    if (ref == 0)
        return 0;
    if (const char found = FindMappedDrive(ref, SysVolume))
        return found;
    // No letter left is no drive: a letter that is not mapped to SYS: would
    // send the caller to another server's files.
    const char free = FindFreeDrive();
    // The :: is needed because the member MapDrive hides the function. This letter is not recorded
    // in mappedSysDrive.
    if (free)
        ::MapDrive(ref, free, SysVolume);
    return free;
}

void TNWConnRefBox::AskForLogin()
{
    for (;;) {
        RefreshList();
        if (count() > 0)
            break;
        const auto answer = QMessageBox::critical(
            this, QString(),
            tr("No connections found.\rYou have to be logged in and attached to server\rDo you want to login now?"),
            QMessageBox::Yes | QMessageBox::Abort | QMessageBox::Retry);
        if (answer == QMessageBox::Yes) {
            if (OnLogin)
                OnLogin();
        } else if (answer != QMessageBox::Retry) {
            TerminateApplication();
            return;
        }
    }
    // The connection found is the one the caller asked for.
    SelectDefaultServer();
}

ConnRef TNWConnRefBox::GetConnection()
{
    // Signal handlers and message boxes below can call back into this method; a nested call gets
    // the stored reference unchecked instead of a second question.
    if (busy_)
        return selected_;
    busy_ = true;
    struct Idle {
        bool& busy;
        ~Idle() { busy = false; }
    } idle{busy_};

    for (;;) {
        if (!isEnabled() || ApplicationTerminated())
            return 0;
        if (count() == 0) {
            // Reached on the second pass after a loss: ClearItems left the old reference, so the
            // loss is reported and marked with -1. The next call finds -1 and goes on to the login
            // question if MustBeLogged is set.
            if (selected_ != 0 && selected_ != ConnRef(-1)) {
                Q_EMIT connectionBroken();
                selected_ = ConnRef(-1);
                return 0;
            }
            if (!MustBeLogged) {
                Q_EMIT connectionBroken();
                return 0;
            }
            AskForLogin();
            continue;
        }
        if (currentIndex() < 0) {
            Q_EMIT connectionBroken();
            selected_ = ConnRef(-1);
            return 0;
        }
        if (selectedIndex_ >= count()) {
            const QSignalBlocker quiet(this);
            setCurrentIndex(count() - 1);
            Change();
        }
        // Asked anew every time: the connection may have been logged out.
        std::uint32_t state = 0;
        if (nwclient::GetConnRefInfo(selected_, 1, sizeof state, &state) == 0 && state != 0)
            return selected_;
        Q_EMIT connectionBroken();
        if (ShowMessages) {
            TXLocker locked(lock_);
            QMessageBox::warning(this, QString(), tr("Connection to server %1 broken !").arg(currentText()));
        }
        ClearItems();
    }
}
