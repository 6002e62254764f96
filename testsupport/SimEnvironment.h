#pragma once
// The real NetWare simulator with the demo scenario, started once for a
// whole test program as a GoogleTest environment, from a fresh state;
// KALMORA_NWSIM points the client library at it. The test program defines
// KAL_NWSIM_PATH and KAL_NWSIM_SCENARIO and links the client library.
#include "netware/client/SimProcess.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testsupport {

class SimEnvironment : public ::testing::Environment {
public:
    // extraArgs: further simulator switches ("--xml-files", ...).
    explicit SimEnvironment(QStringList extraArgs = {}) : args_(QStringList{"--reset"} + extraArgs) {}

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, KAL_NWSIM_SCENARIO, dir.filePath("data"), args_))
            << sim.errorText().toStdString();
        qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());
    }
    void TearDown() override { sim.stop(); }

    QTemporaryDir dir;
    nwclient::SimProcess sim;

private:
    QStringList args_;
};

} // namespace testsupport
