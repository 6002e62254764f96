#pragma once
// The statistics groups that are one client-library record each: the
// record's fields by the group's table, the failure text "<call> Failed: "
// and the code. Cache adds its hit ratio and a text of its own for a user
// without console rights; CPU turns its codes into texts.
#include "counters/NWCustomCountersList.h"
#include "platform/nwwire/Roles.h"

class TTableStats : public TNWCustomCountersList {
public:
    void Retrieve(ConnHandle handle) override;

protected:
    TTableStats(const QString& group, nwwire::Role role, const QString& callName, quint32 successCost = 0,
                quint32 failureCost = 0);
    // The call; number is the list's instance where the group has one.
    virtual std::int32_t Call(ConnHandle handle, QByteArray& record);
    virtual QString FailureText(std::int32_t code) const;
    // The table's fields, then what the group derives.
    virtual void SetCounters(const QByteArray& record) { SetFromRecord(record, role_); }
    nwwire::Role role_;
    QString callName_;

private:
    quint32 successCost_;
    quint32 failureCost_;
};

class TCacheStats : public TTableStats {
public:
    TCacheStats();

protected:
    QString FailureText(std::int32_t code) const override;
    void SetCounters(const QByteArray& record) override;
};

class TCPUStats : public TTableStats {
public:
    TCPUStats();
    // "micro channel", "EISA", "PCI", "PCMCIA", "ISA" for bits 1 to 16,
    // joined by ","; eight hexadecimal digits when none is set.
    static QString BusTypeText(std::uint32_t bus);
    static QString CpuTypeText(std::uint32_t type);

protected:
    std::int32_t Call(ConnHandle handle, QByteArray& record) override;
    void SetCounters(const QByteArray& record) override;

private:
    QStringList texts_;
};

class TDirCacheStats : public TTableStats {
public:
    TDirCacheStats();
};

class TGarbageStats : public TTableStats {
public:
    TGarbageStats();
};

class TIPXStats : public TTableStats {
public:
    TIPXStats();
};

class TLSLStats : public TTableStats {
public:
    TLSLStats();
};

class TPacketBurstStats : public TTableStats {
public:
    TPacketBurstStats();
};
