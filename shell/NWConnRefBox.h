#pragma once
// The drop-down of the workstation's NetWare server connections: one item
// per connection, named by the server (at most 48 characters), each with
// its connection reference. The reference handed out is checked on every
// request: a connection that is no longer authenticated reports itself
// broken (connectionBroken, twice: once for the check, once for the list
// it empties) and 0 is returned.
//
// On a selection the box maps a free drive letter to the server's SYS:
// volume (MapDrive; off when HKLM "Software\Tovik\Kalmora\3.00" says
// NOMAP=1 or is missing) or licenses the connection (LicenseConn). One
// drive letter of the process is the boxes' own mapping; a later selection
// of any box replaces it.
#include "foundation/XCriticalSection.h"
#include "netware/Connections.h"
#include "ui/TovikComboBox.h"

#include <QList>
#include <QString>

#include <functional>

class TNWConnRefBox : public TTovikComboBox {
    Q_OBJECT
public:
    explicit TNWConnRefBox(QWidget* parent = nullptr);

    QString DefaultServer;
    bool MustBeLogged = true;
    bool ShowMessages = false;
    bool MapDrive = false;
    // What "Yes" at the no-connections question runs (a login window);
    // unset, the box looks again.
    std::function<void()> OnLogin;
    bool LicenseConn = true;

    // Reads the connections again; selects nothing and reports no change.
    void RefreshList();
    // Fills an empty list, selects the default server and always runs Change.
    void SelectDefaultServer();
    // DefaultServer's item; else the first authenticated connection's; 0.
    int FindDefaultIndex();
    // The selected server's reference while it is authenticated, else 0.
    ConnRef GetConnection();
    // The drive letter mapped to SYS: of the selected server, mapping the
    // highest free letter when none is; 0 when none is mapped and no letter
    // is free.
    char GetSysDrive();
    // Insists on at least one connection (the question repeats until one
    // exists; Abort ends the application); then selects the default server.
    void AskForLogin();
    // Applies the selection: the stored reference, then the drive mapping or
    // the licence; emits changed last whatever happened before.
    void Change();

    ConnRef ConnRefAt(int index) const;
    bool IsAuthenticatedAt(int index) const;
    // The tree of the item's connection (without padding); empty for none.
    QString TreeAt(int index) const;
    // Letter case ignored.
    bool HasServer(const QString& name);
    // The item's connection record; false for an index without one.
    bool GetConnInfo(int index, ConnInfoRecord& info) const;
    // 0 none selected; -1 at the start and after a broken connection.
    ConnRef SelectedConnRef() const { return selected_; }
    // The box's SYS: drive (1 = A:), 0 when none.
    int SysDriveNumber() const { return sysDrive_; }
    void Lock() { lock_.Acquire(); }
    void Unlock() { lock_.Release(); }

    // The drive (1 = A:) the boxes of the process mapped last; -1 none.
    static int MappedSysDrive();
    // Removes that mapping (the program's end).
    static void ReleaseMappedSysDrive();

Q_SIGNALS:
    void connectionBroken();
    // The selection was applied (Change ran).
    void changed();

private:
    void ClearItems();
    void MapSysDrive(ConnRef ref);

    QList<TConnListObj> connections_;
    ConnRef selected_ = ConnRef(-1);
    int selectedIndex_ = -1;
    int sysDrive_ = 0;
    bool busy_ = false;
    TXCriticalSection lock_{QStringLiteral("NWConnRefBox.Lock")};
};
