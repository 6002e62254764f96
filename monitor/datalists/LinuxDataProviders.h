#pragma once
// The two data lists of a monitored Linux server: its processes (ps and
// top, at most every 2 s) and its open files (lsof, at most every 5 s),
// each read over an SSH session of its own. Clients open them as
// "Process.<id>" and "OpenedFiles.<id>" (TLinuxOESDataListSourceProvider).
#include "monitor/datalists/LinuxListSource.h"
#include "monitor/datalists/LinuxSshProcessUtils.h"
#include "monitor/datalists/OESOpenedFileList.h"
#include "monitor/datalists/OESProcessList.h"

#include <memory>

// Key "ProcessID". Besides "Refresh" and "GetUserName" it runs "Kill" (ID,
// RootPasswd: the reply is a message, empty on success) and
// "GetProcessInfo" (ID: the reply is a byte, 1 when read, then the
// executable, current folder, root folder and command line).
class TOESProcessDataProvider : public TLinuxListSource {
public:
    explicit TOESProcessDataProvider(MonitoredSshServerPtr server);
    ~TOESProcessDataProvider() override;

    qint32 Perform(const QString& name, const PacketVarsPtr& vars, TPacket& reply) override;
    TOESProcessList& List() { return *list_; }
    TLinuxSshProcessUtils& Utils() { return utils_; }

protected:
    void Connected() override;
    void ReadList() override;

private:
    TOESProcessDataProvider(MonitoredSshServerPtr server, std::shared_ptr<TOESProcessList> list);

    std::shared_ptr<TOESProcessList> list_;
    TLinuxSshProcessUtils utils_;
    bool topReady_ = true;
};

// Key "FileID".
class TOESOpenedFilesDataProvider : public TLinuxListSource {
public:
    explicit TOESOpenedFilesDataProvider(MonitoredSshServerPtr server);
    ~TOESOpenedFilesDataProvider() override;

    TOESOpenedFileList& List() { return *list_; }

protected:
    void ReadList() override;

private:
    TOESOpenedFilesDataProvider(MonitoredSshServerPtr server, std::shared_ptr<TOESOpenedFileList> list);

    std::shared_ptr<TOESOpenedFileList> list_;
    TLinuxSshProcessUtils utils_;
};

// The columns of the two lists, in their order.
std::vector<TLinuxListColumn> ProcessColumns();
std::vector<TLinuxListColumn> OpenedFileColumns();
