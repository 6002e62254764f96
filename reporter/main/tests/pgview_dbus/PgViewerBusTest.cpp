// pgview's automation object as a caller meets it: registered by
// "-regserver", started by a private session bus on the first call,
// answering ViewChart, introspected, and unregistered by "-unregserver".
#include "reporter/main/PgViewerService.h"

#include "platform/DBusServiceFile.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

// pgview copied into a folder without klmon: started by the bus it cannot
// start a monitor, says so in a box and goes on serving.
QString LonePgview(const QTemporaryDir& dir)
{
    const QString copy = dir.filePath(QStringLiteral("pgview"));
    QFile::copy(QStringLiteral(KAL_PGVIEW_PATH), copy);
    // Its help goes through the help viewer beside it; without one it
    // would stop at start-up to say so.
    const QString vuedoc = QFileInfo(QStringLiteral(KAL_PGVIEW_PATH)).absolutePath() + QStringLiteral("/Vuedoc");
    if (QFileInfo::exists(vuedoc))
        QFile::link(vuedoc, dir.filePath(QStringLiteral("Vuedoc")));
    return copy;
}

int RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A session bus of the test's own: it reads the service files of the
// test's private data folder, and what it starts finds it through the
// address in the environment.
class PrivateBus {
public:
    explicit PrivateBus(const QString& folder)
    {
        address_ = QStringLiteral("unix:path=") + folder + QStringLiteral("/bus");
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--address=") + address_, QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted(10000) && daemon_.waitForReadyRead(10000))
            connection_ = QDBusConnection::connectToBus(address_, QStringLiteral("pgview-test-bus"));
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("pgview-test-bus"));
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    QDBusConnection& Connection() { return connection_; }

private:
    QString address_;
    QProcess daemon_;
    QDBusConnection connection_{QStringLiteral("none")};
};

} // namespace

TEST(PgViewerBus, StartedByTheBusAnswersAndUnregisters)
{
    QTemporaryDir dir;
    const QString program = LonePgview(dir);
    const QString serviceFile = platform::dbus::serviceFilePath(pgviewbus::kServiceName);
    ASSERT_TRUE(serviceFile.startsWith(qEnvironmentVariable("XDG_DATA_HOME"))) << "a private data folder";

    // Registration writes the file naming the program with "-Embedding", and ends.
    ASSERT_EQ(RunProgram(program, {QStringLiteral("/RegServer")}), 0);
    EXPECT_EQ(platform::dbus::registeredCommand(pgviewbus::kServiceName),
              QStringList({QFileInfo(program).absoluteFilePath(), QStringLiteral("-Embedding")}));

    PrivateBus bus(dir.path());
    ASSERT_TRUE(bus.Connection().isConnected()) << "dbus-daemon runs";
    ASSERT_FALSE(bus.Connection().interface()->isServiceRegistered(pgviewbus::kServiceName));

    // The first call starts pgview through the bus.
    QDBusMessage call = QDBusMessage::createMethodCall(pgviewbus::kServiceName, pgviewbus::kObjectPath, pgviewbus::kInterface,
                                                       QStringLiteral("ViewChart"));
    call << QString() << QString() << QString() << QString() << QString();
    const QDBusMessage reply = bus.Connection().call(call, QDBus::Block, 60000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    EXPECT_TRUE(reply.arguments().isEmpty());
    const QDBusReply<uint> pid = bus.Connection().interface()->servicePid(pgviewbus::kServiceName);
    ASSERT_TRUE(pid.isValid());

    // One method of five strings on the interface, and no signals.
    QDBusMessage introspect = QDBusMessage::createMethodCall(pgviewbus::kServiceName, pgviewbus::kObjectPath,
                                                             QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                             QStringLiteral("Introspect"));
    const QDBusReply<QString> xml = bus.Connection().call(introspect);
    ASSERT_TRUE(xml.isValid());
    QDomDocument document;
    ASSERT_TRUE(document.setContent(xml.value()));
    QDomElement found;
    for (QDomElement e = document.documentElement().firstChildElement(QStringLiteral("interface")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("interface")))
        if (e.attribute(QStringLiteral("name")) == pgviewbus::kInterface)
            found = e;
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.elementsByTagName(QStringLiteral("method")).size(), 1);
    EXPECT_EQ(found.elementsByTagName(QStringLiteral("signal")).size(), 0);
    const QDomElement method = found.firstChildElement(QStringLiteral("method"));
    EXPECT_EQ(method.attribute(QStringLiteral("name")), QStringLiteral("ViewChart"));
    QStringList arguments;
    for (QDomElement a = method.firstChildElement(QStringLiteral("arg")); !a.isNull(); a = a.nextSiblingElement(QStringLiteral("arg"))) {
        EXPECT_EQ(a.attribute(QStringLiteral("type")), QStringLiteral("s"));
        EXPECT_EQ(a.attribute(QStringLiteral("direction")), QStringLiteral("in"));
        arguments << a.attribute(QStringLiteral("name"));
    }
    EXPECT_EQ(arguments, QStringList({QStringLiteral("Template"), QStringLiteral("Counter"), QStringLiteral("TimeFrame"),
                                      QStringLiteral("Server"), QStringLiteral("Units")}));

    // A wrong call is refused by the bus layer, the process goes on.
    QDBusMessage wrong = QDBusMessage::createMethodCall(pgviewbus::kServiceName, pgviewbus::kObjectPath, pgviewbus::kInterface,
                                                        QStringLiteral("ViewChart"));
    wrong << 5;
    EXPECT_EQ(bus.Connection().call(wrong).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(bus.Connection().call(call).type(), QDBusMessage::ReplyMessage);

    ::kill(pid_t(pid.value()), SIGKILL);

    // "-unregserver", in any case and with "/", removes the file and ends.
    ASSERT_EQ(RunProgram(program, {QStringLiteral("-UNREGSERVER")}), 0);
    EXPECT_FALSE(QFileInfo::exists(serviceFile));
}
