/*
 * Prepares the environment the portal tests share. SetUp makes short-lived certificates with the
 * openssl program, starts the server simulator with them and publishes its endpoint in an
 * environment variable. Tests then get importers from importerFor and set page faults with
 * setPortal; both look up the simulator's ports through env(), so SetUp must have succeeded first.
 */
#include "PortalFixture.h"

namespace portaltest {

namespace {

PortalEnvironment* environment = nullptr;

// Waits up to 60 seconds. A failure is recorded with the program's merged output, but only the
// false result lets the caller stop.
bool openssl(const QStringList& args, const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << args.join(' ').toStdString() << ": " << p.readAll().toStdString();
        return false;
    }
    return true;
}

} // namespace

void PortalEnvironment::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    auto ca = [&](const QString& name) {
        return openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out",
                        name + ".pem", "-days", "2", "-subj", "/CN=Kalmora " + name},
                       d);
    };
    ASSERT_TRUE(ca("test-ca") && ca("other-ca"));
    QFile ext(file("server.ext"));
    ASSERT_TRUE(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    ext.close();
    ASSERT_TRUE(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                         "-subj", "/CN=127.0.0.1"},
                        d));
    ASSERT_TRUE(openssl({"x509", "-req", "-in", "server.csr", "-CA", "test-ca.pem", "-CAkey", "test-ca.key",
                         "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
                        d));
    // Public keys for pinning: the server's and one that is not.
    ASSERT_TRUE(openssl({"x509", "-in", "server.pem", "-pubkey", "-noout", "-out", "server.pub"}, d));
    ASSERT_TRUE(openssl({"x509", "-in", "other-ca.pem", "-pubkey", "-noout", "-out", "other.pub"}, d));
    ASSERT_TRUE(sim.start(QStringLiteral(KAL_NWSIM_PATH), QStringLiteral(KAL_NWSIM_SCENARIO), file("data"),
                          {"--reset", "--portal", "--portal-cert", file("server.pem"), "--portal-key",
                           file("server.key")}))
        << sim.errorText().toStdString();
    // The client library finds this simulator (read once, on first use).
    qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());
    ASSERT_NE(sim.portalPort("FS1", false), 0);
    ASSERT_NE(sim.portalPort("FS1", true), 0);
}

PortalEnvironment& env()
{
    return *environment;
}

// Runs during static initialization, before the tests start. GoogleTest owns the object and
// deletes it, so the pointer kept here must not be deleted.
[[maybe_unused]] auto* registered = ::testing::AddGlobalTestEnvironment(environment = new PortalEnvironment);

std::shared_ptr<THTMLPageImporter> importerFor(const QString& server, bool secure)
{
    auto importer = std::make_shared<THTMLPageImporter>(QStringLiteral("127.0.0.1"),
                                                        env().sim.portalPort(server, secure), AdminUser,
                                                        AdminPassword, secure);
    // Needed when secure is false, because the importer carries a login.
    importer->SetAllowPlainLogin(true);
    importer->SetCAFile(env().file("test-ca.pem"));
    return importer;
}

void setPortal(const QString& server, const QString& page, const QString& fault)
{
    // Control requests use the plain port without a login. Both arguments go into the query as
    // they are, so they must already be valid there.
    THTMLPageImporter control(QStringLiteral("127.0.0.1"), env().sim.portalPort(server, false));
    // A failure here ends only this function; the calling test goes on.
    ASSERT_TRUE(control.GetPage(QStringLiteral("/testcontrol/portal?page=%1&fault=%2").arg(page, fault)))
        << control.GetLastError().toStdString();
}

} // namespace portaltest
