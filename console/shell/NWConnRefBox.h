#pragma once
// The drop-down of the workstation's NetWare server connections: one item
// per connection, named by the server (at most 48 characters), each with
// its connection reference. The reference handed out is checked on every
// request: a connection that is no longer authenticated reports itself
// broken and empties the list.
#include "netware/Connections.h"
#include "ui/TovikComboBox.h"

#include <QList>
#include <QString>

class TNWConnRefBox : public TTovikComboBox {
    Q_OBJECT
public:
    explicit TNWConnRefBox(QWidget* parent = nullptr);

    QString DefaultServer;
    bool MustBeLogged = true;
    bool ShowMessages = false;

    // Reads the connections again; selects nothing.
    void RefreshList();
    // Fills an empty list, selects the default server (or the first
    // authenticated connection, else the first) and reports the change.
    void SelectDefaultServer();
    int FindDefaultIndex() const;
    // The selected server's reference while it is authenticated, else 0
    // (the list is then cleared and connectionBroken fired).
    ConnRef GetConnection();
    ConnRef ConnRefAt(int index) const;
    bool IsAuthenticatedAt(int index) const;
    // The tree of the item's connection (without padding); empty for none.
    QString TreeAt(int index) const;
    // Letter case ignored.
    bool HasServer(const QString& name) const;
    ConnRef SelectedConnRef() const { return selected_; }

Q_SIGNALS:
    void connectionBroken();

private:
    void SelectionChanged(int index);

    QList<TConnListObj> connections_;
    ConnRef selected_ = ConnRef(-1);
    bool busy_ = false;
};
