/*
 * Sends the erased-entry record as one counted block of raw struct memory; the size is checked
 * before the copy, so a throw leaves r unchanged.
 */
#include "platform/nwwire/ErasedRecord.h"

#include <cstring>

namespace nwwire {

void writeRecord(Writer& w, const DeletedInfoRecord& r)
{
    w.bytes(QByteArray(reinterpret_cast<const char*>(&r), sizeof r));
}

void readRecord(Reader& in, DeletedInfoRecord& r)
{
    const QByteArray data = in.bytes();
    if (data.size() != qsizetype(sizeof r))
        throw WireError("erased-entry record of the wrong size");
    std::memcpy(&r, data.constData(), sizeof r);
}

} // namespace nwwire
