/*
 * Counts nested opens over an abstract store and turns its raw variants into typed values. Reads,
 * writes and queries bracket themselves with a TConfigStorageOpener and hand the work to the Do
 * methods of a subclass. The typed readers go through ReadOrEmpty, which folds failure, absence
 * and emptiness into one invalid variant, while writes and queries let the store's exceptions
 * through.
 */
#include "monitor/settings/ConfigStorage.h"

TConfigStorage::~TConfigStorage() = default;

void TConfigStorage::Open()
{
    // The count goes up before the handler runs, so a handler that opens the storage again only
    // nests and does not start a second open.
    if (++openCount_ != 1)
        return;
    try {
        if (onOpen_)
            onOpen_(*this);
        DoOpen();
    } catch (...) {
        openCount_ = 0; // a store that did not open needs no close
        throw;
    }
}

void TConfigStorage::Close()
{
    if (openCount_ <= 0)
        return;
    if (--openCount_ != 0)
        return;
    if (onClose_)
        onClose_(*this);
    DoClose();
}

bool TConfigStorage::DoValueExists(const QString&) { return true; }

QVariant TConfigStorage::ReadOrEmpty(const QString& name)
{
    QVariant value;
    try {
        // The opener stands inside the try, so a store that fails to open also ends in the
        // caller's default.
        TConfigStorageOpener opener(this);
        value = DoReadValue(name);
    } catch (...) {
        return {};
    }
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return {};
    return value;
}

bool TConfigStorage::ReadBool(const QString& name, bool defaultValue)
{
    const QVariant value = ReadOrEmpty(name);
    if (!value.isValid())
        return defaultValue;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Numbers count as booleans: "2" gives true and "0" false, while "yes" does not parse and
    // gives the default.
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    return ok ? number != 0 : defaultValue;
}

int TConfigStorage::ReadInteger(const QString& name, int defaultValue)
{
    const QVariant value = ReadOrEmpty(name);
    if (!value.isValid())
        return defaultValue;
    // Text such as "3.5", or a number beyond the range of int, does not parse and gives the
    // default.
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : defaultValue;
}

QString TConfigStorage::ReadString(const QString& name, const QString& defaultValue)
{
    const QVariant value = ReadOrEmpty(name);
    return value.isValid() ? value.toString() : defaultValue;
}

void TConfigStorage::WriteValue(const QString& name, const QVariant& value)
{
    TConfigStorageOpener opener(this);
    DoWriteValue(name, value);
}

bool TConfigStorage::ValueExists(const QString& name)
{
    TConfigStorageOpener opener(this);
    return DoValueExists(name);
}

QStringList TConfigStorage::GetValueNames(const QString& section)
{
    TConfigStorageOpener opener(this);
    return DoGetValueNames(section);
}
