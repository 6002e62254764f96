#pragma once
// The monitor list with servers of the real simulator logged in (fake
// collectors give their values and health counts), and stub programs that
// write the arguments they were started with.
#include "monitor/app/tests/WindowTestSupport.h"

#include "monitor/polling/DefaultCounterList.h"
#include "monitor/polling/KlMonitorList.h"
#include "monitor/core/tests/monitoring/MonitoringSupport.h"
#include "testsupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

namespace klmonwin {

// Stub programs in a folder of their own: each writes its arguments, one a
// line, to "<name>.args" beside it.
class StubPrograms {
public:
    explicit StubPrograms(const QStringList& names)
    {
        for (const QString& name : names) {
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    QString Folder() const { return dir.path(); }
    // The arguments of the last start; nullopt-like empty + false when none came.
    bool WaitArgs(const QString& name, QStringList& arguments, int timeoutMs = 5000) const
    {
        const QString path = dir.filePath(name + QStringLiteral(".args"));
        if (!testsupport::waitUntil([&] { return QFile::exists(path); }, timeoutMs))
            return false;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        arguments = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        file.close();
        QFile::remove(path);
        return true;
    }
    QTemporaryDir dir;
};

class ServersFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDefaultCounterList();
        list = std::make_shared<TKlMonitorList>(logins.manager);
        list->SetPartFactories(parts.Factories());
    }
    void TearDown() override
    {
        list->Clear();
        list.reset();
        FreeDefaultCounterList();
    }
    KlMonitorPtr Add(const char* name)
    {
        KlMonitorPtr monitor;
        EXPECT_TRUE(list->FindOrAddServer(QLatin1String(monitoringtest::Tree), QLatin1String(name), false, monitor))
            << name;
        return monitor;
    }

    monitoringtest::Logins logins;
    monitoringtest::FakeParts parts;
    KlMonitorListPtr list;
};

} // namespace klmonwin
