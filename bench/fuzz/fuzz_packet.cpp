// libFuzzer target for packet reading: the input's first bytes choose a
// sequence of reads, the rest is the packet they read. Every failure must be
// one of the suite's exceptions; anything else (a crash, a sanitizer report,
// a huge allocation) is a bug.
//
// Built and run by bench/fuzz/run (CI runs it for a bounded time):
//   bench/fuzz/run build <folder>; bench/fuzz/run run <folder> fuzz_packet 25
#include "foundation/Base64.h"
#include "foundation/Exception.h"
#include "foundation/ListFieldDef.h"
#include "foundation/Packet.h"
#include "foundation/SessionKeyAgreement.h"
#include "foundation/SmartArray.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kScriptLength = 8;

void readOnce(TPacket& packet, std::uint8_t op)
{
    switch (op % 24) {
    case 0: packet.ReadInteger(); break;
    case 1: packet.PeekInteger(); break;
    case 2: packet.ReadString(); break;
    case 3: packet.ReadWideString(); break;
    case 4: packet.ReadBytes(); break;
    case 5: packet.ReadIntegerArray(); break;
    case 6: packet.ReadVariant(); break;
    case 7: packet.ReadPacket(-1); break;
    case 8: packet.ReadView(-1); break;
    case 9: {
        QStringList list;
        packet.ReadStrings(&list);
        break;
    }
    case 10: packet.ReadCompressed(); break;
    case 11: {
        char buffer[64];
        packet.ReadCompressedTo(buffer, sizeof buffer);
        break;
    }
    case 12: {
        TDynSmartArray array;
        packet.ReadObject(&array);
        if (array.Count() > 0)
            array.GetItem(array.Count() - 1);
        break;
    }
    case 13: {
        TSmartArray array;
        packet.ReadObject(&array);
        break;
    }
    case 14: packet.Decompress(); break;
    case 15: packet.ReadDateTime(); break;
    case 16: packet.ReadDouble(); break;
    case 17: packet.ReadInt64(); break;
    case 18: packet.ReadWord(); break;
    case 19: packet.ReadBoolean(); break;
    case 20: GetFieldValueOrDefault(packet, op % 6); break;
    case 21: ReadKeyAgreementValue(packet); break;
    case 22: {
        // Whatever was read must write back without failing.
        TPacketVariant value = packet.ReadVariant();
        TPacket copy;
        copy.WriteVariant(value);
        break;
    }
    default: {
        QByteArray rest(packet.Memory() + packet.GetPosition(), qsizetype(packet.Remaining()));
        Base64Decode(QByteArrayView(rest).first(rest.size() - rest.size() % 4));
        packet.ReadBuffer(nullptr, 0);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const size_t scriptLength = size < kScriptLength ? size : kScriptLength;
    IPacket packet = PacketFromBytes(
        QByteArrayView(reinterpret_cast<const char*>(data) + scriptLength, qsizetype(size - scriptLength)));
    for (size_t i = 0; i < scriptLength; ++i) {
        try {
            readOnce(*packet, data[i]);
        } catch (const Exception&) {
            // a clear error: the expected outcome for hostile input
        }
    }
    return 0;
}
