// nwsim: the NetWare server simulator. Serves the servers of a scenario on
// one loopback port until it is stopped.
#include "nwsim/SimState.h"
#include "nwsim/WireServer.h"
#include "platform/Paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv)
{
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
    parser.addOptions({scenario, data, reset, port, portFile});
    parser.process(app);

    QString dataFolder = parser.isSet(data) ? parser.value(data)
                                            : QDir(platform::paths::dataFolder()).filePath(QStringLiteral("nwsim"));
    bool portOk = false;
    uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535) {
        std::fprintf(stderr, "nwsim: invalid port %s\n", qPrintable(parser.value(port)));
        return 2;
    }

    try {
        nwsim::SimState state = nwsim::SimState::open(parser.value(scenario), dataFolder, parser.isSet(reset));
        nwsim::WireServer server(state);
        if (!server.listen(static_cast<quint16>(portNumber))) {
            std::fprintf(stderr, "nwsim: cannot listen: %s\n", qPrintable(server.errorString()));
            return 1;
        }
        if (parser.isSet(portFile)) {
            QSaveFile f(parser.value(portFile));
            if (f.open(QIODevice::WriteOnly)) {
                f.write(QByteArray::number(server.port()) + '\n');
                f.commit();
            }
        }
        std::printf("nwsim listening on 127.0.0.1:%u with %d servers\n", server.port(),
                    int(state.servers().size()));
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nwsim: %s\n", e.what());
        return 1;
    }
}
