#pragma once
// "Health Monitor": the information panel beside the console's pages. It
// sums up the selected server from its monitor object (counters, health
// problems, NLM usage or the busiest Linux processes, the server's date)
// and from the server itself (version, volumes, whether the agent runs),
// and leads to the trend viewer, the properties dialog, the date dialog,
// the volume window and the health details.
//
// Update runs once a second on the main thread; the slower sources are
// rate-limited (health every 5 s, volumes and NLM usage at the monitor's
// status-check interval, processes every 2.5 s) and read at once after a
// server change.
#include "shell/InfoPage.h"
#include "foundation/KlMonitor.h"
#include "foundation/RemoteDataListIntf.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class IKLShell;
class IRemoteClient;
class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TNWPortalHealthMonitorPageData;
class TObjDataSet;
class TPanelList;
class TRemoteObjDataSetAdapter;
class TImagesModule;
class TStatusPanelBar;

class TMonitorForm : public QWidget, public IInfoPage {
    Q_OBJECT
public:
    enum Group { ServerInfo, KlAgent, Utilization, Health, VolInfo, NlmInfo, OESProcessInfo, SSHInfo };
    static constexpr int HealthInterval = 5000;
    static constexpr int ProcessInterval = 2500;
    static constexpr int DesignWidth = 185;
    // The query of the Linux process list.
    static const QString ProcessQuery;

    // images: the program's pictures (health bullets and status); none,
    // the panel shows none.
    explicit TMonitorForm(std::shared_ptr<IKLShell> shell, QWidget* parent = nullptr,
                          const TImagesModule* images = nullptr);
    ~TMonitorForm() override;

    void Update() override;
    void ApplyStyles();
    int GetPreferredWidth() const override { return preferredWidth_; }
    void SetPreferredWidth(int width) override { preferredWidth_ = width; }

    // Where the panel's outside steps go; the defaults start the trend
    // viewer, and open nothing for a volume (its window comes with the
    // disk manager).
    std::function<void(const QString& server, const QString& counter)> OnLaunchTrend;
    std::function<void(int connRef, const QString& volumeName)> OnShowVolume;
    // The dialogs the panel opens; the defaults run them modally.
    std::function<void(const IKlMonitorPtr& monitor, bool sshPage)> OnShowProperties;
    std::function<void(const QString& server, TNWPortalHealthMonitorPageData* data, bool problemsOnly)> OnShowHealth;
    // The monitor's client the process list is read through (the console's
    // own when none was set).
    void SetMonitorClient(std::shared_ptr<IRemoteClient> client) { client_ = std::move(client); }

    TStatusPanelBar* NavBar() const { return bar_; }
    QLabel* ServerNameLabel() const { return serverName_; }
    QLabel* VersionLabel() const { return version_; }
    QLabel* AddressLabel() const { return address_; }
    QLabel* DateLabel() const { return date_; }
    QLabel* LinuxGraphics() const { return linux_; }
    QProgressBar* ProcessorBar() const { return processor_; }
    QProgressBar* MemoryBar() const { return memory_; }
    QLabel* MemoryTitle() const { return memoryTitle_; }
    QLabel* OpenFilesLabel() const { return openFiles_; }
    QLabel* LicensedLabel() const { return licensed_; }
    QLabel* TotalLabel() const { return total_; }
    QLabel* InactiveLabel() const { return inactive_; }
    QGroupBox* ConnGroup() const { return connGroup_; }
    QPushButton* LoadAgentButton() const { return loadAgent_; }
    QCheckBox* NoAgentBox() const { return noAgent_; }
    QLabel* LinuxMonitoringLabel() const { return linuxError_; }
    TPanelList* HealthProblemList() const { return healthList_; }
    TPanelList* VolList() const { return volumes_; }
    TPanelList* NlmList() const { return nlms_; }
    TPanelList* OESProcessList() const { return processes_; }
    TNWPortalHealthMonitorPageData* HealthPageData() const { return healthData_.get(); }

    // The clicks, as the controls call them.
    void ServerNameClicked();
    void LinuxClicked();
    void DateClicked();
    void ProcessorClicked();
    void MemoryClicked();
    void VolumeDoubleClicked();
    void LoadAgentClicked();
    void NoAgentToggled(bool checked);
    void ShowHealthStatus(bool problemsOnly);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IKlMonitorPtr Monitor() const;
    int CurrentConnRef() const;
    QString CurrentServerName() const;
    void Clear();
    void ServerChanged(IKlMonitor& monitor, int connRef);
    void UpdateCounters(IKlMonitor& monitor, bool isLinux);
    void UpdateAgentGroup(IKlMonitor& monitor, int connRef, bool isLinux);
    void UpdateHealth(bool force);
    // The health group for a server whose portal certificate the monitor
    // found untrusted; false when it is not so.
    bool ShowUntrustedPortal();
    void TrustPortalCertificate();
    void UpdateVolumes(IKlMonitor& monitor, int connRef, bool force);
    void UpdateNlms(IKlMonitor& monitor, bool isLinux);
    void UpdateProcesses(IKlMonitor& monitor, bool isLinux);
    void FitUtilizationGroup();
    void ShowProperties(bool sshPage);
    void RestoreBarState();
    void SaveBarState();

    std::shared_ptr<IKLShell> shell_;
    const TImagesModule* images_;
    std::shared_ptr<IRemoteClient> client_;
    int preferredWidth_ = DesignWidth;

    TStatusPanelBar* bar_;
    QLabel* serverName_;
    QLabel* version_;
    QLabel* address_;
    QLabel* date_;
    QLabel* linux_;
    QLabel* agentInfo_;
    QPushButton* loadAgent_;
    QCheckBox* noAgent_;
    QLabel* processorTitle_;
    QProgressBar* processor_;
    QLabel* memoryTitle_;
    QProgressBar* memory_;
    QLabel* openFilesTitle_;
    QLabel* openFiles_;
    QGroupBox* connGroup_;
    QLabel* licensed_;
    QLabel* total_;
    QLabel* inactive_;
    TPanelList* healthList_;
    QLabel* seeMore_;
    QLabel* trustLink_; // while the server's portal certificate is not trusted
    TPanelList* volumes_;
    TPanelList* nlms_;
    TPanelList* processes_;
    QLabel* linuxError_;

    qint64 listTick_ = 0;
    int lastConnRef_ = -1;
    qint64 cpuValue_ = -1, memoryValue_ = -1, openFilesValue_ = -1;
    qint64 licensedConns_ = -1, inactiveConns_ = -1, totalConns_ = -1;
    std::unique_ptr<TNWPortalHealthMonitorPageData> healthData_;
    qint64 healthTick_ = 0, volumeTick_ = 0;
    std::unique_ptr<TObjDataSet> processData_;
    std::unique_ptr<TRemoteObjDataSetAdapter> processAdapter_;
    AsyncPerformPtr refreshRequest_;
    int processServerId_ = -1;
};
