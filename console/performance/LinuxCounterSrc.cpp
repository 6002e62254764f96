/*
 * Adds a default definitions file and live instance lists to the XML counter source. The base
 * class does the parsing and listing; these overrides wrap it, so a callback can edit a wildcard
 * list and load errors end in the log.
 */
#include "console/performance/LinuxCounterSrc.h"

#include "foundation/MessageLog.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

TLinuxCounterSrc::TLinuxCounterSrc()
{
    SetSourceName(QStringLiteral("oessrc"));
}

QString TLinuxCounterSrc::DefinitionsFileName()
{
    return QDir(platform::paths::programDataFolder()).filePath(QStringLiteral("oespp.cnt"));
}

void TLinuxCounterSrc::GetInstancesOf(const QString& group, const QString& object, int level, QStringList& list)
{
    TXmlCounterSrc::GetInstancesOf(group, object, level, list);
    if (!serverName_.isEmpty() && callback_ && list.contains(QStringLiteral("*")))
        callback_(*this, serverName_, list, object);
}

bool TLinuxCounterSrc::HasInstancesOf(const QString& group, const QString& object, const QString&)
{
    // The counter argument is ignored and level is fixed at 1, so the answer follows
    // GetInstancesOf, callback included.
    QStringList list;
    GetInstancesOf(group, object, 1, list);
    return !list.isEmpty();
}

void TLinuxCounterSrc::LoadFromFile(const QString& fileName)
{
    const QString name = fileName.isEmpty() ? DefinitionsFileName() : fileName;
    const QString source = QStringLiteral("Linux Counter Source");
    // Opened only to report an unreadable file with its system error text; the base class then
    // loads it by name.
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        LogMessage(tmsException, source,
                   QStringLiteral("Cannot load configuration file \"%1\". %2").arg(name, file.errorString()));
        return;
    }
    file.close();
    try {
        TXmlCounterSrc::LoadFromFile(name);
    } catch (const std::exception& e) {
        LogMessage(tmsException, source, QString::fromStdString(e.what()));
    }
}
