#pragma once
// A test fixture for the reporter's runs against a private klmon: the
// monitor started with its own home, the process's connection set to it,
// trend messages collected (hand trendMessages to the windows, reports and
// analyses of the test), and everything reset again afterwards. Test
// targets that use it define KAL_KLMON_PATH; without it the tests skip.
#include "reporter/ReporterState.h"
#include "reporter/model/TrendMessages.h"
#include "trendcommon/TrendQuery.h"
#include "trendcommon/tests/trends/OwnKlmon.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

class ReporterKlmonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef KAL_KLMON_PATH
        GTEST_SKIP() << "klmon is not built";
#else
        ASSERT_NO_FATAL_FAILURE(ownklmon::Start(QStringLiteral(KAL_KLMON_PATH), client));
        reporter::MonitorClient() = client;
#endif
    }
    void TearDown() override
    {
        reporter::MonitorClient().reset();
        client.reset();
        ownklmon::Stop();
    }

    std::shared_ptr<IRemoteClientEx> client;
    QStringList messages;
    std::shared_ptr<TTrendMessages> trendMessages =
        std::make_shared<TTrendMessages>([this](const QString& text) { messages << text; });
};
