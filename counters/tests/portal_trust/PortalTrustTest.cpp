// The user's portal trust against the simulator's HTTPS portal: the prompt
// with the certificate's details, Cancel and Trust, a changed certificate
// after a pin, the CA file and plain-HTTP logins per server.
#include "counters/HTMLPageImporter.h"
#include "counters/PortalTrust.h"
#include "platform/Registry.h"
#include "netware/client/SimProcess.h"
#include "testsupport/TestCertificates.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString AdminUser = QStringLiteral("admin.corp");
const QString AdminPassword = QStringLiteral("Kalmora-Admin1");

// Two simulators serving FS1's portal: "original" with the test CA's
// certificate for 127.0.0.1, "changed" with another key signed by the
// same CA (as a renewed or forged certificate would be).
class TrustEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString d = dir.path();
        ASSERT_TRUE(testsupport::MakeTestCertificates(d));
        ASSERT_TRUE(testsupport::RunOpenssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "changed.key", "-out",
                                             "changed.csr", "-subj", "/CN=127.0.0.1"},
                                            d));
        ASSERT_TRUE(testsupport::RunOpenssl({"x509", "-req", "-in", "changed.csr", "-CA", "test-ca.pem", "-CAkey",
                                             "test-ca.key", "-CAcreateserial", "-out", "changed.pem", "-days", "2",
                                             "-extfile", "server.ext"},
                                            d));
        for (auto [sim, name] : {std::pair{&original, "server"}, std::pair{&changed, "changed"}})
            ASSERT_TRUE(sim->start(QStringLiteral(KAL_NWSIM_PATH), QStringLiteral(KAL_NWSIM_SCENARIO),
                                   file(QStringLiteral("data-") + name),
                                   {"--reset", "--portal", "--portal-cert", file(name + QStringLiteral(".pem")),
                                    "--portal-key", file(name + QStringLiteral(".key"))}))
                << sim->errorText().toStdString();
    }
    void TearDown() override
    {
        original.stop();
        changed.stop();
    }
    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    nwclient::SimProcess original, changed;
};

TrustEnvironment* environment = nullptr;
[[maybe_unused]] auto* registered = ::testing::AddGlobalTestEnvironment(environment = new TrustEnvironment);

QString OpensslField(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return out.mid(out.indexOf(QLatin1Char('=')) + 1);
}

struct Asked {
    QString server, reason;
    TPortalCertificate certificate;
};

class PortalTrust : public ::testing::Test {
protected:
    void SetUp() override { Forget(); }
    void TearDown() override { Forget(); }
    static void Forget()
    {
        SetPortalCertificatePrompt({});
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser,
                                                   QStringLiteral("Software\\Tovik\\Kalmora\\7.0")))
            key->deleteSubKeyTree(QStringLiteral("Portal Trust"));
    }
    // The prompt answers with answer and notes what it was shown.
    void Prompt(bool answer)
    {
        SetPortalCertificatePrompt([this, answer](const QString& server, const TPortalCertificate& c,
                                                  const QString& reason) {
            asked.push_back({server, reason, c});
            return answer;
        });
    }
    static std::unique_ptr<THTMLPageImporter> Importer(nwclient::SimProcess& sim, bool secure = true)
    {
        auto importer = std::make_unique<THTMLPageImporter>(QStringLiteral("127.0.0.1"),
                                                            sim.portalPort(QStringLiteral("FS1"), secure), AdminUser,
                                                            AdminPassword, secure);
        importer->SetServerName(QStringLiteral("FS1"));
        return importer;
    }
    std::vector<Asked> asked;
};

