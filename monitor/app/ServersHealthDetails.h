#pragma once
// The health details of the monitored servers: each server's health page
// as its monitor keeps it ("/NWHealth"), all of them in one details
// window, positioned on one server. Servers whose page cannot be read
// (health monitoring off, no portal yet) are left out.
#include "monitor/polling/KlMonitor.h"

#include <QList>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QWidget;
class THealthInfoForm;
class TNWPortalHealthMonitorPageData;

class TServersHealthPages {
public:
    explicit TServersHealthPages(const QList<KlMonitorPtr>& servers);
    ~TServersHealthPages();
    TServersHealthPages(const TServersHealthPages&) = delete;
    TServersHealthPages& operator=(const TServersHealthPages&) = delete;

    // The servers with a page: name and page data, in list order.
    const QList<std::pair<QString, TNWPortalHealthMonitorPageData*>>& Pages() const { return pages_; }
    // Fills the window (all rows) and focuses current's first row.
    void Prepare(THealthInfoForm& form, const QString& current) const;

private:
    std::vector<std::unique_ptr<TNWPortalHealthMonitorPageData>> owned_;
    QList<std::pair<QString, TNWPortalHealthMonitorPageData*>> pages_;
};

// klmon's health details: the window over the servers, run modally.
void ShowServersHealthDetails(QWidget* owner, const QList<KlMonitorPtr>& servers, const QString& current);
