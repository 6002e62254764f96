/*
 * Turns a target into connection numbers, then clears those connections or broadcasts to them.
 * ResolveTargetConnections is the shared step: ClearTargetConnections calls it once,
 * SendBroadcastMessage calls it unless the mode is All, and SendMessageToUsers calls it per user
 * after expanding groups. The numbers then go to ClearServerConnection one at a time or to
 * broadcastInBatches. ClearInactiveConnections takes no target and finds its numbers by querying
 * each connection. The handle opened at the start serves both the lookup and the action.
 */
#include "netware/ConnectionActions.h"

#include "foundation/FatalError.h"
#include "netware/ConnLookups.h"
#include "netware/NDSObjects.h"
#include "netware/RefHandle.h"
#include "netware/ServerConnections.h"
#include "netware/TaggedStrings.h"
#include "netware/client/ConnectionServices.h"

#include <QCoreApplication>

namespace {

constexpr std::int32_t InvalidConnection = 0x8801;
constexpr std::int32_t ErrNoSuchEntry = -601;

QString tr(const char* text)
{
    return QCoreApplication::translate("ConnectionActions", text);
}

void errorBox(const QString& text)
{
    ShowMessageBox(text, tr("Error"), MessageBoxKind::Error);
}

void informationBox(const QString& text)
{
    ShowMessageBox(text, tr("Information"), MessageBoxKind::Information);
}

// The connections of a user: through the id of the name on a directory
// connection (GetObjectID: the directory, a bindery user, then the name
// from the root), through the bindery name otherwise.
bool userConnections(ConnHandle handle, const QString& user, QList<std::uint16_t>& numbers)
{
    QList<std::uint32_t> found;
    std::int32_t code = 0;
    if (IsDirectoryConnection(handle)) {
        const std::uint32_t id = GetObjectID(handle, user);
        // GetObjectID reports an unknown name through NoObjectID and not through a code, so a code
        // is supplied here to make the shared test below fail.
        code = id == NoObjectID ? ErrNoSuchEntry : nwclient::GetConnListFromObject(handle, id, 0xFFFF, found);
    } else {
        code = nwclient::GetConnListOfName(handle, user, nwclient::bindery::User, 50, found);
    }
    if (code != 0)
        return false;
    // The library lists 32-bit numbers while the broadcast takes 16-bit ones, so only the low word
    // is kept.
    for (std::uint32_t n : found)
        numbers << static_cast<std::uint16_t>(n & 0xFFFF);
    return true;
}

// Broadcasts to the numbers in requests of at most BroadcastBatchSize; the
// first failing request's code, or 0.
std::int32_t broadcastInBatches(ConnHandle handle, const QString& text, const QList<std::uint16_t>& numbers)
{
    std::int32_t result = 0;
    for (qsizetype at = 0; at < numbers.size(); at += BroadcastBatchSize) {
        QByteArray results;
        // mid() shortens the last slice by itself: 130 numbers go out as 62, 62 and 6. A failing
        // batch does not stop the later ones, and an empty list sends nothing and gives 0.
        std::int32_t code = nwclient::SendBroadcastToConns(handle, text, numbers.mid(at, BroadcastBatchSize), results);
        if (code != 0 && result == 0)
            result = code;
    }
    return result;
}

} // namespace

int ClearInactiveConnections(ConnRef ref, const std::function<bool(const QString&)>& onProgress)
{
    RefHandle handle(ref);
    if (!handle)
        return 0;
    std::optional<int> max = MaxConnectionNumber(handle.get());
    if (!max)
        return 0;
    // Connection 0 is the server's own and has nobody logged in: never
    // cleared.
    QList<int> inactive;
    // The numbers are collected before anything is cleared, so the scan is finished by the time
    // connections start to go. A number whose information cannot be read is left out, because
    // nothing shows that it is unused.
    for (int n = 1; n <= *max; ++n) {
        nwclient::ConnectionInformation info;
        if (nwclient::GetConnectionInformation(handle.get(), static_cast<std::uint16_t>(n), info) == 0 &&
            info.objectId == 0)
            inactive << n;
    }
    int failures = 0;
    for (int n : inactive) {
        // Stopping here keeps the clears already made, and the result counts only the failures up
        // to this point.
        if (onProgress && !onProgress(tr("Clearing connection %1").arg(n)))
            break;
        if (ClearServerConnection(handle.get(), static_cast<std::uint32_t>(n)) != 0)
            ++failures;
    }
    return failures;
}

