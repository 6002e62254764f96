// Vuedoc, the help viewer: serves one HelpView object on the session bus
// and shows help windows for it.
//   Vuedoc -RegServer      writes the bus's service file for Vuedoc, ends
//   Vuedoc -UnregServer    removes it, ends
//   Vuedoc [-Embedding]    serves the object (no window until a help call)
// Switches take "-" or "/" and any case.
#include "foundation/CommandLine.h"
#include "helpviewer/HelpViewService.h"
#include "helpviewer/HelpViewer.h"
#include "helpviewer/client/HelpViewProtocol.h"
#include "helpviewer/client/HelpViewRegistration.h"
#include "ui/SkinManager.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QFile>

#include <cstdio>
#include <exception>

namespace {

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Registration needs no display and no bus.
int registerServer(const char* argv0, bool unregister)
{
    try {
        if (unregister) {
            helpview::removeServiceFile();
        } else {
            QString program = QFile::decodeName(argv0);
            const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
            if (!self.isEmpty())
                program = self;
            helpview::writeServiceFile(program);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Vuedoc: %s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList arguments = argumentsOf(argc, argv);
    if (FindCmdLineSwitch(arguments, QStringLiteral("regserver")))
        return registerServer(argv[0], false);
    if (FindCmdLineSwitch(arguments, QStringLiteral("unregserver")))
        return registerServer(argv[0], true);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vuedoc"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tovik Simple HTML Viewer"));
    // The process lives as long as its object, not its windows.
    QApplication::setQuitOnLastWindowClosed(false);
    TCommonSkinManager::SetSkinKind(TCommonSkinManager::skBlue);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "Vuedoc: no D-Bus session bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    HelpViewer viewer;
    HelpViewService service(viewer, bus);
    QObject::connect(&service, &HelpViewService::lastHolderGone, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!bus.registerObject(helpview::kObjectPath, &service, QDBusConnection::ExportAllSlots)) {
        std::fprintf(stderr, "Vuedoc: cannot serve %s: %s\n", qPrintable(helpview::kObjectPath), qPrintable(bus.lastError().message()));
        return 1;
    }
    // The bus starts Vuedoc for the name of the service file and expects
    // it to take that name; callers wait for the process's own name, taken
    // last, once the object is there.
    if (qEnvironmentVariableIsSet("DBUS_STARTER_BUS_TYPE"))
        bus.registerService(helpview::kActivationService);
    const QString name = helpview::instanceService(QCoreApplication::applicationPid());
    if (!bus.registerService(name)) {
        std::fprintf(stderr, "Vuedoc: cannot take the bus name %s: %s\n", qPrintable(name), qPrintable(bus.lastError().message()));
        return 1;
    }
    return app.exec();
}
