/*
 * Puts the object on the bus and then claims its name, handing back a reason when a step fails.
 */
#include "reporter/main/PgViewerService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

bool TPGViewer::Serve(QDBusConnection bus, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!bus.isConnected())
        return fail(QStringLiteral("no session bus: %1").arg(bus.lastError().message()));
    // The object goes up before the name is claimed, so a caller that sees the name finds the
    // object behind it.
    if (!bus.registerObject(pgviewbus::kObjectPath, this, QDBusConnection::ExportAllSlots))
        return fail(QStringLiteral("cannot serve %1: %2").arg(pgviewbus::kObjectPath, bus.lastError().message()));
    // The first pgview keeps the name; later ones run without serving.
    if (!bus.registerService(pgviewbus::kServiceName)) {
        // Takes back the export made above, so a failed call does not leave the object at its
        // path.
        bus.unregisterObject(pgviewbus::kObjectPath);
        return fail(QStringLiteral("cannot take the bus name %1: %2").arg(pgviewbus::kServiceName, bus.lastError().message()));
    }
    return true;
}

void TPGViewer::ViewChart(const QString&, const QString&, const QString&, const QString&, const QString&) {}