bool ResolveTargetConnections(ConnHandle handle, const QString& target, int mode, QList<std::uint16_t>& numbers)
{
    numbers.clear();
    switch (mode) {
    case targetmode::User:
        if (!userConnections(handle, target, numbers)) {
            errorBox(tr("Unable to get connection list of user %1").arg(target));
            return false;
        }
        break;
    case targetmode::ConnectionLine: {
        // The part before the first colon is the number, so "12: ADMIN" gives 12. A result of 0 is
        // refused below as the server's own connection.
        std::uint16_t number = static_cast<std::uint16_t>(target.section(u':', 0, 0).trimmed().toInt() & 0xFFFF);
        if (number == 0) {
            informationBox(tr("This connection is internal to the server"));
            return false;
        }
        numbers << number;
        break;
    }
    case targetmode::File: {
        // With long names switched on, the target is converted to its DOS form before the scan;
        // otherwise it is passed on as it stands.
        QString path = nwswitches::longNames ? DosFormOfPath(handle, target) : target;
        std::uint16_t iterator = 0;
        nwclient::FileUseRecord use;
        // Bounded by the iterator's range should a server never fail.
        for (int i = 0; i <= 0xFFFF && nwclient::ScanConnectionsUsingFile(handle, path, iterator, use) == 0; ++i)
            numbers << use.connNumber;
        break;
    }
    default:
        return false;
    }
    // A lookup that succeeds but finds no connection also gives false, and in that case no box has
    // been shown.
    return !numbers.isEmpty();
}

void ClearTargetConnections(ConnRef ref, const QString& target, int mode)
{
    RefHandle handle(ref);
    if (!handle)
        return;
    QList<std::uint16_t> numbers;
    // The result can be ignored because a target that resolves to nothing leaves the list empty
    // and the loop idle. Mode All resolves nothing, so it clears nothing here.
    ResolveTargetConnections(handle.get(), target, mode, numbers);
    bool toldInternal = false;
    for (std::uint16_t n : numbers) {
        // Reached for files only, since a file scan can report connection 0 while a connection
        // line with 0 has already been refused.
        if (n == 0) {
            if (!toldInternal)
                informationBox(tr("Connection is internal to server and can't be cleared"));
            toldInternal = true;
            continue;
        }
        std::int32_t code = ClearServerConnection(handle.get(), n);
        if (code != 0)
            errorBox(tr("Error clearing connection %1 (%2)").arg(n).arg(QString::number(std::uint32_t(code), 16)));
    }
}

std::int32_t SendBroadcastMessage(ConnRef ref, const QString& target, const QString& message, int mode)
{
    // The name is that of the connection behind ref, read before the handle is opened.
    QString text = GetConnUserName(ref) + QStringLiteral(": ") + message;
    ConnHandle handle = 0;
    std::int32_t code = nwclient::OpenConnByReference(ref, 1, 0, handle);
    if (code != 0)
        return code;
    if (mode == targetmode::All) {
        code = nwclient::SendBroadcastToAll(handle, text);
    } else {
        QList<std::uint16_t> numbers;
        // Resolving to nothing must give a non-zero code, or the caller would take an unsent
        // message for a sent one.
        code = ResolveTargetConnections(handle, target, mode, numbers) ? broadcastInBatches(handle, text, numbers)
                                                                       : InvalidConnection;
    }
    nwclient::CloseConn(handle);
    return code;
}

std::int32_t SendMessageToUsers(ConnRef ref, const QString& message, const QStringList& recipients)
{
    RefHandle handle(ref);
    if (!handle)
        return InvalidConnection;
    TaggedStringList users;
    users.setSorted(true, true);
    for (const QString& line : recipients) {
        QString name = line.section(u'=', 0, 0);
        // "SALES=1" is expanded into the group's members, while "SMITH=0" or a plain "SMITH" is
        // taken as a user name.
        if (line.section(u'=', 1).toInt() != 0) {
            TaggedStringList members;
            GetGroupMembers(ref, name, members);
            for (const TaggedString& m : members)
                users.add(m.text, m.tag);
        } else {
            users.add(name);
        }
    }
    QList<std::uint16_t> numbers;
    for (const TaggedString& user : users) {
        QList<std::uint16_t> ofUser;
        // A user who cannot be resolved is skipped and the rest still get the message. All numbers
        // are gathered first, so that batches are filled across users and not started anew for
        // each one.
        if (ResolveTargetConnections(handle.get(), user.text, targetmode::User, ofUser))
            numbers += ofUser;
    }
    // Unlike SendBroadcastMessage, finding no connection at all counts as success here.
    return numbers.isEmpty() ? 0 : broadcastInBatches(handle.get(), message, numbers);
}

std::int32_t CollectSelectedTargets(ConnRef ref, const QString& message, const QList<MessageTarget>& items)
{
    QStringList recipients;
    // Yields lines such as "SALES=1", the form SendMessageToUsers splits at the '='.
    for (const MessageTarget& item : items)
        if (item.selected)
            recipients << item.caption + u'=' + QString::number(item.imageIndex);
    return SendMessageToUsers(ref, message, recipients);
}
