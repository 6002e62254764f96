#pragma once
// The real simulator with the demo scenario for the directory controls'
// tests, started once for the test program, and the connections they use.
#include "testsupport/SimEnvironment.h"
#include "shell/KLViewPlugin.h"
#include "shell/parts/ImagesModule.h"
#include "netware/Connections.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/NWClient.h"
#include "netware/client/SimProcess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dirtest {

using testsupport::SimEnvironment;

inline ConnRef attach(const QString& server, const QString& user)
{
    ConnRef ref = FindConnRefByServer(server, true);
    if (ref == 0) {
        EXPECT_EQ(nwclient::AttachToServer(server, user, ref), 0) << server.toStdString();
    }
    return ref;
}

inline ConnRef legacyServer() { return attach(QStringLiteral("LEGACY"), QStringLiteral("SUPERVISOR")); }
inline ConnRef treeServer() { return attach(QStringLiteral("FS1"), QStringLiteral("admin.corp")); }

// An images module for one test (the pictures the programs draw
// themselves, no picture files) and a shell that hands it out.
struct ImagesModuleScope {
    ImagesModuleScope() { shell->SetImages(&module); }
    QTemporaryDir noImages;
    TImagesModule module{32, noImages.filePath(QStringLiteral("images"))};
    std::shared_ptr<TKlViewPlugin> shell = TKlViewPlugin::Create();
};

} // namespace dirtest
