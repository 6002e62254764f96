#pragma once
// "Select container": a directory container (country, organisation or
// organisational unit) of a tree of the workstation's connections. OK
// needs a selected node; it opens at the last container chosen.
#include "netware/Connections.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class TNWObjectsTree;

class TSelectContainerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSelectContainerDialog(QWidget* owner = nullptr);

    void SetConnection(ConnRef ref);
    bool Execute();
    QString TreeName() const;
    QString Container() const { return container_; }

    QComboBox* cbxTrees = nullptr;
    TNWObjectsTree* NWObjectsTree = nullptr;
    QPushButton* btnOK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ChooseTree(int index);

    QList<std::pair<QString, ConnRef>> trees_;
    ConnRef bound_ = 0;
    QString container_;
};
