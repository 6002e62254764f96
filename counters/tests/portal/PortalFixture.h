#pragma once
// The real simulator with the demo scenario and its web portals, over HTTP
// and over HTTPS with a test CA and a certificate for 127.0.0.1 that the
// openssl program makes here; a second CA that signed nothing of ours.
#include "counters/HTMLPageImporter.h"
#include "netware/client/SimProcess.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace portaltest {

inline const QString AdminUser = QStringLiteral("admin.corp");
inline const QString AdminPassword = QStringLiteral("Kalmora-Admin1");

class PortalEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override { sim.stop(); }

    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    nwclient::SimProcess sim;
};

PortalEnvironment& env();

// An importer for a server's portal, logged in as the demo's admin; plain
// HTTP allowed, the test CA trusted.
std::shared_ptr<THTMLPageImporter> importerFor(const QString& server, bool secure);
// Sets the server's health page layout and fault ("standard", "none", ...).
void setPortal(const QString& server, const QString& page, const QString& fault);

} // namespace portaltest
