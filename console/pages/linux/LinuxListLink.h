#pragma once
// One of the monitor's Linux lists mirrored into a page's data set: the
// adapter of the list, the page's outstanding asynchronous "Refresh" (at
// most one), and the named calls the pages make. Main thread.
#include "foundation/PacketVariant.h"
#include "foundation/RemoteDataListIntf.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class IRemoteClient;
class TObjDataSet;
class TPacket;
class TPacketVars;
class TRemoteObjDataSetAdapter;

class TLinuxListLink {
public:
    explicit TLinuxListLink(TObjDataSet& dataSet);
    ~TLinuxListLink();
    TLinuxListLink(const TLinuxListLink&) = delete;
    TLinuxListLink& operator=(const TLinuxListLink&) = delete;

    // Opens the list on the client for the data set; an earlier list is
    // let go first.
    void Bind(std::shared_ptr<IRemoteClient> client, const QString& listName);
    // Drops the outstanding request, detaches and frees the adapter and
    // empties the data set.
    void Unbind();
    bool Bound() const { return bool(adapter_); }
    const QString& ListName() const { return listName_; }
    const std::shared_ptr<IRemoteClient>& Client() const { return client_; }

    // Takes the changes received into the data set; true when any came.
    bool FetchChanges();
    // Fetches, asks the list for a fresh read unless a "Refresh" of ours is
    // still running, and fetches again.
    void Reload();
    bool RefreshPending();
    // Sets the list's filter (empty removes it) and loads its rows anew.
    void SetFilter(const QString& text);
    QString Filter() const;

    // "GetUserName": the SSH account's name; empty when the call fails.
    QString GetUserName();
    // A named call with named arguments; non-zero when it failed. reply
    // holds the method's answer from its start.
    qint32 Call(const QString& name, const TPacketVars& args, TPacket& reply);
    // The same, sent without waiting; null when it could not be sent.
    AsyncPerformPtr CallAsync(const QString& name, const TPacketVars& args);

private:
    TObjDataSet& dataSet_;
    std::shared_ptr<IRemoteClient> client_;
    std::unique_ptr<TRemoteObjDataSetAdapter> adapter_;
    QString listName_;
    AsyncPerformPtr refresh_;
};
