/*
 * Keeps a page's data set in step with one remote list through an adapter that exists only while
 * the list is open. Client and list name outlive a failed opening, so a later FetchChanges can
 * bind again. Reload drives the cycle of fetching, requesting and fetching, and exceptions derived
 * from std::exception that adapter calls raise end here as false, null, -1 or unchanged rows.
 */
#include "console/pages/linux/LinuxListLink.h"

#include "foundation/ObjDataSet.h"
#include "foundation/Packet.h"
#include "foundation/PacketVars.h"
#include "foundation/RemoteObjDataSetAdapter.h"

#include <exception>

TLinuxListLink::TLinuxListLink(TObjDataSet& dataSet) : dataSet_(dataSet) {}

TLinuxListLink::~TLinuxListLink() { Unbind(); }

void TLinuxListLink::Bind(std::shared_ptr<IRemoteClient> client, const QString& listName)
{
    Unbind();
    if (!client)
        return;
    client_ = std::move(client);
    listName_ = listName;
    // Client and name are stored before this attempt because FetchChanges needs both to repeat it
    // after a failure.
    try {
        adapter_ = std::make_unique<TRemoteObjDataSetAdapter>(client_, &dataSet_, listName_);
    } catch (const std::exception&) {
        // The monitor cannot be reached now: the next reload tries again.
        adapter_.reset();
    }
    dataSet_.RefreshData();
}

void TLinuxListLink::Unbind()
{
    refresh_.reset();
    if (adapter_) {
        // The adapter lets go of the data set before it is destroyed and before the rows are
        // cleared below.
        adapter_->SetDataSet(nullptr);
        adapter_.reset();
    }
    if (dataSet_.Storage())
        dataSet_.Storage()->Clear();
    dataSet_.RefreshData();
    client_.reset();
    listName_.clear();
}

bool TLinuxListLink::FetchChanges()
{
    if (!adapter_) {
        if (!client_)
            return false;
        // A list that did not open at its binding is opened now.
        const auto client = client_;
        // The name must be a copy: Bind takes it by reference and first calls Unbind, which clears
        // listName_.
        const QString name = listName_;
        Bind(client, name);
        return Bound();
    }
    bool changed = false;
    try {
        changed = adapter_->Refresh(false);
    } catch (const std::exception&) {
        // The rows stay as they were; the next reload retries.
        return false;
    }
    if (changed)
        dataSet_.RefreshData();
    return changed;
}

bool TLinuxListLink::RefreshPending()
{
    // Dropping a finished request here is what lets Reload send the next one.
    if (refresh_ && refresh_->IsDone())
        refresh_.reset();
    return bool(refresh_);
}

void TLinuxListLink::Reload()
{
    FetchChanges();
    // The adapter is tested only now, since the fetch above may just have opened the list.
    if (adapter_ && !RefreshPending()) {
        try {
            refresh_ = adapter_->CallMethod(QStringLiteral("Refresh"), nullptr);
        } catch (const std::exception&) {
            refresh_.reset();
        }
    }
    // This takes what has arrived by now; the request is not waited for, so later answers come
    // with the next fetch.
    FetchChanges();
}

void TLinuxListLink::SetFilter(const QString& text)
{
    // Only an open list takes a filter; the text is not kept for a later binding.
    if (!adapter_ || adapter_->Filter() == text)
        return;
    try {
        adapter_->SetFilter(text);
        adapter_->Refresh(true);
    } catch (const std::exception&) {
    }
    dataSet_.RefreshData();
}

QString TLinuxListLink::Filter() const { return adapter_ ? adapter_->Filter() : QString(); }

QString TLinuxListLink::GetUserName()
{
    TPacket reply;
    if (Call(QStringLiteral("GetUserName"), TPacketVars(), reply) != 0)
        return {};
    // Call has already rewound the reply, so reading starts at the name.
    try {
        return reply.ReadString();
    } catch (const std::exception&) {
        return {};
    }
}

qint32 TLinuxListLink::Call(const QString& name, const TPacketVars& args, TPacket& reply)
{
    if (!adapter_)
        return -1;
    try {
        const qint32 result = adapter_->CallFunction(name, &args, &reply);
        reply.Rewind();
        return result;
    } catch (const std::exception&) {
        return -1;
    }
}

AsyncPerformPtr TLinuxListLink::CallAsync(const QString& name, const TPacketVars& args)
{
    if (!adapter_)
        return nullptr;
    try {
        return adapter_->CallMethod(name, &args);
    } catch (const std::exception&) {
        return nullptr;
    }
}
