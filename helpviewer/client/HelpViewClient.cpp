/*
 * Starts the registered help viewer as a separate process and calls its object over the D-Bus
 * session bus. Each HelpViewObject belongs to one process: create starts it, waits until its bus
 * name appears and takes a reference, and the destructor gives the reference back. Calls in
 * between block with a time limit. Failures are thrown as HelpViewError with a kind, except that
 * HHelpA reports a vanished viewer through its return value.
 */
#include "helpviewer/client/HelpViewClient.h"

#include "helpviewer/client/HelpViewProtocol.h"
#include "helpviewer/client/HelpViewRegistration.h"
#include "platform/Process.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

namespace helpview {

namespace {

// A help call waits this long for the viewer; a hung viewer must not hang
// the caller for the bus's default 25 s.
constexpr int kCallTimeoutMs = 15000;

// Callers get a connected bus or an exception, so they need not check the connection themselves.
QDBusConnection sessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw HelpViewError(HelpViewError::Kind::NoBus,
                            QStringLiteral("No D-Bus session bus to reach the help viewer: %1").arg(bus.lastError().message()));
    return bus;
}

// The errors that mean the process behind the name has gone.
bool meansServerGone(const QDBusError& error)
{
    // NoReply also arrives when a call runs into kCallTimeoutMs, so a viewer that hangs that long
    // is treated like one that has ended.
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
    case QDBusError::UnknownObject:
        return true;
    default:
        // This error has no value of its own in QDBusError's enumeration and can only be told by
        // its name.
        return error.name() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
    }
}

// A failed call does not throw here: the error comes back as a message of type ErrorMessage, and
// each caller decides what it means. Only a missing bus throws.
QDBusMessage call(const QString& service, const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, kObjectPath, kInterface, method);
    message.setArguments(arguments);
    return sessionBus().call(message, QDBus::Block, kCallTimeoutMs);
}

} // namespace

HelpViewError::HelpViewError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), m_kind(kind)
{
}

std::unique_ptr<HelpViewObject> HelpViewObject::create(int timeoutMs)
{
    // The bus is checked before anything is started, so without one no viewer process is left
    // running that nobody can reach.
    QDBusConnection bus = sessionBus();
    const QStringList command = registeredCommand();
    if (command.isEmpty())
        throw HelpViewError(HelpViewError::Kind::NotRegistered,
                            QStringLiteral("The help viewer Vuedoc is not registered (%1)").arg(serviceFilePath()));
    qint64 pid = 0;
    try {
        pid = platform::process::startProgram(command.first(), command.mid(1));
    } catch (const platform::process::ProcessError& error) {
        throw HelpViewError(HelpViewError::Kind::CannotStart, QString::fromStdString(error.what()));
    }

    // The name is derived from the process id, which lets several viewers run side by side and
    // ties this object to the process just started.
    const QString service = instanceService(pid);
    const QDeadlineTimer deadline(timeoutMs);
    while (!bus.interface()->isServiceRegistered(service)) {
        // Without this check a viewer that crashes at startup would be waited for until the whole
        // timeout has passed.
        if (!platform::process::isRunning(pid))
            throw HelpViewError(HelpViewError::Kind::CannotStart,
                                QStringLiteral("The help viewer %1 ended before it served its object").arg(command.first()));
        if (deadline.hasExpired()) {
            throw HelpViewError(HelpViewError::Kind::CannotStart,
                                QStringLiteral("The help viewer %1 did not serve its object within %2 ms")
                                    .arg(command.first())
                                    .arg(timeoutMs));
        }
        QThread::msleep(10);
    }
    // Holding the object keeps the process alive until the release.
    const QDBusMessage reply = call(service, QStringLiteral("AddRef"));
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw HelpViewError(HelpViewError::Kind::CannotStart,
                            QStringLiteral("The help viewer did not accept its caller: %1").arg(reply.errorMessage()));
    return std::unique_ptr<HelpViewObject>(new HelpViewObject(service, pid));
}

HelpViewObject::HelpViewObject(QString service, qint64 pid) : m_service(std::move(service)), m_pid(pid)
{
}

// Balances the AddRef made in create. The throwing sessionBus helper is avoided here, because an
// exception must not leave a destructor.
HelpViewObject::~HelpViewObject()
{
    // Without waiting: a gone or hung viewer must not delay the caller.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.send(QDBusMessage::createMethodCall(m_service, kObjectPath, kInterface, QStringLiteral("Release")));
}

qint32 HelpViewObject::HHelpA(quint32 caller, const QString& file, qint32 command, const QVariant& data)
{
    // D-Bus cannot carry an invalid QVariant, so a call without data sends the number 0.
    const QVariant sent = data.isValid() ? data : QVariant(0);
    // The explicit types fix the signature of the message: unsigned and signed 32-bit integers and
    // a variant, whatever type data holds.
    const QDBusMessage reply = call(m_service, QStringLiteral("HHelpA"),
                                    {QVariant::fromValue(caller), file, QVariant::fromValue(command),
                                     QVariant::fromValue(QDBusVariant(sent))});
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (meansServerGone(QDBusError(reply)))
            return kServerUnavailable;
        throw HelpViewError(HelpViewError::Kind::CallFailed, reply.errorMessage());
    }
    if (reply.arguments().size() != 1)
        throw HelpViewError(HelpViewError::Kind::CallFailed, QStringLiteral("The help viewer gave no result"));
    return reply.arguments().first().toInt();
}

// Unlike HHelpA, this throws CallFailed for a vanished viewer too, since a string result has no
// room for a status.
QString HelpViewObject::currentTopic()
{
    const QDBusMessage reply = call(m_service, QStringLiteral("CurrentTopic"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw HelpViewError(HelpViewError::Kind::CallFailed, reply.errorMessage());
    return reply.arguments().first().toString();
}

} // namespace helpview
