/*
 * Starts one simulator with its web portals for the whole test program and hands out importers
 * aimed at it. GoogleTest runs SetUp before the first test: it makes the certificates, takes
 * public keys from them, starts the simulator on those files and publishes its endpoint. The tests
 * then share that one process, so a layout or fault set through setPortal would reach the next
 * test unless it is set back.
 */
#include "PortalFixture.h"

#include "testsupport/TestCertificates.h"

namespace portaltest {

namespace {

PortalEnvironment* environment = nullptr;

} // namespace

void PortalEnvironment::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    ASSERT_TRUE(testsupport::MakeTestCertificates(d));
    // Public keys for pinning: the server's and one that is not.
    ASSERT_TRUE(testsupport::RunOpenssl({"x509", "-in", "server.pem", "-pubkey", "-noout", "-out", "server.pub"}, d));
    ASSERT_TRUE(testsupport::RunOpenssl({"x509", "-in", "other-ca.pem", "-pubkey", "-noout", "-out", "other.pub"}, d));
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

// The assignment inside the call fills the pointer that env() reads; GoogleTest takes ownership
// and deletes the object after the run.
[[maybe_unused]] auto* registered = ::testing::AddGlobalTestEnvironment(environment = new PortalEnvironment);

std::shared_ptr<THTMLPageImporter> importerFor(const QString& server, bool secure)
{
    auto importer = std::make_shared<THTMLPageImporter>(QStringLiteral("127.0.0.1"),
                                                        env().sim.portalPort(server, secure), AdminUser,
                                                        AdminPassword, secure);
    importer->SetAllowPlainLogin(true);
    importer->SetCAFile(env().file("test-ca.pem"));
    return importer;
}

void setPortal(const QString& server, const QString& page, const QString& fault)
{
    // Uses the plain port and no login, yet the setting also governs what the HTTPS portal serves.
    THTMLPageImporter control(QStringLiteral("127.0.0.1"), env().sim.portalPort(server, false));
    ASSERT_TRUE(control.GetPage(QStringLiteral("/testcontrol/portal?page=%1&fault=%2").arg(page, fault)))
        << control.GetLastError().toStdString();
}

} // namespace portaltest
