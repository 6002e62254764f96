#pragma once
// "Add sets from server": SET lines (name=value) of one category, or of
// all, read from a server the user is logged in to.
#include "netware/setparams/SetCmd.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QListWidget;
class QPushButton;
class TNWConnRefBox;

class TAddServerSetsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAddServerSetsDlg(QWidget* parent = nullptr);

    bool Execute() { return exec() == QDialog::Accepted; }
    // The chosen lines, name=value each; every line of every category with
    // "All categories".
    QStringList GetSelection();
    bool ReplaceList() const;

    // What showing the dialog does: the default server and its categories.
    void Prepare();

    TNWConnRefBox* ServerBox() const { return server_; }
    QComboBox* CategoryBox() const { return category_; }
    QListWidget* SetList() const { return sets_; }
    QCheckBox* ReplaceBox() const { return replace_; }
    QPushButton* OkButton() const;

    static QString AllCategories() { return tr("All categories"); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ServerChanged();
    void CategoryChanged();
    void UpdateOk();
    bool AllChosen() const;

    TNWConnRefBox* server_;
    QComboBox* category_;
    QListWidget* sets_;
    QCheckBox* replace_;
    QDialogButtonBox* buttons_;
    TCmdList lines_;
    bool prepared_ = false;
};
