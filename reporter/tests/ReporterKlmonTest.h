#pragma once
// A test fixture for the reporter's runs against a private klmon: the
// monitor started with its own home, the process's connection set to it,
// trend messages collected, and everything reset again afterwards. Test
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
        SetTrendMessageHandler([this](const QString& text) { messages << text; });
        ASSERT_NO_FATAL_FAILURE(ownklmon::Start(QStringLiteral(KAL_KLMON_PATH), client));
        reporter::MonitorClient() = client;
#endif
    }
    void TearDown() override
    {
        reporter::MonitorClient().reset();
        SetTrendQueryBasePath({});
        client.reset();
        ownklmon::Stop();
        SetTrendMessageHandler(nullptr);
    }

    std::shared_ptr<IRemoteClientEx> client;
    QStringList messages;
};
