#pragma once
// "Password Manager": the tree logins the monitor uses, edited in a working
// copy (TPasswordDataSrc) that reaches the password database only on OK,
// and the switch whether stored logins are used at all.
#include <QDialog>

#include <functional>
#include <memory>

class IKlPassDB;
class QAction;
class QCheckBox;
class QLabel;
class QToolBar;
class TGridView;
class TKlMonitorList;
class TPasswordDataSrc;

class TKlPasswordManagerDialog : public QDialog {
    Q_OBJECT
public:
    // Asks for a login: tree, user with context ("jo.sales") and password;
    // true on OK. The default shows the eDirectory login dialog.
    using LoginPrompt = std::function<bool(QWidget* owner, QString& tree, QString& user, QString& password)>;

    // The database and the list may be null (nothing to edit, no switch).
    TKlPasswordManagerDialog(QWidget* owner, std::shared_ptr<IKlPassDB> database,
                             std::shared_ptr<TKlMonitorList> list);
    ~TKlPasswordManagerDialog() override;

    void SetLoginPrompt(LoginPrompt prompt) { prompt_ = std::move(prompt); }

    // Shows the dialog modally; on OK stores the working copy and the
    // switch. True on OK.
    bool Execute();

    // The registry key of the grid's layout under HKEY_CURRENT_USER.
    static QString LayoutKeyPath();

    // What the commands do (the actions call them).
    void AddCredentials();
    void EditProperties();
    void DeleteSelected();

    TPasswordDataSrc* Data() const { return data_; }
    TGridView* Grid() const { return grid_; }
    QCheckBox* CachePasswords() const { return cache_; }
    QAction* AddAction() const { return add_; }
    QAction* DeleteAction() const { return delete_; }
    QAction* PropertiesAction() const { return properties_; }

private:
    QList<int> SelectedRows() const;
    void UpdateEnabled();
    void SaveLayout();

    std::shared_ptr<IKlPassDB> database_;
    std::shared_ptr<TKlMonitorList> list_;
    LoginPrompt prompt_;
    TPasswordDataSrc* data_;
    TGridView* grid_;
    QCheckBox* cache_;
    QLabel* info_;
    QToolBar* tools_;
    QAction* add_;
    QAction* delete_;
    QAction* properties_;
};
