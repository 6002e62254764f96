#pragma once
// The add-trend wizard: a counter from all counters of the monitor's trend
// database (grouped by object), then the servers whose trends hold it.
// Loading either list runs as an operation of the operation log ("Load
// Counter List", "Load Server List"); failures to reach the database are
// logged under "Add Trend Wizard" and leave the page empty.
//
// The unit also keeps the viewer's cache of monitored server names.
#include "trendcommon/RemoteTrendDB.h"
#include "trendcommon/ui/CommonWizardForm.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IRemoteClient;
class QListWidget;
class QStandardItemModel;
class TGridView;

// The monitored servers' names with their ids.
class TKlServerListCache {
public:
    // Reads them through the monitor helper; false when it cannot.
    bool Load(std::shared_ptr<IRemoteClient> client);
    const QList<TServerName>& Servers() const { return servers_; }

private:
    QList<TServerName> servers_;
};

// Counter grid columns.
enum { wcCounter = 0, wcDisplayCounter = 1, wcObject = 2 };

class TTrendbookWizard : public TCommonWizardForm {
    Q_OBJECT
public:
    explicit TTrendbookWizard(std::shared_ptr<IRemoteClient> client, QWidget* parent = nullptr);

    // Shows the wizard modally; true after OK. The counter is focused on
    // the counter page.
    bool Execute(const QString& focusCounter);
    // Without the modal loop (tests): remembers the counter and focuses it.
    void Prepare(const QString& focusCounter);

    void GetSelectedServers(QStringList& list) const;
    void GetSelectedCounters(QStringList& list) const;

    TGridView* Grid() const { return grid_; }
    QStandardItemModel* Counters() const { return counters_; }
    QListWidget* Servers() const { return lbxServers_; }
    QString FocusCounter() const { return focusCounter_; }
    // The counter of the grid's current row; empty on a group row or none.
    QString CurrentCounter() const;

    void LoadCounters();
    void LoadServers();

    bool CanMoveNext(bool forward) override;
    void accept() override;

    // How errors are shown (an error box unless replaced).
    std::function<void(const QString&)> ShowError;

    // The grid's counter text: "Counter\Instance", "/sec" when per second.
    static QString DisplayCounter(const QString& path);

protected:
    void PageChanged() override;

private:
    bool ServersChosen();
    void FocusCounterRow();

    std::shared_ptr<IRemoteClient> client_;
    QWidget* tabTrend_;
    QWidget* tabNode_;
    TGridView* grid_;
    QStandardItemModel* counters_;
    QListWidget* lbxServers_;
    QString focusCounter_;
    bool focusing_ = false;
};
