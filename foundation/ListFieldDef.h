#pragma once
// Column definitions and row values of the remote data lists: a column is a
// name and an integer type code; a row packet holds one variant per column.
#include "foundation/PacketVariant.h"

#include <QString>

class TPacket;

class TListFieldDef {
public:
    TListFieldDef(const QString& name, qint32 typeCode) : Name(name), TypeCode(typeCode) {}
    virtual ~TListFieldDef() = default;

    QString Name;
    qint32 TypeCode;
};

// The default a column of that type gives for a missing or null value: an
// empty string for 0, false for 1, the integer 0 for 2 to 4, null otherwise.
TPacketVariant DefaultFieldValue(qint32 typeCode);
// The next value of a row packet; at the end of the packet, or for a null,
// the type's default.
TPacketVariant GetFieldValueOrDefault(TPacket& packet, qint32 typeCode);
// Writes a value into a row packet; an empty value goes as null.
void PutFieldValue(TPacket& packet, const TPacketVariant& value);
