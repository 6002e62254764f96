/*
 * Builds folder paths by joining a fixed name to one of two roots, the user's data folder or the
 * shipped one, and hands on the monitor client. The paths are put together anew on each call.
 */
#include "reporter/ReporterState.h"

#include "foundation/MonitorConnection.h"
#include "platform/Paths.h"

#include <QDir>

namespace reporter {

namespace {

QString UserFolder(const QString& name) { return QDir(platform::paths::dataFolder()).filePath(name); }
QString ShippedFolder(const QString& name) { return QDir(platform::paths::programDataFolder()).filePath(name); }

} // namespace

QString ReportsFolder() { return UserFolder(QStringLiteral("Reports")); }
QString TrendsFolder() { return UserFolder(QStringLiteral("Trends")); }
QString ChartsFolder() { return UserFolder(QStringLiteral("Charts")); }
QString DesktopsFolder() { return UserFolder(QStringLiteral("Desktops")); }
QString TemplatesFolder() { return UserFolder(QStringLiteral("Templates")); }
QString StylesFolder() { return UserFolder(QStringLiteral("Styles")); }
QStringList TemplatesFolders() { return {TemplatesFolder(), ShippedFolder(QStringLiteral("Templates"))}; }
QStringList StylesFolders() { return {StylesFolder(), ShippedFolder(QStringLiteral("Styles"))}; }

// The leading :: is needed: without it the call would find this function itself and recurse
// without end.
std::shared_ptr<IRemoteClientEx>& MonitorClient() { return ::MonitorClient(); }

} // namespace reporter
