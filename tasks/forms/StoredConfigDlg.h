#pragma once
// "Stored configurations": the snapshots of the store with their comment
// and version; storing the current configuration of a server under a new
// or an existing name (with progress), deleting, renaming in place and
// viewing a snapshot.
#include "netware/Connections.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCompareSets;
class TProgressDlg;

class TStoredConfigDlg : public QDialog {
    Q_OBJECT
public:
    explicit TStoredConfigDlg(TCompareSets& store, QWidget* parent = nullptr);

    ConnRef ConnRefValue = 0;
    // Fills the list (also on show).
    void FillList();
    // "Store": asks for a name, the overwrite question, then stores.
    void AddConfigClick();
    // Stores the server's configuration with progress; false when aborted
    // or failed (nothing is then left in the store).
    bool StoreConfig(const QString& name);
    void DelConfigClick();
    void ViewClick();

    QTreeWidget* List() const { return list_; }
    QPushButton* DeleteButton() const { return delete_; }
    QPushButton* ViewButton() const { return view_; }

    // The questions, replaceable in tests: the name (false on Cancel), the
    // overwrite question (QMessageBox::Yes, No or Cancel), the delete
    // confirmation, and error boxes.
    std::function<bool(QString& name)> AskName;
    std::function<int(const QString& name)> AskOverwrite;
    std::function<bool()> AskDelete;
    std::function<void(const QString& text)> ShowError;
    // Runs while a store's progress window is up (tests press Abort).
    std::function<void(TProgressDlg& dlg)> OnStoreStarted;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The list's column widths and sort order, kept in the registry.
    void RestoreLayout();
    void SaveLayout() const;
    void UpdateButtons();
    void ItemChanged(QTreeWidgetItem* item, int column);

    TCompareSets& store_;
    QLabel* server_;
    QTreeWidget* list_;
    QPushButton* delete_;
    QPushButton* view_;
    bool filling_ = false;
    bool layoutRestored_ = false;
};

// "FS1 v6.50" for the server; empty when its information cannot be read.
QString GetServerVersionName(ConnRef ref);
