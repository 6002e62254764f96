/*
 * Carries column values in and out of row packets: a null or missing value reads as its column
 * type's default, and an empty one is written as null.
 */
#include "foundation/ListFieldDef.h"

#include "foundation/Packet.h"

TPacketVariant DefaultFieldValue(qint32 typeCode)
{
    switch (typeCode) {
    case 0:
        return TPacketVariant(QString());
    case 1:
        return TPacketVariant(false);
    case 2:
    case 3:
    case 4:
        return TPacketVariant(qint32(0));
    default:
        return TPacketVariant::Null();
    }
}

TPacketVariant GetFieldValueOrDefault(TPacket& packet, qint32 typeCode)
{
    // The end is tested before reading, so a row packet shorter than the column list still fills
    // the remaining columns.
    if (packet.Eof())
        return DefaultFieldValue(typeCode);
    TPacketVariant value = packet.ReadVariant();
    return value.IsNull() ? DefaultFieldValue(typeCode) : value;
}

void PutFieldValue(TPacket& packet, const TPacketVariant& value)
{
    packet.WriteVariant(value.IsEmpty() ? TPacketVariant::Null() : value);
}
