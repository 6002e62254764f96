#pragma once
// TOpenFilesForm, page 3 of the console, "Opened Files": the files open on
// the selected NetWare server, each expandable to the connections holding
// it, optionally under their directories, filtered by file masks, with a
// details pane of the selected file's space used and physical locks. From
// here a file is unlocked -- by clearing the connections that hold it, or
// from NetWare 5.0 on by having the server's web portal close it for them
// -- and its users are sent a message.
#include "console/pages/connections/RescanGate.h"
#include "console/pages/connections/SelectCloseOpDlg.h"
#include "shell/BasePage.h"

#include <QModelIndex>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QSplitter;
class QTreeView;
class QTreeWidget;
class TExportTreeNT;
class TJob;
class TJobSrv;
class TNWConnList;
class TPageDescriptors;
class TRadioGroup;
class TTovikComboBox;
class TxOvcComponentState;
struct TOptionValues;

// How Unlock File goes about it.
enum class TUnlockMode { Clear, Close };
// Servers from 5.0 follow the options (close unless "clear" is chosen;
// ask sets whether the choice is asked first); older ones always clear.
TUnlockMode UnlockModeFor(bool atLeast50, const TOptionValues& options, bool& ask);

// The space a file uses: 4 KB blocks as bytes, "###,###,###,####"; "0" for
// an unreadable size (-1).
QString SpaceUsedText(qint64 blocks);

class TOpenFilesForm : public TBasePage {
    Q_OBJECT
public:
    static const QStringList DefaultFilters;

    TOpenFilesForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection);
    ~TOpenFilesForm() override;

    // --- page operations
    void ReloadData() override;
    void Refresh(bool periodic) override;
    bool CanPrint() override { return false; }
    void Print(QObject*) override {}
    bool CanExport() override { return true; }
    void Export(QObject* sender, bool sendTo) override;
    bool ExecuteCommand(int commandId) override;
    void Stop() override;
    void ApplyStyles() override;

    // --- what the page does, reachable for tests
    void RestoreSettings();
    void SaveSettings();
    // Reload with or without emptying the tree first.
    void Reload(bool rebuild);
    void UnlockSelected();
    void SendMessageToSelected();
    void FindText(const QString& text);
    void FindNext();
    void UpdateActions();
    void SelectNode(const QModelIndex& index);
    void SetGroupByDir(bool on);
    // Opens the mask dialog on the filter list and takes its choice.
    void EditFilters();

    TNWConnList* List() const { return list_; }
    QTreeView* Tree() const { return tree_; }
    QLabel* HeaderLabel() const { return header_; }
    QLabel* FileLabel() const { return lbFile_; }
    QLabel* SizeLabel() const { return lbSize_; }
    QTreeWidget* LocksView() const { return locksView_; }
    TTovikComboBox* FilterCombo() const { return filterCombo_; }
    QCheckBox* IncludeServerFiles() const { return includeServer_; }
    TRadioGroup* GroupBy() const { return groupBy_; }
    QAction* Action(const char* name) const;
    // The duration of the last load and the gate of the periodic refresh.
    std::uint32_t LastLoadDuration() const { return duration_; }
    const TRescanGate& Gate() const { return gate_; }
    bool DetailsBusy() const;
    QString SearchText() const { return searchText_; }

    // Seams: the Yes/No question, error boxes, the operation dialog, the
    // portal logon of the server (the monitor's) and the portal's time-out.
    std::function<bool(const QString& text)> Confirm;
    std::function<void(const QString& text)> ShowError;
    std::function<TCloseOperationChoice(const QString& question, bool forConnection)> ChooseOperation;
    std::function<bool(QString& user, QString& password, QString& portalURL)> PortalLogon;
    int PortalTimeoutSeconds = 20;

Q_SIGNALS:
    // After each load has been merged and the header set.
    void loadEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildControls();
    void BuildActions();
    void OnLoadEnded();
    void UpdateFileInfo();
    void ApplyFileInfo(const QString& file, qint64 blocks, const QStringList& locks);
    void ShowDetailsPane(bool on);

    TNWConnList* list_ = nullptr;
    QTreeView* tree_ = nullptr;
    QLabel* header_ = nullptr;
    QLabel* filterLabel_ = nullptr;
    TRadioGroup* groupBy_ = nullptr;
    TTovikComboBox* filterCombo_ = nullptr;
    QListWidget* savedFilters_ = nullptr;
    QCheckBox* includeServer_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* bottomPanel_ = nullptr;
    QLabel* lbFile_ = nullptr;
    QLabel* lbDesc_ = nullptr;
    QLabel* lbSize_ = nullptr;
    QTreeWidget* locksView_ = nullptr;
    QWidget* navPanel_ = nullptr;
    TExportTreeNT* exporter_ = nullptr;
    TxOvcComponentState* formState_ = nullptr;

    bool restored_ = false;
    bool refreshing_ = false;
    QString searchText_;
    TRescanGate gate_;
    std::uint32_t duration_ = 0;
    std::shared_ptr<TJobSrv> jobs_;
    std::shared_ptr<TJob> infoJob_;
};

// Registers page 3 with the console's page descriptors.
void RegisterOpenFilesPage(TPageDescriptors& pages);
