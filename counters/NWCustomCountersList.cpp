/*
 * Holds what the statistics groups share: reporting a failure to the owner, finding the connection
 * reference, and turning a raw server record into counters by the table of its role. A group
 * stores its code with SetLastError before it calls SetError, because the owner is told at once
 * and reads both from the list.
 */
#include "counters/NWCustomCountersList.h"

#include "netware/TickUtils.h"
#include "netware/client/NWClient.h"
#include "platform/nwwire/StatsTables.h"

namespace stats = nwwire::stats;

void TNWCustomCountersList::SetError(const QString& text)
{
    errorText_ = text;
    if (owner_)
        owner_->NotifyError(*this);
}

ConnRef TNWCustomCountersList::GetConnRef(ConnHandle handle) const
{
    // The owner's reference wins without a look at the handle; without an owner, a failed lookup
    // gives 0.
    if (owner_)
        return owner_->OwnerConnRef();
    ConnRef ref = 0;
    return nwclient::GetConnRef(handle, ref) == 0 ? ref : 0;
}

QString TNWCustomCountersList::CodeText(const QString& prefix, std::int32_t code)
{
    // The cast makes a negative code print as its 32 bits: -1 gives FFFFFFFF, while 5 gives 05.
    return prefix + QString::number(static_cast<std::uint32_t>(code), 16).toUpper().rightJustified(2, u'0');
}

bool TNWCustomCountersList::SetFromRecord(const QByteArray& record, nwwire::Role role)
{
    const stats::Table* table = stats::tableOf(role);
    // One check against the whole record's size ahead of the loop, so that a short record cannot
    // set half of the group.
    if (!table || record.size() < table->recordSize)
        return false;
    for (const stats::Field& f : table->fields) {
        QString name = QString::fromLatin1(f.name.data(), qsizetype(f.name.size()));
        switch (f.kind) {
        case stats::FieldKind::Number:
            SetValue(name, static_cast<qint64>(stats::readUnsigned(record, f)));
            break;
        case stats::FieldKind::Signed:
            SetValue(name, stats::readSigned(record, f));
            break;
        case stats::FieldKind::Ticks:
            SetTicks(name, static_cast<qint32>(stats::readUnsigned(record, f)));
            break;
        case stats::FieldKind::Raw:
            break; // formatted by the group
        }
    }
    return true;
}

void TNWCustomCountersList::SetServerTime(const QByteArray& record)
{
    if (record.size() >= 4)
        SetSampleTick(static_cast<platform::ticks::Tick>(TicksToMs(stats::readTime(record))));
}
