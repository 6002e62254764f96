#pragma once
// The viewer against the monitor's real local server in the test process
// (a trend database in a private folder whose minutes the test plants),
// with the shipped view configuration and a stand-in "klmon" that ends at
// once, so that the start-up finds the monitor started and connects.
#include "trendcommon/tests/trends/LoopbackMonitor.h"

#include "foundation/MessageLog.h"
#include "trendviewer/MainTrendbook.h"
#include "trendviewer/OperationLog.h"

#include <QFile>

#include <memory>
#include <vector>

namespace trendbooktest {

inline QString ShippedHistory() { return QStringLiteral(KAL_SOURCE_DIR "/share/history.xml"); }

// Every report of an operation, kept.
struct Reports {
    struct Report {
        QString name;
        quint8 worst;
        std::vector<TOperationMessage> messages;
    };
    std::vector<Report> list;
    QStringList Texts() const
    {
        QStringList texts;
        for (const Report& report : list)
            for (const TOperationMessage& message : report.messages)
                texts << message.text;
        return texts;
    }
};

class TrendbookFixture : public trendloop::LoopbackMonitorTest {
protected:
    void SetUp() override
    {
        LoopbackMonitorTest::SetUp();
        ASSERT_TRUE(programs.isValid());
        QFile script(programs.filePath(QStringLiteral("klmon")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        operationLog.Install();
        operationLog.SetFailureHandler([this](const QString& name, quint8 worst,
                                              const std::vector<TOperationMessage>& messages, bool) {
            reports.list.push_back({name, worst, messages});
            return false;
        });
        operationLog.SetTerminate([] {});
    }
    void TearDown() override
    {
        window.reset();
        LoopbackMonitorTest::TearDown();
    }
    // The window after its start-up operation; false when it failed.
    bool StartWindow(const QString& history = ShippedHistory())
    {
        window = std::make_unique<TMainTrendbook>();
        window->SetMonitorFolder(programs.path());
        window->SetHistoryFile(history);
        window->ShowError = [this](const QString& text) { errors << text; };
        window->Confirm = [](const QString&) { return true; };
        TOperationParams params;
        params.name = QStringLiteral("Initializing");
        return operationLog.RunOperation(params, [this] { window->InitTrendViewer(); });
    }
    // Minutes of today, one value per five-minute block from the first.
    void PlantToday(const QString& set, const QString& counter, int fromMinute, int toMinute, qint32 value)
    {
        const QDate today = QDate::currentDate();
        {
            std::lock_guard hold(clockLock);
            now = QDateTime(today, QTime(23, 59));
        }
        db->AddSample(set, counter, fromMinute, toMinute - fromMinute, value);
        db->Flush();
    }

    QTemporaryDir programs;
    Reports reports;
    QStringList errors;
    TOperationLog operationLog;
    std::unique_ptr<TMainTrendbook> window;
};

} // namespace trendbooktest
