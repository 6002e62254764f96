#pragma once
// The monitored servers as the server grid shows them: the data set's
// fields (one per published property of a monitored server) and the view
// of them with the grid's captions, pictures and empty values; a server
// whose trends are not recorded says why after its state and in the
// tooltip of its row. A server without health data whose portal
// certificate is not trusted shows "Portal certificate not trusted" for
// its health problems (the portal-trust store, looked at every second).
#include "shell/parts/ImageList.h"

#include <QIdentityProxyModel>
#include <QSet>
#include <QTimer>

class TObjDataSet;

namespace ServerField {
enum : int {
    RecNo, Id, Name, NdsName, NdsTree, IPAddress, State, StringState, Info, LoggedUser, Protocol, ConnType,
    Requests, Connections, Utilization, HealthProblems, NLMStatusMessage, ConnState, Count
};
}

// The eighteen fields in order, with their labels.
void AddServerFields(TObjDataSet& dataSet);
// The grid's columns in their display order (fields that are no column,
// State, left out).
QList<int> ServerColumnOrder();
// Picture of a connection state: 0 unknown, 1 error, 2 warning, 3 OK.
int ConnStatePicture(int connState);

class TKlServerRowsModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    // The picture index a cell shows (ConnState only).
    static constexpr int PictureRole = Qt::UserRole + 40;

    explicit TKlServerRowsModel(QObject* parent = nullptr);

    // The state pictures: "ServerStateImages" (the images folder may
    // replace them).
    const ImageList& StateImages() const { return stateImages_; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Reads the portal-trust store again (the timer does it every second).
    void RefreshPortalTrust();

private:
    // "Trends not recorded: <reason>" for the row's server, or empty.
    QString TrendProblemOf(const QModelIndex& index) const;

    ImageList stateImages_;
    QSet<QString> untrustedPortals_; // case-folded server names
    QTimer trustTimer_;
};
