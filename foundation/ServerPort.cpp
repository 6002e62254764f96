/*
 * Stores and reads a port in the registry, with both directions building the key path the same way
 * so that they meet at the same value. Registry errors end here: they become the caller's default
 * or false.
 */
#include "foundation/ServerPort.h"

#include "platform/Registry.h"

namespace {

constexpr char kPortValue[] = "Port";

// Takes 64 bits so that a long number is judged before it is narrowed to int; 0 is accepted, 65536
// is not.
bool validPort(qint64 port) { return port >= 0 && port <= 65535; }

} // namespace

QString ServerPortKeyPath(const QString& key, const QString& subKey)
{
    QString path = key.isEmpty() ? DefaultServerPortKey : key;
    if (!subKey.isEmpty())
        path += QLatin1Char('\\') + subKey;
    return path;
}

int ReadServerPort(const QString& key, int defaultPort, const QString& subKey)
{
    using namespace platform;
    try {
        const auto opened = RegistryKey::open(RegRoot::LocalMachine, ServerPortKeyPath(key, subKey));
        if (!opened)
            return defaultPort;
        const QString name = QString::fromLatin1(kPortValue);
        switch (opened->valueType(name)) {
        case RegType::Integer: {
            const qint32 port = opened->readInteger(name);
            return validPort(port) ? port : defaultPort;
        }
        case RegType::String: {
            bool ok = false;
            // Base 10 with surrounding blanks trimmed: " 12008 " gives 12008, while "0x50" or a
            // blank text leaves ok false and gives the default.
            const qint64 port = opened->readString(name).trimmed().toLongLong(&ok, 10);
            return ok && validPort(port) ? int(port) : defaultPort;
        }
        default:
            return defaultPort;
        }
    } catch (const RegistryError&) {
        return defaultPort;
    }
}

bool WriteServerPort(const QString& key, int port, const QString& subKey)
{
    using namespace platform;
    try {
        RegistryKey::create(RegRoot::LocalMachine, ServerPortKeyPath(key, subKey))
            .writeString(QString::fromLatin1(kPortValue), QString::number(port));
        return true;
    } catch (const RegistryError&) {
        return false;
    }
}
