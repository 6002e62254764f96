#pragma once
// "Select server": one server, typed or picked in the directory browser of
// a tree of the workstation's connections. OK needs a name.
#include "netware/Connections.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;
class TNDSObjectwin;

class TChooseServerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TChooseServerDialog(QWidget* owner = nullptr);

    void SetConnection(ConnRef ref);
    bool Execute();
    QString ServerName() const;
    // The browser's selection changed: a server (image 8) fills the name.
    void ObjectSelected(const QString& name, int image);

    QComboBox* cbxTrees = nullptr;
    QComboBox* Connections = nullptr;
    TNDSObjectwin* ObjectsWin = nullptr;
    QPushButton* btnOK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ChooseTree(int index);
    void NameChanged(const QString& text);

    QList<std::pair<QString, ConnRef>> trees_;
    QList<std::pair<QString, ConnRef>> servers_;
    ConnRef bound_ = 0;
};
