/*
 * Fills the combo box from the connection list and turns the selected item into a connection
 * reference. connections_ runs parallel to the items, so one index serves both, and they are
 * filled and cleared together. SelectionChanged keeps the chosen reference in selected_, and
 * GetConnection checks it with the client before handing it out.
 */
#include "console/shell/NWConnRefBox.h"

#include <QMessageBox>

namespace {

QString ServerNameOf(const TConnListObj& connection)
{
    // The length is capped at 48 because a name that fills the field may have no terminating zero.
    return QString::fromLatin1(connection.info.serverName, int(qstrnlen(connection.info.serverName, 48)));
}

} // namespace

TNWConnRefBox::TNWConnRefBox(QWidget* parent) : TTovikComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &TNWConnRefBox::SelectionChanged);
}

void TNWConnRefBox::RefreshList()
{
    // With signals held back, rebuilding the items does not run SelectionChanged, so selected_
    // keeps its value through a refresh.
    const QSignalBlocker quiet(this);
    QList<TConnListObj> list;
    GetConnectionList(list, false);
    connections_ = list;
    clear();
    for (const TConnListObj& connection : std::as_const(connections_))
        addItem(ServerNameOf(connection));
    // QComboBox makes the first item added to an empty box current; this undoes it.
    setCurrentIndex(-1);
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

bool TNWConnRefBox::HasServer(const QString& name) const
{
    for (int i = 0; i < count(); ++i)
        if (itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Returns 0 for an empty list too, so the caller has to check count() first, as
// SelectDefaultServer does.
int TNWConnRefBox::FindDefaultIndex() const
{
    if (!DefaultServer.isEmpty()) {
        for (int i = 0; i < count(); ++i)
            if (itemText(i).compare(DefaultServer, Qt::CaseInsensitive) == 0)
                return i;
    }
    // The workstation's primary connection: its first authenticated one.
    for (int i = 0; i < count(); ++i)
        if (IsAuthenticatedAt(i))
            return i;
    return 0;
}

void TNWConnRefBox::SelectDefaultServer()
{
    if (count() == 0)
        RefreshList();
    // The handler is called directly instead of through the signal, so selected_ is set even when
    // the index stays the same.
    const QSignalBlocker quiet(this);
    setCurrentIndex(count() > 0 ? FindDefaultIndex() : -1);
    SelectionChanged(currentIndex());
}

void TNWConnRefBox::SelectionChanged(int index)
{
    selected_ = index < 0 ? 0 : ConnRefAt(index);
}

ConnRef TNWConnRefBox::GetConnection()
{
    // A connectionBroken slot or the event loop of the warning box can call in again before the
    // first call ends. Such a call gets the stored reference unchecked.
    if (busy_)
        return selected_;
    busy_ = true;
    ConnRef result = 0;
    if (!isEnabled()) {
        busy_ = false;
        return 0;
    }
    if (count() == 0 || currentIndex() < 0) {
        if (selected_ != 0)
            Q_EMIT connectionBroken();
        selected_ = ConnRef(-1);
        busy_ = false;
        return 0;
    }
    // Asked anew every time: the connection may have been logged out.
    std::uint32_t state = 0;
    const ConnRef ref = ConnRefAt(currentIndex());
    // A failed query counts as broken, just like a state of 0.
    if (nwclient::GetConnRefInfo(ref, 1, sizeof state, &state) == 0 && state != 0) {
        result = ref;
    } else {
        Q_EMIT connectionBroken();
        if (ShowMessages)
            QMessageBox::warning(this, QString(), tr("Connection to server %1 broken !").arg(currentText()));
        const QSignalBlocker quiet(this);
        connections_.clear();
        clear();
        Q_EMIT connectionBroken();
        selected_ = ConnRef(-1);
    }
    busy_ = false;
    return result;
}
