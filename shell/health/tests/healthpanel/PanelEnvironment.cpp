/*
 * Starts the simulator for the test program and gives the tests their way to its servers. SetUp
 * writes a changed copy of the demo scenario into a temporary directory, starts the simulator on
 * it and publishes its endpoint in an environment variable. portalOf then asks the running
 * simulator for a portal's port, and connectionTo finds or opens a client connection, so both are
 * of use only after SetUp.
 */
#include "PanelEnvironment.h"

#include "netware/Connections.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace paneltest {

namespace {

// Set by the initializer of registered below. googletest owns the object and deletes it, so this
// is a plain pointer.
PanelEnvironment* environment = nullptr;

// Used space is given in megabytes, so USERS with 250 of 1000 is a quarter full. The sizeUnknown
// key is written only when it is true.
QJsonObject Volume(const QString& name, int sizeMB, int usedMB, bool sizeUnknown = false)
{
    QJsonObject volume{{"name", name}, {"sizeMB", sizeMB}, {"blockKB", 4}, {"usedMB", usedMB}};
    if (sizeUnknown)
        volume.insert(QStringLiteral("sizeUnknown"), true);
    return volume;
}

// The demo with FS1's volumes grown to ten.
bool WriteScenario(const QString& path)
{
    QFile demo(QStringLiteral(KAL_NWSIM_SCENARIO));
    if (!demo.open(QIODevice::ReadOnly))
        return false;
    QJsonObject scenario = QJsonDocument::fromJson(demo.readAll()).object();
    // Seed paths are relative to the demo file, but the copy lies in another directory, so they
    // are made absolute; paths that already are stay as they are.
    const QDir demoDir = QFileInfo(demo.fileName()).absoluteDir();
    QJsonArray seedFiles;
    for (const QJsonValue& seed : scenario.value(QStringLiteral("seedFiles")).toArray())
        seedFiles.append(demoDir.absoluteFilePath(seed.toString()));
    if (scenario.contains(QStringLiteral("seedFiles")))
        scenario.insert(QStringLiteral("seedFiles"), seedFiles);
    QJsonArray servers = scenario.value(QStringLiteral("servers")).toArray();
    for (int i = 0; i < servers.size(); ++i) {
        QJsonObject server = servers[i].toObject();
        if (server.value(QStringLiteral("name")).toString() != QLatin1String("FS1"))
            continue;
        QJsonArray volumes = server.value(QStringLiteral("volumes")).toArray();
        volumes << Volume(QStringLiteral("USERS"), 1000, 250) << Volume(QStringLiteral("MAIL"), 1000, 500)
                << Volume(QStringLiteral("ARCHIVE"), 1000, 900) << Volume(QStringLiteral("TEMP"), 1000, 0)
                << Volume(QStringLiteral("PRINT"), 1000, 100) << Volume(QStringLiteral("NOSIZE"), 1000, 0, true);
        server.insert(QStringLiteral("volumes"), volumes);
        // Qt's JSON getters return copies, so each changed level has to be put back: the volumes
        // into the server, the server into the array and the array into the scenario.
        servers[i] = server;
    }
    scenario.insert(QStringLiteral("servers"), servers);
    QFile out(path);
    // The file is closed when the function returns, so its content is written out before the
    // simulator is started on it.
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(scenario).toJson()) > 0;
}

} // namespace

void PanelEnvironment::SetUp()
{
    // A failed ASSERT leaves SetUp at once, so no later step works on a missing directory or
    // scenario.
    ASSERT_TRUE(dir.isValid());
    const QString scenario = dir.filePath(QStringLiteral("panel.json"));
    ASSERT_TRUE(WriteScenario(scenario));
    ASSERT_TRUE(sim.start(QStringLiteral(KAL_NWSIM_PATH), scenario, dir.filePath(QStringLiteral("data")),
                          {"--reset", "--portal"}))
        << sim.errorText().toStdString();
    // Changes the environment of this very process, so it has to precede the first client
    // connection.
    qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());
    ASSERT_NE(sim.portalPort(QStringLiteral("FS1"), false), 0);
}

PanelEnvironment& env()
{
    return *environment;
}

// Runs before main as a namespace-scope initializer. The assignment in the argument sets the
// pointer env() uses and hands the same object to googletest.
[[maybe_unused]] auto* registered = ::testing::AddGlobalTestEnvironment(environment = new PanelEnvironment);

std::shared_ptr<THTMLPageImporter> portalOf(const QString& server)
{
    auto importer = std::make_shared<THTMLPageImporter>(QStringLiteral("127.0.0.1"), env().sim.portalPort(server, false),
                                                        QStringLiteral("admin.corp"), QStringLiteral("Kalmora-Admin1"));
    importer->SetAllowPlainLogin(true);
    return importer;
}

nwclient::ConnRef connectionTo(const QString& server)
{
    // A connection that exists is reused; a new one is opened only when the lookup returns 0.
    nwclient::ConnRef ref = FindConnRefByServer(server, true);
    // The directory's servers take the tree's admin, the bindery ones their supervisor.
    const bool bindery = server == QLatin1String("NW5") || server == QLatin1String("LEGACY") || server == QLatin1String("OLD4");
    if (ref == 0)
        nwclient::AttachToServer(server, bindery ? QStringLiteral("SUPERVISOR") : QStringLiteral("admin.corp"), ref);
    return ref;
}

} // namespace paneltest
