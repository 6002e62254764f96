#pragma once
// "Select servers": the servers a run goes to. Attached servers are drawn
// in the text colour, the others grey; the selected (checked) items are the choice,
// and OK is enabled only while one is selected. Every attached or known
// server ever listed here is remembered (HKCU "Software\Tovik\Kalmora\7.0
// \Vantrel\QuickTasks", section "TaskServersList") and offered again;
// servers added by hand or from a container are not remembered.
#include <QDialog>
#include <QStringList>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class TxOvcComponentState;
class TDSScanner;

class TTaskServersList : public QDialog {
    Q_OBJECT
public:
    struct Sources {
        std::function<QStringList()> Attached;
        // Attached servers and the file servers of a bindery scan.
        std::function<QStringList()> Known;
        // "Select server"; false when there is no primary connection or on Cancel.
        std::function<bool(QWidget* owner, QString& server)> ChooseServer;
        // "Select container" and the scan of its servers: each found
        // object's name and class, then done.
        std::function<bool(QWidget* owner, QString& tree, QString& container)> ChooseContainer;
        std::function<void(const QString& tree, const QString& container,
                           std::function<void(const QString& name, const QString& className)> found,
                           std::function<void()> done)>
            ScanContainer;
    };
    static Sources DefaultSources();

    explicit TTaskServersList(Sources sources, QWidget* owner = nullptr);
    ~TTaskServersList() override;

    void SetSelected(const QStringList& names);
    bool Execute();
    QStringList GetSelected() const;

    // Items in list order; attached ones have the image 0.
    QListWidget* ServersView = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* btnAddServer = nullptr;
    QToolButton* btnAddContainer = nullptr;
    QToolButton* btnSelectConnected = nullptr;
    QToolButton* btnUnselectAll = nullptr;
    QToolButton* btnSelectAll = nullptr;
    QListWidget* TmpServersList = nullptr;

    bool IsAttachedItem(const QListWidgetItem* item) const;
    // The remembered names fill the list (done when shown).
    void FillList();
    void AddServerCmd();
    void AddContainerCmd();
    void SelectConnectedCmd();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QListWidgetItem* FindOrAdd(const QString& name);
    // Check marks follow the selection and the selection follows them.
    void SelectionChanged();
    void CheckChanged(QListWidgetItem* item);
    void UpdateOk();
    void Remember(const QStringList& names);

    Sources sources_;
    QStringList attached_;
    TxOvcComponentState* state_ = nullptr;
    bool filled_ = false;
};
