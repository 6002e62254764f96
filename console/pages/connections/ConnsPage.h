#pragma once
// TConnsForm, page 2 of the console, "Connections": the live connection
// list of the selected NetWare server with its traffic, the agent's
// connection counters, and a details pane for the focused connection. From
// here connections are cleared and messaged, and a user's directory
// information and disk limits are opened.
#include "console/pages/connections/ConnDetails.h"
#include "console/pages/connections/ConnDialogs.h"
#include "console/pages/connections/RescanGate.h"
#include "shell/BasePage.h"

#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QCheckBox;
class QGroupBox;
class QMenu;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class TChart;
class TJob;
class TJobSrv;
class TNWConnView;
class TPageDescriptors;
class TRadioGroup;
class TxOvcComponentState;

class TConnsForm : public TBasePage {
    Q_OBJECT
public:
    TConnsForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection);
    ~TConnsForm() override;

    // --- page operations
    void ReloadData() override;
    void Refresh(bool periodic) override;
    bool CanPrint() override { return true; }
    bool CanExport() override { return true; }
    void OptionsChanged() override { ApplyStyles(); }
    void Print(QObject* sender) override;
    void Export(QObject* sender, bool sendTo) override;
    bool ExecuteCommand(int commandId) override;
    void Stop() override;
    void ApplyStyles() override;

    // --- what the page does, reachable for the shell's commands and tests
    // Restores the "Active" settings (the first show does it); rescans
    // wait for it.
    void RestoreSettings();
    void SaveSettings();
    void Rescan(bool force);
    void ShowDetails(int connNo);
    // The texts that Clear and Send message would act on; usersMode tells
    // whether they are users (a focused group row) or connection lines.
    QStringList Targets(bool& usersMode);
    static QString ClearConfirmText(const QStringList& targets, bool usersMode);
    void ClearSelected();
    void SendMessageToSelected();
    void ClearNotLoggedIn();
    void ClearInactive(int minutes, bool withOpenFiles);
    void UpdateActions();
    // Find with the text (upper-cased here) from the first row; Find Next.
    void FindText(const QString& text);
    void FindNext();
    // The grid as the report engine prints it ("List of Connections", A4)
    // written to a PDF file.
    bool PrintToPdf(const QString& fileName);

    TNWConnView* ConnView() const { return connView_; }
    QAction* Action(const char* name) const;
    QLabel* HeaderLabel() const { return header_; }
    QLabel* DetailLabel(const char* name) const;
    TChart* ActivityChart() const { return activityChart_; }
    TChart* RequestsChart() const { return requestsChart_; }
    TRadioGroup* GroupBy() const { return groupBy_; }
    TRadioGroup* StatsType() const { return statsType_; }
    QCheckBox* LicensedOnly() const { return licensedOnly_; }
    QGroupBox* CountersGroup() const { return countersGroup_; }
    const TConnDetails& Details() const { return details_; }
    int SelectedConnection() const { return selectedConn_; }
    QString SearchText() const { return searchText_; }
    // Jobs of the details pane still queued or running.
    bool DetailsBusy() const;

    // Seams: the Yes/No question, the clock (milliseconds, monotonic).
    std::function<bool(const QString& text)> Confirm;
    std::function<std::uint32_t()> Clock;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildControls();
    void BuildActions();
    void SetGrouping(int index);
    void SetStatsType(int index);
    void OnScanComplete();
    void ApplyDetails(const TConnDetails& details);
    void ResetCharts();
    void StartTabJob();
    void ApplyTabLines(int tab, const QStringList& lines);
    void UpdateCounters();

    TNWConnView* connView_ = nullptr;
    QWidget* navPanel_ = nullptr;
    QGroupBox* countersGroup_ = nullptr;
    QLabel* counterLabels_[4] = {};
    QLabel* header_ = nullptr;
    TRadioGroup* groupBy_ = nullptr;
    TRadioGroup* statsType_ = nullptr;
    QCheckBox* licensedOnly_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* detailsPanel_ = nullptr;
    QTabWidget* connPages_ = nullptr;
    QTreeWidget* tabViews_[6] = {};
    TChart* activityChart_ = nullptr;
    TChart* requestsChart_ = nullptr;
    QLabel* activityValue_ = nullptr;
    QLabel* requestsValue_ = nullptr;
    QMenu* popup_ = nullptr;
    TxOvcComponentState* formState_ = nullptr;

    bool restored_ = false;
    bool rescanning_ = false;
    int selectedConn_ = 0;
    QString searchText_;
    TRescanGate gate_;
    TDetailsThrottle throttle_;
    TActivitySampler sampler_;
    TConnDetails details_;
    TUserInfoForms userInfoForms_;
    std::shared_ptr<TJobSrv> jobs_;
    std::shared_ptr<TJob> detailsJob_;
    std::shared_ptr<TJob> tabJob_;
};

// Registers page 2 with the console's page descriptors.
void RegisterConnsPage(TPageDescriptors& pages);
