#pragma once
// What the reporter's windows share: its title and version, its folders
// and the process's monitor client.
//
// The folders keep the reporter's names. Those it writes ("Reports",
// "Trends", "Charts", "Desktops", "Templates", "Styles") lie under the
// user's data folder (platform::paths::dataFolder()); "Templates" and
// "Styles" are also read from the copies shipped with the programs
// (platform::paths::programDataFolder()), the user's copy first. Nothing
// is created here.
#include <QString>
#include <QStringList>

#include <memory>

class IRemoteClientEx;

inline const QString ReporterTitle = QStringLiteral("Performance Trend Reporter");
inline const QString ReporterVersion = QStringLiteral("7.0");

namespace reporter {

QString ReportsFolder();
QString TrendsFolder();
QString ChartsFolder();
QString DesktopsFolder();
// Where new templates and styles are written.
QString TemplatesFolder();
QString StylesFolder();
// Where templates and styles are looked for, in that order.
QStringList TemplatesFolders();
QStringList StylesFolders();

// The process's one connection to klmon (MonitorClient() of
// foundation/MonitorConnection.h); empty when it could not be made.
std::shared_ptr<IRemoteClientEx>& MonitorClient();

} // namespace reporter
