#pragma once
// Page 7, "Processes", of a Linux/OES server: the server's processes with
// their processor and memory use, grouped by executable or user; the
// details, open files and sockets of the focused process; Kill, asking for
// root's password when the connecting account may not end the process
// itself.
//
// The process details come from "GetProcessInfo", sent without waiting
// and one at a time from the 500 ms "Process Info Update" entry (on the
// main thread, only while the page shows): the answer is shown only when
// its process is still the focused one. The root password lives only for
// the one "Kill" call, goes only over the local link to the monitor and
// is overwritten afterwards.
#include "console/pages/linux/LinuxListPage.h"

#include <QString>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QShowEvent;
class QHideEvent;
class QTabWidget;
class QTableWidget;
class TGridView;
class TLinuxListLink;
class TLinuxTextModel;
class TObjDataSet;
class TRadioGroup;
class TxTimerEvent;
class IAsyncPerform;

class TOESProcessesPage : public TLinuxListPage {
    Q_OBJECT
public:
    // Columns of the process data set.
    enum Column {
        cPid, cExecutable, cCpu, cCpuTime, cMemUse, cMemory, cVirtual, cThreads, cPageFaults, cState, cUser, cGroup,
        cTerminal, ColumnCount
    };
    // Columns of the open files data set.
    enum FileColumn { fFileId, fPid, fUser, fName, fType, fDescriptor, fSize, fConnState, fProtocol, FileColumnCount };
    enum DetailsPage { dInfo = 0, dFiles = 1, dSockets = 2 };

    TOESProcessesPage(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection);
    ~TOESProcessesPage() override;

    void ReloadData() override;
    void Refresh(bool periodic) override;
    void ApplyStyles() override;

    void KillProcess();
    // Asks for root's password (the dialog unless set).
    std::function<bool(QString& password)> AskPassword;

    // One run of the "Process Info Update" entry.
    void UpdateProcessInfo();
    // Focuses the row of the process; false when it is not listed.
    bool FocusProcess(qint32 processId);
    qint32 FocusedProcessId() const;
    // The process whose details are shown (0: none).
    qint32 ShownProcessId() const;

    TObjDataSet& ProcessData() const { return *processData_; }
    TObjDataSet& ProcessFilesData() const { return *filesData_; }
    TGridView* Grid() const { return grid_; }
    TGridView* FilesGrid() const { return filesGrid_; }
    TGridView* SocketsGrid() const { return socketsGrid_; }
    QTabWidget* DetailsPages() const { return details_; }
    QTableWidget* InfoGrid() const { return info_; }
    TRadioGroup* GroupBy() const { return groupBy_; }
    QCheckBox* ShowDetails() const { return showDetails_; }
    QCheckBox* OwnedByMe() const { return owned_; }
    QAction* KillAction() const { return kill_; }
    TLinuxListLink& ProcessList() const { return *processes_; }
    TLinuxListLink& FilesList() const { return *files_; }
    const std::shared_ptr<TxTimerEvent>& InfoTimer() const { return timer_; }
    bool InfoRequestPending() const { return bool(infoRequest_); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void BindLists(const std::shared_ptr<IRemoteClient>& link, qint32 serverId) override;
    void UnbindLists() override;
    QString AskUserName() override;
    void ApplyFilters() override;

private:
    void BuildControls();
    void GroupChanged(int index);
    void DetailedChanged(bool on);
    void OwnedChanged(bool on);
    void FocusChanged();
    void DetachDetails();
    void DetailsPageChanged(int index);
    void ShowProcessFiles(bool sockets);
    void TakeProcessInfo();
    void SetInfoRows(const QStringList& values);
    void UpdateKillAction();
    QVariant FocusedValue(int column) const;
    bool OnLocalLink() const;

    TObjDataSet* processData_;
    TObjDataSet* filesData_;
    std::unique_ptr<TLinuxListLink> processes_;
    std::unique_ptr<TLinuxListLink> files_;
    TLinuxTextModel* processText_ = nullptr;
    TLinuxTextModel* filesText_ = nullptr;
    TLinuxTextModel* socketsText_ = nullptr;
    TRadioGroup* groupBy_ = nullptr;
    QCheckBox* showDetails_ = nullptr;
    QCheckBox* owned_ = nullptr;
    TGridView* grid_ = nullptr;
    QTabWidget* details_ = nullptr;
    QTableWidget* info_ = nullptr;
    TGridView* filesGrid_ = nullptr;
    TGridView* socketsGrid_ = nullptr;
    QAction* kill_ = nullptr;
    std::shared_ptr<TxTimerEvent> timer_;
    std::shared_ptr<IAsyncPerform> infoRequest_;
    qint32 infoRequestPid_ = 0;
    bool applyingState_ = false;
};

// Registers page 7 with the page descriptors.
void RegisterOESProcessesPage(TPageDescriptors& pages);
