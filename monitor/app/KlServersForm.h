#pragma once
// The monitored servers: a details grid or large icons over the monitor
// list, a side pane with the servers that have health problems and a
// summary of connected ones, and the commands around them (add, delete,
// properties, login, default counters, the agent NLM, the programs of the
// suite, a remote console or an SSH terminal).
//
// The grid reads a data set over the list. The monitor's change
// notification (any thread) only sets a flag; the 1000 ms tick on the main
// thread refreshes the data set when it is set and redraws the views and
// panes. The main window hosts the form and merges its menu bar and its
// bar "ToolBar" into its own.
#include "monitor/polling/KlMonitor.h"
#include "ui/ConnectingDlg.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QDialog;
class QLabel;
class QListView;
class QListWidget;
class QMenuBar;
class QStackedWidget;
class QToolBar;
class TChangeNotifier;
class TConfigStorage;
class TExecFile;
class TGridView;
class TJob;
class TJobSrv;
class TKlMonitorList;
class TKlServerRowsModel;
class TObjDataSet;
class TServerIconsModel;
class TxTimerEvent;

class TKlServersForm : public QWidget {
    Q_OBJECT
public:
    enum GroupMode { gmNone, gmCustom, gmSystem, gmStatus, gmProtocol };
    enum View { vIcons, vDetails };

    // What the add dialog gives: the name, the connection reference of a
    // listed connection (0 for a typed name) and that connection's tree.
    struct AddChoice {
        QString name;
        quint32 connection = 0;
        QString tree;
    };
    using AddServerPrompt = std::function<bool(QWidget* owner, AddChoice& choice)>;
    // The server's monitoring properties, on the first page (0) or the SSH
    // page (1); true on OK.
    using PropertiesPrompt = std::function<bool(QWidget* owner, const KlMonitorPtr& server, int page)>;
    // The wait while a server is searched (the connecting dialog, which
    // shows "Searching for server: " and the name); the form ends it when
    // the search is over. Null: the search is awaited without a window.
    using WaitDialogFactory = std::function<TConnectingDlg*(QWidget* owner)>;
    // The health details of the servers (names and monitors), positioned
    // on one name (empty: none).
    using HealthDetailsPrompt =
        std::function<void(QWidget* owner, const QList<KlMonitorPtr>& servers, const QString& current)>;
    // The classic remote console of a NetWare server.
    using RemoteConsoleStarter = std::function<bool(const QString& serverName, const QString& address)>;

    // storage: the user's settings (may be null); jobs: where "Connect"
    // runs (null: a job server of the form's own); changes: the server
    // monitor's notifier, whose list changes refresh the form at once (null:
    // the form refreshes on its timer alone).
    TKlServersForm(std::shared_ptr<TKlMonitorList> list, TConfigStorage* storage, QWidget* parent = nullptr,
                   std::shared_ptr<TJobSrv> jobs = {}, TChangeNotifier* changes = nullptr);
    ~TKlServersForm() override;

    // --- hooks (tests and the console pieces set them)
    AddServerPrompt AddPrompt;
    PropertiesPrompt ShowProperties;
    // By default the connecting dialog, centred on the form's window.
    WaitDialogFactory MakeWaitDialog;
    HealthDetailsPrompt ShowHealthDetails;
    RemoteConsoleStarter StartRemoteConsole;
    // Where kltools, Trendbook and pgview are (the program's folder).
    QString ProgramFolder;

    // --- state
    int GroupModeValue() const { return groupMode_; }
    void SetGroupMode(int mode);
    View CurrentView() const;
    void SetView(View view);
    bool AutoWidth() const;
    void SetAutoWidth(bool on);
    // Exactly one server selected, else null (see the grouping rule).
    KlMonitorPtr GetSelectedServer() const;
    QList<qint32> SelectedIds() const;
    void SelectIds(const QList<qint32>& ids);
    // The agent-NLM status of the selected server; empty without one.
    QString GetNlmStatusText() const;
    bool ConnectingDialogOpen() const { return connecting_ != nullptr; }
    // Set by the monitor's notification, applied by the tick.
    bool ChangeFlag() const { return changed_; }
    void MarkChanged() { changed_ = true; }

    // --- commands
    void AddServer();
    void DeleteSelected();
    void OpenProperties();
    void RunKlTools();
    void RunRemoteConsole();
    void RunSshTerminal();
    void RunTrendbook();
    void RunReporter();
    void LoginAgain();
    void LoadDefaultCounters();
    void LoadAgentNlm();
    void ShowColumnChooser();

    // --- the tick and the panes
    void Tick();
    void ApplyStyles();
    int HealthPaneHeight() const;
    QString HealthCaption() const;
    QString ConnectedText() const;
    QString DisconnectedText() const;

    // --- close and state
    // False while the connecting dialog is open; else stores the view.
    bool CloseQuery();
    void StoreViewState();
    void RestoreViewState();

    // --- parts, for the main window and the tests
    QMenuBar* MenuBar() const { return menuBar_; }
    QToolBar* ToolBar() const { return toolBar_; }
    TGridView* Grid() const { return grid_; }
    QListView* Icons() const { return icons_; }
    QListWidget* HealthList() const { return healthList_; }
    TObjDataSet* DataSet() const { return dataSet_; }
    TKlServerRowsModel* Rows() const { return rows_; }
    QAction* Action(const QString& objectName) const;
    TExecFile* Starter() const { return starter_; }
    const std::shared_ptr<TJob>& ConnectJob() const { return connectJob_; }
    int ConnectJobsStarted() const { return connectJobsStarted_; }

Q_SIGNALS:
    // After a program start (the program and its arguments), also when the
    // start failed.
    void programStarted(const QString& program, const QStringList& arguments, bool ok);

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Listener;

    void BuildActions();
    void BuildLayout();
    void BuildMenus();
    void UpdateActions();
    void RefreshHealthPane();
    bool StartProgram(const QString& program, const QStringList& arguments);
    void ConnectJobEnded(TJob& job);
    KlMonitorPtr ServerOfRow(int recNo) const;
    QList<KlMonitorPtr> AllServers() const;
    QString ServerNameOf(qint32 id) const;

    std::shared_ptr<TKlMonitorList> list_;
    TConfigStorage* storage_;
    std::shared_ptr<TJobSrv> jobs_;
    std::shared_ptr<Listener> listener_;
    TChangeNotifier* changes_ = nullptr;
    std::atomic<bool> changed_{true};
    int groupMode_ = gmNone;
    bool applyingView_ = false;

    TObjDataSet* dataSet_;
    TKlServerRowsModel* rows_;
    TServerIconsModel* iconsModel_;
    QMenuBar* menuBar_;
    QToolBar* toolBar_;
    QStackedWidget* pages_;
    TGridView* grid_;
    QListView* icons_;
    QListWidget* healthList_;
    QLabel* healthCaption_;
    QLabel* connected_;
    QLabel* disconnected_;
    TExecFile* starter_;
    QActionGroup* groupActions_;
    std::shared_ptr<TxTimerEvent> timer_;
    std::shared_ptr<TJob> connectJob_;
    // Gone on its own when the program closes it at shutdown.
    QPointer<TConnectingDlg> connecting_;
    QString connectingName_;
    int connectJobsStarted_ = 0;
};
