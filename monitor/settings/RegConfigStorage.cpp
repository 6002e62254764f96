/*
 * Maps dotted names to a key path and a value name and serves them from one of two places: the
 * registry while xml_ is null, otherwise a TRegXML document. That document is either the storage's
 * own, loaded from fileName_ at the outermost open and closed at the last close, or a shared one,
 * which is only saved. Registry calls open their key afresh each time, while XML calls move the
 * document's current key and so hold its lock from OpenKey to CloseKey.
 */
#include "monitor/settings/RegConfigStorage.h"

#include "foundation/MessageLog.h"
#include "monitor/settings/RegXML.h"

namespace {

const QString LogSource = QStringLiteral("Configuration Storage");
const QChar Backslash = QLatin1Char('\\');

QString SectionPath(const QString& section)
{
    QString path = section;
    path.replace(QLatin1Char('.'), Backslash);
    return path;
}

} // namespace

TRegConfigStorage::TRegConfigStorage() = default;

TRegConfigStorage::~TRegConfigStorage()
{
    // Only an own document is closed; a shared one may still be in use elsewhere.
    if (xml_ && !sharedXml_) {
        try {
            xml_->Close();
        } catch (...) {
        }
    }
}

void TRegConfigStorage::SetKey(const QString& key)
{
    key_ = key;
    // The trailing backslash lets Split append a section directly; an empty key stays empty, so
    // paths then start at the root.
    if (!key_.isEmpty() && !key_.endsWith(Backslash))
        key_ += Backslash;
}

platform::RegRoot TRegConfigStorage::RootKey() const
{
    return xml_ ? platform::RegRoot::LocalMachine : root_;
}

void TRegConfigStorage::SetFileName(const QString& fileName)
{
    fileName_ = fileName;
    if (xml_ && !sharedXml_) {
        xml_->Close(); // saves the old file
    } else {
        // A shared object stays its owner's: this storage gets its own.
        xml_ = std::make_shared<TRegXML>();
        sharedXml_ = false;
    }
}

void TRegConfigStorage::SetXML(std::shared_ptr<TRegXML> xml)
{
    // XML() may have handed this pointer out, so the own document is saved and closed here and not
    // left to its destructor.
    if (xml_ && !sharedXml_)
        xml_->Close();
    xml_ = std::move(xml);
    sharedXml_ = bool(xml_);
    fileName_.clear();
}

TRegConfigStorage::ValuePath TRegConfigStorage::Split(const QString& name) const
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {key_, name};
    // With the key Software\App\, "Monitoring.ThreadPool.Strategy" gives the path
    // Software\App\Monitoring\ThreadPool and the value name Strategy.
    return {key_ + SectionPath(name.left(dot)), name.mid(dot + 1)};
}

QString TRegConfigStorage::ValueText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Fifteen significant digits keep 0.1 as "0.1"; seventeen would give "0.10000000000000001".
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

void TRegConfigStorage::DoOpen()
{
    if (xml_ && !fileName_.isEmpty())
        xml_->Open(fileName_);
}

void TRegConfigStorage::DoClose()
{
    if (!xml_)
        return;
    // Closing an own document drops it from memory, so the next open reads the file again; a
    // shared one stays active for its other users.
    if (fileName_.isEmpty() || sharedXml_)
        xml_->Save();
    else
        xml_->Close();
}

QVariant TRegConfigStorage::DoReadValue(const QString& name)
{
    const ValuePath path = Split(name);
    if (xml_) {
        auto lock = xml_->Lock();
        // The leading backslash makes the path start at the root, whatever key was current before.
        // A failed OpenKey leaves no current key, so the early return needs no CloseKey.
        if (!xml_->OpenKey(Backslash + path.keyPath, false))
            return {};
        QVariant value;
        // A subkey of that name passes this test too, but ReadString then gives an empty string,
        // which ReadOrEmpty takes as missing.
        if (xml_->NameExists(path.valueName))
            value = xml_->ReadString(path.valueName);
        xml_->CloseKey();
        return value;
    }
    const std::optional<platform::RegistryKey> key = platform::RegistryKey::open(root_, path.keyPath);
    if (!key)
        return {};
    switch (key->valueType(path.valueName)) {
    case platform::RegType::String:
        return key->readString(path.valueName);
    case platform::RegType::Integer:
        return key->readInteger(path.valueName);
    case platform::RegType::None:
        return {};
    default:
        return key->readString(path.valueName); // raises: not a text; the reader gives its default
    }
}

bool TRegConfigStorage::DoValueExists(const QString& name)
{
    const ValuePath path = Split(name);
    if (xml_) {
        auto lock = xml_->Lock();
        if (!xml_->OpenKey(Backslash + path.keyPath, false))
            return false;
        // A subkey of that name counts as well, as the XML file has it.
        const bool exists = xml_->NameExists(path.valueName);
        xml_->CloseKey();
        return exists;
    }
    const std::optional<platform::RegistryKey> key = platform::RegistryKey::open(root_, path.keyPath);
    return key && key->valueExists(path.valueName);
}

void TRegConfigStorage::DoWriteValue(const QString& name, const QVariant& value)
{
    const ValuePath path = Split(name);
    const QString text = ValueText(value);
    if (xml_) {
        auto lock = xml_->Lock();
        if (!xml_->OpenKey(Backslash + path.keyPath, true))
            return; // no document (the file did not load): nothing to write to
        xml_->WriteString(path.valueName, text);
        xml_->CloseKey();
        return;
    }
    std::optional<platform::RegistryKey> key;
    try {
        key = platform::RegistryKey::create(root_, path.keyPath);
    } catch (const platform::RegistryError& e) {
        // A root this user may not write (the machine's): nothing is written.
        LogMessage(tmsWarning, LogSource, QString::fromUtf8(e.what()));
        return;
    }
    key->writeString(path.valueName, text);
}

QStringList TRegConfigStorage::DoGetValueNames(const QString& section)
{
    // An empty section leaves key_ itself as the path.
    const QString keyPath = key_ + SectionPath(section);
    if (xml_) {
        auto lock = xml_->Lock();
        if (!xml_->OpenKey(Backslash + keyPath, false))
            return {};
        const QStringList names = xml_->GetValueNames();
        xml_->CloseKey();
        return names;
    }
    const std::optional<platform::RegistryKey> key = platform::RegistryKey::open(root_, keyPath);
    return key ? key->valueNames() : QStringList();
}
