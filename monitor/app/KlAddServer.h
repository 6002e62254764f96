#pragma once
// "Add Server": a server typed or picked from the workstation's
// connections and the file servers its bindery knows (each server once,
// grey without an authenticated connection), or browsed for in an
// eDirectory tree ("Select Server").
#include <QComboBox>
#include <QDialog>

class QLabel;
class QStandardItemModel;
class TNWConnRefBox;
class TNWObjectsTree;
class TServerNameBox;

class TKlAddServer : public QDialog {
    Q_OBJECT
public:
    explicit TKlAddServer(QWidget* owner = nullptr);

    bool Execute() { return exec() == QDialog::Accepted; }
    QString ServerName() const;
    // The connection whose server is named exactly as typed (letter case
    // too); 0 for a name that is no listed connection.
    quint32 ConnRef() const;
    // That connection's tree; empty without one.
    QString TreeName() const;

    // The drop-down's entries, as the drop-down opens (tests call it).
    void FillDropDown();
    // OK: an empty name is refused with "Please specify server name".
    void accept() override;
    void Browse();

    QComboBox* cbxServerName() const;
    TNWConnRefBox* cbxConnections() const { return connections_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddEntry(const QString& name, bool authenticated);
    bool IsAuthenticatedTo(const QString& server) const;

    TServerNameBox* name_;
    TNWConnRefBox* connections_;
    bool activated_ = false;
};

// "Select Server": the servers of an eDirectory tree the workstation is
// logged in to, each level's containers first, then its servers.
class TSelectServerForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectServerForm(QWidget* owner = nullptr);

    QString PresetTree;
    QString PresetServer;

    bool Execute() { return exec() == QDialog::Accepted; }
    // Upper case; empty while none is selected.
    QString ServerName() const { return selected_; }

    // The trees of the authenticated connections: upper case, without
    // padding, each once, sorted.
    static QStringList LoggedInTrees();
    // What a click at pos (tree viewport coordinates) does: selects the
    // server whose text it hits, else clears the selection.
    void ClickAt(const QPoint& pos);
    // Where a node's text is drawn (viewport coordinates).
    QRect TextRect(const QModelIndex& index) const;
    void ShowTree(const QString& tree);
    void accept() override;

    QComboBox* cbxTree() const { return trees_; }
    TNWObjectsTree* Tree() const { return tree_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* trees_;
    TNWObjectsTree* tree_;
    QString selected_;
    bool activated_ = false;
};

// The editable server-name box: tells when its drop-down opens.
class TServerNameBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        Q_EMIT aboutToShowPopup();
        QComboBox::showPopup();
    }
Q_SIGNALS:
    void aboutToShowPopup();
};
