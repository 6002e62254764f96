#pragma once
// The real simulator with its web portals, over the demo scenario with
// FS1 given ten volumes ("_ADMIN" and "NSS_ADMIN" among them, and one that
// cannot tell its size); started once for the test program.
#include "counters/HTMLPageImporter.h"
#include "netware/client/NWClient.h"
#include "netware/client/SimProcess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace paneltest {

class PanelEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override { sim.stop(); }

    QTemporaryDir dir;
    nwclient::SimProcess sim;
};

PanelEnvironment& env();

// The server's portal as the demo's admin sees it.
std::shared_ptr<THTMLPageImporter> portalOf(const QString& server);
// A connection reference of the demo's admin on the server.
nwclient::ConnRef connectionTo(const QString& server);

} // namespace paneltest
