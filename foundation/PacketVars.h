#pragma once
// Named variant values carried in a packet: the arguments of a data list's
// commands and one of the forms in which a client writes a row. The wire
// form is an int32 count, then per variable a string name and a variant.
// Variables are kept in case-insensitive name order, and positions are
// positions in that order.
#include "foundation/PacketVariant.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TPacket;
using IPacket = std::shared_ptr<TPacket>;

class IPacketVars {
public:
    virtual ~IPacketVars() = default;

    // A new packet holding the count and every variable in name order, cut
    // to the bytes written.
    virtual IPacket SaveToPacket() const = 0;
    // Null when there is no such variable.
    virtual TPacketVariant GetValue(const QString& name) const = 0;
    virtual TPacketVariant GetValueAt(int index) const = 0;
    // Replaces every variable with those of the packet (read from its start).
    virtual void LoadFromPacket(TPacket& packet) = 0;
    virtual void SetValue(const QString& name, const TPacketVariant& value) = 0;
    virtual void SetValueAt(int index, const TPacketVariant& value) = 0;
    virtual QString GetName(int index) const = 0;
    // The variant type code of the value; 0 when there is no such variable.
    virtual quint16 GetValueType(const QString& name) const = 0;
    virtual int Count() const = 0;
    // The variable's position, or where it would be inserted.
    virtual int IndexOf(const QString& name) const = 0;
    virtual void Clear() = 0;
    virtual void Delete(const QString& name) = 0;
    // Sets each name to the value at its position; names beyond the last
    // value are deleted.
    virtual void SetValues(const QStringList& names, const QList<TPacketVariant>& values) = 0;
};
using PacketVarsPtr = std::shared_ptr<IPacketVars>;

class TPacketVars : public IPacketVars {
public:
    TPacketVars() = default;
    explicit TPacketVars(TPacket& packet) { LoadFromPacket(packet); }

    IPacket SaveToPacket() const override;
    TPacketVariant GetValue(const QString& name) const override;
    TPacketVariant GetValueAt(int index) const override;
    void LoadFromPacket(TPacket& packet) override;
    void SetValue(const QString& name, const TPacketVariant& value) override;
    void SetValueAt(int index, const TPacketVariant& value) override;
    QString GetName(int index) const override;
    quint16 GetValueType(const QString& name) const override;
    int Count() const override { return int(values_.size()); }
    int IndexOf(const QString& name) const override;
    void Clear() override { values_.clear(); }
    void Delete(const QString& name) override;
    void SetValues(const QStringList& names, const QList<TPacketVariant>& values) override;

    // The fewest bytes one variable takes on the wire: an empty name and a
    // bare variant type.
    static constexpr qint64 MinEntryBytes = 4 + 2;

private:
    struct Entry {
        QString name;
        TPacketVariant value;
    };
    // Position of the name, or -1.
    int Find(const QString& name) const;
    const Entry& At(int index) const;

    std::vector<Entry> values_;
};

// The set held in a packet; a null packet gives an empty set.
PacketVarsPtr CreatePacketVars(const IPacket& packet);
