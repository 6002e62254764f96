#pragma once
// Certificates for tests of HTTPS, made by the openssl program in a folder:
// a test CA ("test-ca.pem" and its key), a second CA that signs nothing of
// ours ("other-ca.pem"), and "server.pem" with "server.key" for 127.0.0.1,
// signed by the test CA.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace testsupport {

inline bool RunOpenssl(const QStringList& args, const QString& folder)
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

inline bool MakeTestCertificates(const QString& folder, const QStringList& moreAddresses = {})
{
    auto ca = [&](const QString& name) {
        return RunOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out",
                           name + ".pem", "-days", "2", "-subj", "/CN=Kalmora " + name},
                          folder);
    };
    if (!ca(QStringLiteral("test-ca")) || !ca(QStringLiteral("other-ca")))
        return false;
    QFile ext(folder + QStringLiteral("/server.ext"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    QByteArray names = "subjectAltName=IP:127.0.0.1";
    for (const QString& address : moreAddresses)
        names += ",IP:" + address.toLatin1();
    ext.write(names + "\nbasicConstraints=CA:FALSE\n");
    ext.close();
    return RunOpenssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                       "/CN=127.0.0.1"},
                      folder) &&
           RunOpenssl({"x509", "-req", "-in", "server.csr", "-CA", "test-ca.pem", "-CAkey", "test-ca.key",
                       "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
                      folder);
}

} // namespace testsupport
