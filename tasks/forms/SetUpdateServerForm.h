#pragma once
// "Select Server": take the SET parameters to distribute from the base
// compare set, or import them from one of the listed servers.
#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QListWidget;
class QPushButton;
class QRadioButton;

class TSetUpdateServerForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetUpdateServerForm(const QStringList& servers, QWidget* parent = nullptr);

    bool Execute() { return exec() == QDialog::Accepted; }
    // The first selected server; empty when none.
    QString GetSelectedServer() const;
    bool UseBaseSet() const;

    QRadioButton* BaseSetButton() const { return baseSet_; }
    QRadioButton* ImportButton() const { return import_; }
    QListWidget* ServerList() const { return servers_; }
    QPushButton* OkButton() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateState();

    QRadioButton* baseSet_;
    QRadioButton* import_;
    QListWidget* servers_;
    QDialogButtonBox* buttons_;
};
