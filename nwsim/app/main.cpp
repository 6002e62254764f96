// nwsim: the NetWare server simulator. Serves the servers of a scenario on
// one loopback port until it is stopped; with --check, asks a running one
// whether the scenario's servers answer.
#include "ServerCheck.h"
#include "nwsim/ScenarioGenerator.h"
#include "nwsim/SimState.h"
#include "nwsim/PublishedFiles.h"
#include "nwsim/WebPortal.h"
#include "nwsim/WireServer.h"
#include "platform/Paths.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonDocument>
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>

namespace {

// Every link and every volume's metadata file takes a descriptor; the
// usual soft limit of 1024 is far below what hundreds of servers need.
void raiseDescriptorLimit()
{
    rlimit limit{};
    // Only the soft limit moves, up to the hard one, which needs no privileges. If either call
    // fails the program simply goes on with the limit it has.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Returns the process's exit code: 0 when every server answered, 1 when one did not or when the
// scenario could not be loaded. The scenario is read only for its server names; no saved state is
// opened.
int checkRunning(const QString& scenarioPath, uint port)
{
    try {
        QStringList names;
        const nwsim::SimState scenario = nwsim::SimState::loadScenarioFile(scenarioPath);
        for (const nwsim::Server& server : scenario.servers())
            names << server.name;
        const QStringList failed = nwsim::checkServers(static_cast<std::uint16_t>(port), names);
        // Each line already reads "name: reason", or is the single message that the link or the
        // hello failed, and goes to standard error so that standard output carries nothing but the
        // success line.
        for (const QString& line : failed)
            std::fprintf(stderr, "nwsim: server %s\n", qPrintable(line));
        if (!failed.isEmpty())
            return 1;
        std::printf("nwsim: all %d servers answer\n", int(names.size()));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nwsim: %s\n", e.what());
        return 1;
    }
}

} // namespace

// Runs one of three modes, tested in this order: generate a scenario, check a running simulator,
// or serve. The first two return before any state is opened. Exit code 2 stands for unusable
// arguments, 1 for a failure while checking or starting to serve.
int main(int argc, char** argv)
{
    // What the simulator keeps (its state with the users' password hashes,
    // the volumes) is the user's alone.
    ::umask(077);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nwsim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("NetWare server simulator"));
    parser.addHelpOption();
    QCommandLineOption scenario(QStringLiteral("scenario"), QStringLiteral("Scenario file (JSON)."),
                                QStringLiteral("file"));
    QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Data folder for the saved state."),
                            QStringLiteral("folder"));
    QCommandLineOption reset(QStringLiteral("reset"), QStringLiteral("Start from the scenario, dropping saved state."));
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (0: any free port)."),
                            QStringLiteral("port"), QStringLiteral("12524"));
    QCommandLineOption portFile(QStringLiteral("port-file"),
                                QStringLiteral("Write the port to this file once listening."), QStringLiteral("file"));
    QCommandLineOption testControl(
        QStringLiteral("test-control"),
        QStringLiteral("Serve the test-control roles (faults, adding servers, console and file roles for tests)."));
    QCommandLineOption check(QStringLiteral("check"),
                             QStringLiteral("Do not serve: ask the simulator on --port whether every server of the "
                                            "scenario answers (exit code 1 when one does not)."));
    QCommandLineOption portalOn(QStringLiteral("portal"),
                                QStringLiteral("Serve the web portals of the servers whose scenario gives one "
                                               "(their directory objects then point at the ports taken)."));
    QCommandLineOption portalCert(QStringLiteral("portal-cert"),
                                  QStringLiteral("Certificate (PEM) of the servers' HTTPS portals; without it and "
                                                 "--portal-key the portals serve HTTP only."),
                                  QStringLiteral("file"));
    QCommandLineOption portalKey(QStringLiteral("portal-key"),
                                 QStringLiteral("Private key (PEM, RSA) of the portal certificate."),
                                 QStringLiteral("file"));
    QCommandLineOption addressPortals(
        QStringLiteral("address-portals"),
        QStringLiteral("With --portal, serve each portal also on its server's own loopback address at the standard "
                       "ports 8008 and 8009, where clients that know only the address look."));
    QCommandLineOption loopbackNet(QStringLiteral("loopback-net"),
                                   QStringLiteral("Serve the scenario's addresses 127.0.x.y as 127.<net>.x.y (1..255; "
                                                  "0, the default, keeps them), so that simulators of one machine "
                                                  "do not share addresses."),
                                   QStringLiteral("net"), QStringLiteral("0"));
    QCommandLineOption xmlFiles(QStringLiteral("xml-files"),
                                QStringLiteral("Publish the NetWare servers' XML statistics files on their SYS "
                                               "volumes, rewritten every few seconds."));
    QCommandLineOption generate(QStringLiteral("generate"),
                                QStringLiteral("Write the --scenario with this many more servers to standard output "
                                               "and end (load runs)."),
                                QStringLiteral("count"));
    parser.addOptions({scenario, data, reset, port, portFile, testControl, check, portalOn, portalCert, portalKey,
                       addressPortals, loopbackNet, xmlFiles, generate});
    // Handles --help and unknown options by itself and ends the process there, so the code below
    // sees only options that were declared above.
    parser.process(app);
    if (parser.isSet(generate)) {
        bool countOk = false;
        const int count = parser.value(generate).toInt(&countOk);
        QFile base(parser.value(scenario));
        // The conditions are tested from left to right, so the scenario is opened only once the
        // count is known to be good. A missing --count value such as "abc" fails through countOk,
        // and 0 is allowed: it adds no servers.
        if (!countOk || count < 0 || count > 9999 || !base.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "nwsim: --generate needs a count of 0..9999 and a readable --scenario\n");
            return 2;
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(base.readAll(), &error);
        // Text that does not parse gives a null document, which is no object either, so this one
        // test covers broken JSON as well as a top-level array.
        if (!document.isObject()) {
            std::fprintf(stderr, "nwsim: %s\n", qPrintable(error.errorString()));
            return 2;
        }
        const QByteArray out = QJsonDocument(nwsim::generateScenario(document.object(), count)).toJson();
        // Written by length as raw bytes, with nothing else on standard output, so the output can
        // be redirected straight into a scenario file.
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        return 0;
    }

    bool portOk = false;
    uint portNumber = parser.value(port).toUInt(&portOk);
    // toUInt turns down negative and non-numeric text, and the bound keeps the later cast to 16
    // bits from wrapping: 65536 would otherwise become 0. Port 0 is fine for serving, where the
    // system picks one, but a check has to know which port to ask.
    if (!portOk || portNumber > 65535 || (parser.isSet(check) && portNumber == 0)) {
        std::fprintf(stderr, "nwsim: invalid port %s\n", qPrintable(parser.value(port)));
        return 2;
    }
    bool netOk = false;
    const int net = parser.value(loopbackNet).toInt(&netOk);
    if (!netOk || net < 0 || net > 255) {
        std::fprintf(stderr, "nwsim: invalid loopback net %s (0..255)\n", qPrintable(parser.value(loopbackNet)));
        return 2;
    }
    // Leaves before the descriptor limit is raised and the data folder is chosen, so a check can
    // run beside the simulator it asks without opening that one's saved state.
    if (parser.isSet(check))
        return checkRunning(parser.value(scenario), portNumber);

    // Has to come before the state and the volumes are opened, as these are what use up the
    // descriptors.
    raiseDescriptorLimit();
    QString dataFolder = parser.isSet(data) ? parser.value(data)
                                            : QDir(platform::paths::dataFolder()).filePath(QStringLiteral("nwsim"));
    try {
        // The server, the published files and the portal below are all built on this state. As
        // locals of one block they are destroyed in reverse order, so the state outlives them;
        // keep it declared first.
        nwsim::SimState state = nwsim::SimState::open(parser.value(scenario), dataFolder, parser.isSet(reset), net);
        nwsim::WireOptions options;
        options.testControl = parser.isSet(testControl);
        nwsim::WireServer server(state, options);
        // Listening comes before the portals and the port file. With --port 0 the real number
        // exists only from here on, which is why the later code asks the server for its port and
        // does not reuse portNumber.
        if (!server.listen(static_cast<quint16>(portNumber))) {
            std::fprintf(stderr, "nwsim: cannot listen: %s\n", qPrintable(server.errorString()));
            return 1;
        }
        // The XML files the NetWare servers publish on their volumes; the
        // inventories are written on request whatever the switch says.
        nwsim::PublishedFiles published(state, server.volumes());
        // The switch governs only the regular rewriting. The object exists either way, because the
        // portal is handed a pointer to it below.
        if (parser.isSet(xmlFiles))
            published.start();
        nwsim::WebPortal portal(state, options.testControl);
        portal.setPublishedFiles(&published);
        portal.setAddressPortals(parser.isSet(addressPortals));
        QString portalError;
        // Without --portal the start is skipped by the short circuit and the certificate options
        // go unread. A portal that was asked for but cannot start ends the program, though the
        // wire is already listening.
        if (parser.isSet(portalOn) && !portal.start(parser.value(portalCert), parser.value(portalKey), portalError)) {
            std::fprintf(stderr, "nwsim: %s\n", qPrintable(portalError));
            return 1;
        }
        // The port file: the wire's port on the first line, then one line
        // per web portal: "portal <server> http <port> https <port>"
        // (https 0 when not served), and per portal also served on its
        // server's own address "portal-address <server> <address> http
        // <port> https <port>" (0 when not served there).
        QByteArray portLines = QByteArray::number(server.port()) + '\n';
        // For a server FS1 with HTTP on port 8100 and no HTTPS, this adds "portal FS1 http 8100
        // https 0". The second line appears only for a portal that has an address of its own.
        for (const nwsim::WebPortal::Ports& p : portal.ports()) {
            portLines += "portal " + p.server.toUtf8() + " http " + QByteArray::number(p.http) + " https " +
                         QByteArray::number(p.https) + '\n';
            if (!p.address.isEmpty())
                portLines += "portal-address " + p.server.toUtf8() + ' ' + p.address.toUtf8() + " http " +
                             QByteArray::number(p.ownHttp) + " https " + QByteArray::number(p.ownHttps) + '\n';
        }
        // Written last, once the wire and the portals have their ports, so a script that waits for
        // this file can connect as soon as it appears. QSaveFile fills a temporary file and
        // renames it on commit, so a reader never meets a half-written one.
        if (parser.isSet(portFile)) {
            QSaveFile f(parser.value(portFile));
            if (f.open(QIODevice::WriteOnly)) {
                f.write(portLines);
                f.commit();
            }
        }
        std::printf("nwsim listening on 127.0.0.1:%u with %d servers%s\n", server.port(),
                    int(state.servers().size()), options.testControl ? " (test control on)" : "");
        // The same ports for a human reader, except that a port of 0 is left out here while the
        // port file spells it out.
        for (const nwsim::WebPortal::Ports& p : portal.ports()) {
            std::printf("nwsim portal of %s: http://127.0.0.1:%u/NWHealth", qPrintable(p.server), p.http);
            if (p.https)
                std::printf(" https://127.0.0.1:%u/NWHealth", p.https);
            if (p.ownHttp)
                std::printf(" http://%s:%u/NWHealth", qPrintable(p.address), p.ownHttp);
            if (p.ownHttps)
                std::printf(" https://%s:%u/NWHealth", qPrintable(p.address), p.ownHttps);
            std::printf("\n");
        }
        // Standard output is block-buffered when it goes to a pipe or a file, and exec() stays in
        // the event loop until the program ends. Without the flush, whoever started the simulator
        // would not see these lines while it runs.
        std::fflush(stdout);
        // Runs inside the try block on purpose: the server and portal objects live in this scope
        // and must exist for as long as events are handled.
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nwsim: %s\n", e.what());
        return 1;
    }
}
