/*
 * Keeps named variants in a vector ordered by name without regard to case and moves the whole set
 * to and from a packet. Every insertion takes its place from the binary search in IndexOf, which
 * works only while the vector stays ordered by NameLess. Find adds the equality test that tells a
 * hit from a mere insertion point, and reading, typing and deleting by name go through it.
 * Positions shift whenever a variable is inserted or deleted.
 */
#include "foundation/PacketVars.h"

#include "foundation/Packet.h"

#include <algorithm>

namespace {

bool NameLess(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

} // namespace

IPacket TPacketVars::SaveToPacket() const
{
    auto packet = NewPacket();
    packet->Reserve(1024);
    packet->WriteInteger(qint32(values_.size()));
    for (const auto& entry : values_) {
        packet->WriteString(entry.name);
        packet->WriteVariant(entry.value);
    }
    packet->SetSize(qint32(packet->GetPosition()));
    return packet;
}

int TPacketVars::IndexOf(const QString& name) const
{
    // When every name sorts before the key, this yields Count(), so callers must check the bound
    // before they look at the entry there.
    const auto it = std::lower_bound(values_.begin(), values_.end(), name,
                                     [](const Entry& entry, const QString& key) { return NameLess(entry.name, key); });
    return int(it - values_.begin());
}

int TPacketVars::Find(const QString& name) const
{
    const int index = IndexOf(name);
    if (index < Count() && QString::compare(values_[size_t(index)].name, name, Qt::CaseInsensitive) == 0)
        return index;
    return -1;
}

const TPacketVars::Entry& TPacketVars::At(int index) const
{
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return values_[size_t(index)];
}

TPacketVariant TPacketVars::GetValue(const QString& name) const
{
    const int index = Find(name);
    return index < 0 ? TPacketVariant::Null() : values_[size_t(index)].value;
}

TPacketVariant TPacketVars::GetValueAt(int index) const { return At(index).value; }

QString TPacketVars::GetName(int index) const { return At(index).name; }

void TPacketVars::LoadFromPacket(TPacket& packet)
{
    values_.clear();
    packet.Rewind();
    // The count is checked against the bytes left after it: with 60 bytes remaining, at most 60 /
    // 6 = 10 variables are accepted. A rejected count leaves the set empty, since clearing came
    // first.
    const qint32 count = packet.ReadInteger();
    // A count is believed only as far as the bytes behind it can hold that
    // many variables, so a hostile count never reserves memory.
    if (count < 0 || count > packet.Remaining() / MinEntryBytes)
        throw EPacketReadError(QStringLiteral("Error Reading Packet Data"));
    values_.reserve(size_t(count));
    for (qint32 i = 0; i < count; ++i) {
        Entry entry;
        entry.name = packet.ReadString();
        entry.value = packet.ReadVariant();
        // The position must be found before the entry is moved from. A repeated name is placed
        // ahead of its earlier copy, so lookups find the one read last.
        const int at = IndexOf(entry.name);
        values_.insert(values_.begin() + at, std::move(entry));
    }
}

void TPacketVars::SetValue(const QString& name, const TPacketVariant& value)
{
    const int index = IndexOf(name);
    if (index < Count() && QString::compare(values_[size_t(index)].name, name, Qt::CaseInsensitive) == 0) {
        // Only the value changes; the name keeps the spelling it was first stored with.
        values_[size_t(index)].value = value;
        return;
    }
    values_.insert(values_.begin() + index, Entry{name, value});
}

void TPacketVars::SetValueAt(int index, const TPacketVariant& value)
{
    // Called only for its bounds check, which throws before anything is written.
    At(index);
    values_[size_t(index)].value = value;
}

quint16 TPacketVars::GetValueType(const QString& name) const
{
    const int index = Find(name);
    // The 0 equals varEmpty, so a missing variable and an empty one look alike here, whereas
    // GetValue answers Null for a missing one.
    return index < 0 ? 0 : values_[size_t(index)].value.Type();
}

void TPacketVars::Delete(const QString& name)
{
    const int index = Find(name);
    if (index >= 0)
        values_.erase(values_.begin() + index);
}

void TPacketVars::SetValues(const QStringList& names, const QList<TPacketVariant>& values)
{
    for (int i = 0; i < names.size(); ++i) {
        if (i < values.size())
            SetValue(names[i], values[i]);
        else
            Delete(names[i]);
    }
}

PacketVarsPtr CreatePacketVars(const IPacket& packet)
{
    auto vars = std::make_shared<TPacketVars>();
    if (packet)
        vars->LoadFromPacket(*packet);
    return vars;
}