TEST_F(PortalTrust, UntrustedCertificateAsksOnceCancelFailsTrustPins)
{
    Prompt(false);
    auto importer = Importer(environment->original);
    EXPECT_FALSE(importer->GetPage(QStringLiteral("/NWHealth")));
    // The reason is the check's own; Cancel leaves it as the request's error.
    EXPECT_TRUE(importer->GetLastError().startsWith("SSL certificate problem")) << importer->GetLastError().toStdString();
    ASSERT_EQ(asked.size(), 1u);
    const Asked& a = asked[0];
    EXPECT_EQ(a.server, "FS1");
    EXPECT_EQ(a.reason, importer->GetLastError());
    EXPECT_EQ(a.certificate.subject, "CN=127.0.0.1");
    EXPECT_EQ(a.certificate.issuer, "CN=Kalmora test-ca");
    const QString fingerprint =
        OpensslField({"x509", "-in", environment->file("server.pem"), "-noout", "-fingerprint", "-sha256"});
    EXPECT_EQ(a.certificate.fingerprint, fingerprint);
    QDateTime notAfter = QDateTime::fromString(
        OpensslField({"x509", "-in", environment->file("server.pem"), "-noout", "-enddate"}).simplified().chopped(4),
        QStringLiteral("MMM d HH:mm:ss yyyy"));
    notAfter.setTimeSpec(Qt::UTC);
    EXPECT_EQ(a.certificate.validTo, notAfter);
    EXPECT_LT(a.certificate.validFrom, a.certificate.validTo);
    // What the background sees: the server's untrusted certificate.
    TPortalCertificate untrusted;
    QString reason;
    ASSERT_TRUE(TPortalTrustStore::Untrusted("FS1", untrusted, reason));
    EXPECT_EQ(untrusted.fingerprint, fingerprint);
    EXPECT_EQ(reason, importer->GetLastError());

    // Once per server and certificate: the next request fails without asking.
    EXPECT_FALSE(importer->GetPage(QStringLiteral("/NWHealth")));
    EXPECT_EQ(asked.size(), 1u);

    // A new program run asks again; Trust pins the key and the page comes.
    Prompt(true);
    EXPECT_TRUE(importer->GetPage(QStringLiteral("/NWHealth"))) << importer->GetLastError().toStdString();
    EXPECT_TRUE(importer->GetPageText().contains("Available Memory"));
    EXPECT_EQ(asked.size(), 2u);
    TPortalCertificate accepted;
    ASSERT_TRUE(TPortalTrustStore::Accepted("FS1", accepted));
    EXPECT_EQ(accepted.fingerprint, fingerprint);
    EXPECT_EQ(accepted.subject, "CN=127.0.0.1");
    EXPECT_FALSE(TPortalTrustStore::Untrusted("FS1", untrusted, reason));
    // Another importer of the program (or another program) reads the pin.
    SetPortalCertificatePrompt({});
    auto other = Importer(environment->original);
    EXPECT_TRUE(other->GetPage(QStringLiteral("/NWHealth"))) << other->GetLastError().toStdString();
    // The trust is FS1's: the same portal under another server's name is not trusted.
    other->SetServerName(QStringLiteral("OES1"));
    EXPECT_FALSE(other->GetPage(QStringLiteral("/NWHealth")));
    // Removed, it is asked about again.
    EXPECT_TRUE(TPortalTrustStore::RemoveAccepted("FS1"));
    Prompt(false);
    EXPECT_FALSE(importer->GetPage(QStringLiteral("/NWHealth")));
    EXPECT_EQ(asked.size(), 1u + 2u);
}

TEST_F(PortalTrust, ChangedCertificateAfterAPinIsRefused)
{
    Prompt(true);
    ASSERT_TRUE(Importer(environment->original)->GetPage(QStringLiteral("/NWHealth")));
    ASSERT_EQ(asked.size(), 1u);
    // The other key is signed by a CA the user trusts as well: the pin
    // still holds, and the prompt is not offered.
    QString error;
    ASSERT_TRUE(TPortalTrustStore::SetCAFile(environment->file("test-ca.pem"), error)) << error.toStdString();
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto importer = Importer(environment->changed);
        EXPECT_FALSE(importer->GetPage(QStringLiteral("/NWHealth")));
        EXPECT_TRUE(importer->GetLastError().contains("certificate of FS1 changed"))
            << importer->GetLastError().toStdString();
        EXPECT_TRUE(importer->GetPageText().isEmpty());
    }
    EXPECT_EQ(asked.size(), 1u);
    // The background notes the new certificate for the user to decide on.
    TPortalCertificate untrusted;
    QString reason;
    ASSERT_TRUE(TPortalTrustStore::Untrusted("FS1", untrusted, reason));
    EXPECT_TRUE(reason.contains("changed"));
    EXPECT_EQ(untrusted.fingerprint, OpensslField({"x509", "-in", environment->file("changed.pem"), "-noout",
                                                   "-fingerprint", "-sha256"}));
    // The accepted key still opens the original portal.
    EXPECT_TRUE(Importer(environment->original)->GetPage(QStringLiteral("/NWHealth")));
}

