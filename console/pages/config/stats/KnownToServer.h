#pragma once
// The networks, servers, protocol stacks and LAN drivers a server knows,
// one kind at a time; for a protocol stack or a board the statistics of
// the selected row below the list.
#include "console/pages/config/stats/StatSubPage.h"

#include <QByteArray>
#include <QList>

class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

// One known server read from the packed entries of a reply.
struct TKnownServerEntry {
    QByteArray network; // 4 bytes
    QByteArray node;    // 6 bytes
    QByteArray socket;  // 2 bytes
    int hops = 0;
    QString name;
};

class TKnownToServer : public TStatSubPage {
public:
    enum Kind { None = 0, Servers = 1, Networks = 2, Protocols = 3, LanDrivers = 4 };

    explicit TKnownToServer(QWidget* owner = nullptr, std::shared_ptr<IKLShell> shell = {},
                            std::shared_ptr<IKLConnection> connection = {});
    QString Kind() const override { return subpage::KnownObjects; }

    // A new kind (or another server) loads its list; the periodic refresh of
    // the same kind reads the selected stack's or board's statistics again.
    void SetKind(int connRef, int kind, bool periodic);
    void Show(const TConfigNode& node) override { SetKind(node.connRef, node.knownObjects, node.periodic); }
    int CurrentKind() const { return kind_; }
    bool HasData() const override;
    bool CanExport() const override;
    void Export(bool sendTo) override;

    QTreeWidget* List() const { return kView_; }
    // How many times a list was read (tests).
    int ListLoads() const { return listLoads_; }

    // The entries of a reply, as many as it holds whole; a cut entry ends
    // them (complete is false then).
    static QList<TKnownServerEntry> ParseKnownServers(const QByteArray& packed, std::uint32_t count,
                                                      bool& complete);
    // "DRIVER v4.12 INT=A PORT=300-31F" from a board's configuration record.
    static QString DriverDescription(const QByteArray& record);

protected:
    bool ChartAllowed() const override;

private:
    void LoadList();
    void LoadNetworks(ConnHandle handle);
    void LoadServers(ConnHandle handle);
    void LoadProtocols(ConnHandle handle);
    void LoadLanDrivers(ConnHandle handle);
    void LoadSelectedStatistics();
    void ApplyLayout();
    QTreeWidgetItem* AddRow(const QString& caption, const QString& description, const QStringList& more,
                            int image);

    QTreeWidget* kView_ = nullptr;
    QSplitter* splitter_ = nullptr;
    int kind_ = None;
    bool statisticsShown_ = false;
    int listLoads_ = 0;
};
