#pragma once
// TPgvGenerateReportDialog ("Generate Report"): the base date of a report
// and the monitored servers it covers. The server list is read once, when
// the dialog is made; OK needs at least one checked server.
#include "trendcommon/RemoteTrendDB.h"

#include <QDateTime>
#include <QDialog>
#include <QList>

#include <functional>

class QDateTimeEdit;
class QListWidget;

// Fills the list with the monitored servers and their ids.
using TServerLister = std::function<void(QList<TServerName>& servers)>;
// The monitor's list through the local server atlas.
TServerLister MonitorServerLister();

class TPgvGenerateReportDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPgvGenerateReportDialog(QWidget* parent = nullptr, const TServerLister& lister = MonitorServerLister());

    QDateTime Date() const;
    void SetDate(const QDateTime& date);
    QList<TServerName> CheckedServers() const;
    QListWidget* Servers() const { return servers_; }

    void accept() override;

private:
    QDateTimeEdit* date_ = nullptr;
    QListWidget* servers_ = nullptr;
};
