/*
 * Keeps one login per task id as a sealed binary registry value. Save joins the three fields into
 * one text, seals its UTF-8 bytes and writes them; Load runs the same steps backwards and gives up
 * at the first one that fails. The id has to be set before either, since it names the value.
 */
#include "tasks/NWLoginSecrets.h"

#include "platform/Registry.h"
#include "foundation/credentials/SecretBox.h"

using platform::RegistryKey;
using platform::RegRoot;

namespace {

// A stored value is a small box; anything longer is not ours.
constexpr int MaxValueBytes = 4096;

} // namespace

QString EncodeLoginRecord(const TLoginRecord& record)
{
    return record.User + QLatin1Char('|') + record.Password + QLatin1Char('|') + record.Tree;
}

bool DecodeLoginRecord(const QString& text, TLoginRecord& record)
{
    // For "ann|x|y|ACME" the bars used are at 3 and 7: user "ann", password "x|y", tree "ACME". A
    // single bar makes both searches meet and is refused.
    const qsizetype first = text.indexOf(QLatin1Char('|'));
    const qsizetype last = text.lastIndexOf(QLatin1Char('|'));
    if (first < 0 || last == first)
        return false;
    record.User = text.left(first);
    record.Password = text.mid(first + 1, last - first - 1);
    record.Tree = text.mid(last + 1);
    return true;
}

QString TNWLoginSecrets::KeyPath()
{
    return QStringLiteral("SOFTWARE\\Tovik\\QuickTask");
}

void TNWLoginSecrets::SetTaskId(const QString& id)
{
    if (id != taskId_) {
        modified_ = true;
        taskId_ = id;
    }
}

bool TNWLoginSecrets::Load()
{
    modified_ = false;
    if (taskId_.isEmpty())
        return false;
    const std::optional<RegistryKey> key = RegistryKey::open(RegRoot::LocalMachine, KeyPath());
    if (!key || key->valueType(ValueName()) != platform::RegType::Binary)
        return false;
    const QByteArray box = key->readBinary(ValueName());
    if (box.isEmpty() || box.size() > MaxValueBytes)
        return false;
    const std::optional<QByteArray> plain = credentials::OpenSecret(box);
    // Decoded into a local record first, so a failure cannot leave the fields half replaced.
    TLoginRecord record;
    if (!plain || !DecodeLoginRecord(QString::fromUtf8(*plain), record))
        return false;
    User = record.User;
    Password = record.Password;
    Tree = record.Tree;
    return true;
}

bool TNWLoginSecrets::Save()
{
    modified_ = false;
    if (taskId_.isEmpty())
        return false;
    // Sealed before the key is opened, so a sealing failure leaves the stored value alone.
    const QByteArray box = credentials::SealSecret(EncodeLoginRecord({User, Password, Tree}).toUtf8());
    RegistryKey key = RegistryKey::create(RegRoot::LocalMachine, KeyPath());
    key.writeBinary(ValueName(), box);
    return true;
}

void TNWLoginSecrets::Delete()
{
    RegistryKey key = RegistryKey::create(RegRoot::LocalMachine, KeyPath());
    key.deleteValue(ValueName());
}
