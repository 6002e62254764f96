#pragma once
// The base of every NetWare statistics group: a counter list that one
// Retrieve fills from one server, the completion code and text of its last
// failure, and an optional owner (the monitor's counter object) that
// supplies the connection, hears of failures and holds what several lists
// of a server share.
#include "counters/CustomCountersList.h"
#include "netware/Connections.h"
#include "platform/nwwire/Roles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

class TNWCustomCountersList;

// What a list asks of its owner.
class TNWCountersOwner {
public:
    virtual ~TNWCountersOwner() = default;
    virtual ConnRef OwnerConnRef() const = 0;
    // A list failed: its error text and last error tell how.
    virtual void NotifyError(TNWCustomCountersList& list) = 0;
    // The processor utilization block of this pass and when it was read;
    // null when the owner keeps none.
    virtual const QByteArray* UtilizationBlock(platform::ticks::Tick& tick) const
    {
        (void)tick;
        return nullptr;
    }
};

class TNWCustomCountersList : public TCustomCountersList {
public:
    TNWCustomCountersList() = default;

    // Samples the group on an open handle.
    virtual void Retrieve(ConnHandle handle) = 0;
    // The instances the server offers (opens its own handle); the base
    // only clears the list.
    virtual void GetInstances(ConnRef ref, QStringList& list) { (void)ref; list.clear(); }

    std::int32_t LastError() const { return lastError_; }
    const QString& ErrorText() const { return errorText_; }
    TNWCountersOwner* Owner() const { return owner_; }
    void SetOwner(TNWCountersOwner* owner) { owner_ = owner; }

    // Error text := text; the owner hears of it.
    void SetError(const QString& text);
    ConnRef GetConnRef(ConnHandle handle) const;

    // "prefix" + the code as upper-case hexadecimal, at least two digits.
    static QString CodeText(const QString& prefix, std::int32_t code);

protected:
    void SetLastError(std::int32_t code) { lastError_ = code; }
    // Sets every number and tick field of the record by the group's table;
    // false (and nothing set) when the record is shorter than the table.
    bool SetFromRecord(const QByteArray& record, nwwire::Role role);
    // The server's time of a record in milliseconds as the sample tick.
    void SetServerTime(const QByteArray& record);

private:
    std::int32_t lastError_ = 0;
    TNWCountersOwner* owner_ = nullptr;
    QString errorText_;
};