TEST_F(PortalTrust, TheCAFileTrustsWithoutAskingAndOnlyItsOwnCertificates)
{
    Prompt(false);
    struct Case {
        const char* caFile;
        bool ok;
    } cases[] = {{"test-ca.pem", true}, {"other-ca.pem", false}, {"", false}};
    for (const Case& c : cases) {
        QString error;
        ASSERT_TRUE(TPortalTrustStore::SetCAFile(*c.caFile ? environment->file(c.caFile) : QString(), error));
        asked.clear();
        auto importer = Importer(environment->original);
        EXPECT_EQ(importer->GetPage(QStringLiteral("/NWHealth")), c.ok) << c.caFile;
        EXPECT_EQ(asked.size(), c.ok ? 0u : 1u) << c.caFile;
        SetPortalCertificatePrompt({});
        Prompt(false); // a new run for the next case
    }
    // The next request of the same importer (its link kept alive) follows a change.
    QString set;
    auto kept = Importer(environment->original);
    ASSERT_TRUE(TPortalTrustStore::SetCAFile(environment->file("test-ca.pem"), set));
    EXPECT_TRUE(kept->GetPage(QStringLiteral("/NWHealth"))) << kept->GetLastError().toStdString();
    ASSERT_TRUE(TPortalTrustStore::SetCAFile(QString(), set));
    EXPECT_FALSE(kept->GetPage(QStringLiteral("/NWHealth")));
    EXPECT_TRUE(kept->GetLastError().startsWith("SSL certificate problem")) << kept->GetLastError().toStdString();
    // A file that holds no certificate is refused and the store keeps its file.
    QString error;
    ASSERT_TRUE(TPortalTrustStore::SetCAFile(environment->file("test-ca.pem"), error));
    EXPECT_FALSE(TPortalTrustStore::SetCAFile(environment->file("test-ca.key"), error));
    EXPECT_TRUE(error.contains("no PEM certificate")) << error.toStdString();
    EXPECT_FALSE(TPortalTrustStore::SetCAFile(environment->file("missing.pem"), error));
    EXPECT_EQ(TPortalTrustStore::CAFile(), environment->file("test-ca.pem"));
}

TEST_F(PortalTrust, PlainHttpLoginOnlyForTheServerThatAllowsIt)
{
    auto importer = Importer(environment->original, false);
    EXPECT_FALSE(importer->GetPage(QStringLiteral("/NWHealth")));
    EXPECT_EQ(importer->GetLastError(), "Plain HTTP login is not allowed for FS1");
    TPortalTrustStore::SetPlainLoginAllowed("OES1", true);
    EXPECT_FALSE(importer->GetPage(QStringLiteral("/NWHealth")));
    TPortalTrustStore::SetPlainLoginAllowed("fs1", true); // server names ignore case
    EXPECT_TRUE(importer->GetPage(QStringLiteral("/NWHealth"))) << importer->GetLastError().toStdString();
    EXPECT_TRUE(importer->GetPageText().contains("Available Memory"));
    TPortalTrustStore::SetPlainLoginAllowed("FS1", false);
    EXPECT_FALSE(importer->GetPage(QStringLiteral("/NWHealth")));
    EXPECT_EQ(importer->GetLastError(), "Plain HTTP login is not allowed for FS1");
}

} // namespace
