/*
 * Ties the service-file helpers of platform::dbus to the one name kActivationService, so that
 * writing, removing and reading the registration all concern the same service; the two quoting
 * functions need no name and pass their text straight through.
 */
#include "helpviewer/client/HelpViewRegistration.h"

#include "helpviewer/client/HelpViewProtocol.h"
#include "platform/DBusServiceFile.h"

namespace helpview {

QString serviceFilePath() { return platform::dbus::serviceFilePath(kActivationService); }

void writeServiceFile(const QString& program) { platform::dbus::writeServiceFile(kActivationService, program); }

bool removeServiceFile() { return platform::dbus::removeServiceFile(kActivationService); }

QStringList registeredCommand() { return platform::dbus::registeredCommand(kActivationService); }

QString quoteExecArgument(const QString& argument) { return platform::dbus::quoteExecArgument(argument); }

QStringList splitExecLine(const QString& line) { return platform::dbus::splitExecLine(line); }

} // namespace helpview
