/*
 * Moves the console options and the default server properties between plain structs and two
 * registry keys under the current user. One table ties a value name to a struct field, and loading
 * and saving the options both walk it, so their names cannot drift apart; the server properties
 * are listed by hand in their own load and save. Registry exceptions end here and become the
 * LastError text. The key's write time, noted after a load or a save, is what StoreChangedOutside
 * later compares with to detect a newer write.
 */
#include "shell/ConsoleOptions.h"

#include "platform/Registry.h"

#include <algorithm>
#include <optional>
#include <variant>

const char* const TConsoleOptions::kSection = "Options";
const char* const TConsoleOptions::kStorageKey = "Software\\Tovik\\Kalmora\\7.0";
const char* const TConsoleOptions::kServerSection = "DefServerProperties";

namespace {

using V = TOptionValues;
using Member = std::variant<bool V::*, int V::*, QString V::*>;

// A row pairs a value name with a pointer to a field of TOptionValues, and the pointer's type
// selects how the text is read and written. A new stored option therefore needs just its field and
// a row here; a field without a row keeps its default and is never saved.
struct StoredOption {
    const char* name;
    Member member;
};

// Every stored option under its value name, in the order the dialog's
// state component lists them.
const StoredOption kStoredOptions[] = {
    {"CB_AllowMultipleNodes.Checked", &V::allowMultipleNodes},
    {"CB_ShowLongFileNames.Checked", &V::showLongFileNames},
    {"cb_ExplorerMenus.Checked", &V::explorerMenus},
    {"CB_UseExternalEditor.Checked", &V::useExternalEditor},
    {"ExternalEditor.Text", &V::externalEditorText},
    {"ExternalEditor.FileName", &V::externalEditorFile},
    {"ExternalViewer.FileName", &V::externalViewerFile},
    {"ExternalViewer.Text", &V::externalViewerText},
    {"HighlightCompressed.Checked", &V::highlightCompressed},
    {"HighlightMigrated.Checked", &V::highlightMigrated},
    {"HighlightReadOnly.Checked", &V::highlightReadOnly},
    {"MarkHidden.Checked", &V::markHidden},
    {"CanonicBox.Checked", &V::useShortNames},
    {"ShowExeFileIcons.Checked", &V::showExeFileIcons},
    {"RP_SearchFiles.Checked", &V::searchFiles},
    {"cb_RestoreCreatorOnSalvage.Checked", &V::restoreCreatorOnSalvage},
    {"SaveResultsAsUNCCB.Checked", &V::saveResultsAsUnc},
    {"RP_SetProperties.Checked", &V::setProperties},
    {"RP_DirStats.Checked", &V::dirStats},
    {"RP_PurgeFiles.Checked", &V::purgeFiles},
    {"RP_ScanActive.Checked", &V::scanActive},
    {"RP_ScanOpen.Checked", &V::scanOpen},
    {"RP_DeleteFiles.Checked", &V::deleteFiles},
    {"RP_DirScan.Checked", &V::dirScan},
    {"RP_LocalDisk.Checked", &V::localDisk},
    {"CB_HighlighCurrentConn.Checked", &V::highlightCurrentConn},
    {"CB_UseExternalViewer.Checked", &V::useExternalViewer},
    {"cb_ShowNSS.Checked", &V::showNss},
    {"cb_ShowHidenSets.Checked", &V::showHiddenSets},
    {"TrendsPath.Text", &V::trendsPath},
    {"StartupSearchPath.Text", &V::startupSearchPath},
    {"clCnReceived.SelectedColor", &V::receivedColor},
    {"clCnRequests.SelectedColor", &V::requestsColor},
    {"clCnSent.SelectedColor", &V::sentColor},
    {"clCnTotals.SelectedColor", &V::totalsColor},
    {"clCurrCon.SelectedColor", &V::currentConnColor},
    {"clrCompressed.SelectedColor", &V::compressedColor},
    {"clrHidden.SelectedColor", &V::hiddenColor},
    {"clrMigrated.SelectedColor", &V::migratedColor},
    {"clrReadOnly.SelectedColor", &V::readOnlyColor},
    {"cb_CheckUpdates.Checked", &V::checkUpdates},
    {"CheckEveryDays.Value", &V::checkEveryDays},
    {"clHigh1.SelectedColor", &V::high1Color},
    {"clHigh2.SelectedColor", &V::high2Color},
    {"clOther.SelectedColor", &V::otherColor},
    {"clChart.SelectedColor", &V::chartColor},
    {"cb_UseSLP.Checked", &V::useSlp},
    {"rbAskForCloseFileOp.Checked", &V::askForCloseFileOp},
    {"rbClearConnLockingFile.Checked", &V::clearConnLockingFile},
    {"rbCloseFileForConns.Checked", &V::closeFileForConns},
    {"cb_AutoDeleteTrends.Checked", &V::autoDeleteTrends},
    {"edRemoveTrendsOlder.Value", &V::removeTrendsOlderDays},
    {"chbNewChartsHidden.Checked", &V::chartColorsMigrated},
};

// These spellings are the stored form; readBool accepts them back in any letter case.
QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The stored text of a value as its type reads it; nullopt when it does
// not read (the option then keeps what it had).
std::optional<bool> readBool(const platform::RegistryKey& key, const QString& name)
{
    // Integer values are accepted too, though writeOption stores text: any number but 0 counts as
    // true.
    if (key.valueType(name) == platform::RegType::Integer)
        return key.readInteger(name) != 0;
    if (key.valueType(name) != platform::RegType::String)
        return std::nullopt;
    const QString text = key.readString(name).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return false;
    // Other text, such as "yes", is not taken as false: nullopt lets the caller keep the value it
    // has.
    return std::nullopt;
}

std::optional<int> readInt(const platform::RegistryKey& key, const QString& name)
{
    if (key.valueType(name) == platform::RegType::Integer)
        return key.readInteger(name);
    if (key.valueType(name) != platform::RegType::String)
        return std::nullopt;
    bool ok = false;
    const QString text = key.readString(name).trimmed();
    // Colours above $7FFFFFFF (system colours) may be written unsigned.
    const qint64 value = text.toLongLong(&ok);
    // The range spans signed and unsigned 32-bit forms together. Without this check the casts
    // below would wrap silently: 4294967296 would turn into 0.
    if (!ok || value < INT32_MIN || value > UINT32_MAX)
        return std::nullopt;
    // Both spellings of a system colour end as the same int: "4278190095" ($FF00000F) wraps to
    // -16777201, and "-16777201", the form writeOption produces, comes back unchanged.
    return int(std::int32_t(std::uint32_t(value)));
}

std::optional<QString> readText(const platform::RegistryKey& key, const QString& name)
{
    if (key.valueType(name) != platform::RegType::String)
        return std::nullopt;
    // Returned as stored, without the trimming that the Boolean and number readers do, so spaces
    // in a path or command survive.
    return key.readString(name);
}

void readOption(const platform::RegistryKey& key, const StoredOption& option, V& values)
{
    const QString name = QString::fromLatin1(option.name);
    // The visitor is instantiated once for each field type, and the constexpr branches pick the
    // matching reader at compile time. The field is assigned just when the reader returns a value,
    // so a default or an earlier setting survives unreadable text.
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(values.*member)>;
            if constexpr (std::is_same_v<T, bool>) {
                if (const auto v = readBool(key, name))
                    values.*member = *v;
            } else if constexpr (std::is_same_v<T, int>) {
                if (const auto v = readInt(key, name))
                    values.*member = *v;
            } else {
                if (const auto v = readText(key, name))
                    values.*member = *v;
            }
        },
        option.member);
}

void writeOption(platform::RegistryKey& key, const StoredOption& option, const V& values)
{
    const QString name = QString::fromLatin1(option.name);
    // Mirror of readOption. Here values is const, so the field type carries const as well; it is
    // stripped before the comparison, or bool and int fields would match neither of the first two
    // branches.
    std::visit(
        [&](auto member) {
            using T = std::remove_cv_t<std::remove_reference_t<decltype(values.*member)>>;
            if constexpr (std::is_same_v<T, bool>)
                key.writeString(name, boolText(values.*member));
            else if constexpr (std::is_same_v<T, int>)
                key.writeString(name, QString::number(values.*member));
            else
                key.writeString(name, values.*member);
        },
        option.member);
}

} // namespace

TConsoleOptions::TConsoleOptions(QString storageKey) : storageKey_(std::move(storageKey)) {}

QString TConsoleOptions::SectionPath() const
{
    return storageKey_ + QLatin1Char('\\') + QLatin1String(kSection);
}

QString TConsoleOptions::ServerSectionPath() const
{
    return storageKey_ + QLatin1Char('\\') + QLatin1String(kServerSection);
}

// A key that does not open is not an error: the loop is skipped and the current values stay, which
// on a first run are the struct's defaults.
void TConsoleOptions::LoadSettings()
{
    lastError_.clear();
    try {
        if (const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, SectionPath()))
            for (const StoredOption& option : kStoredOptions)
                readOption(*key, option, values_);
    } catch (const platform::RegistryError& e) {
        lastError_ = QString::fromLocal8Bit(e.what());
    }
    // Day counts come from spin edits of 1 to 365: a stored value beyond is
    // taken as its edit would show it.
    values_.removeTrendsOlderDays = std::clamp(values_.removeTrendsOlderDays, 1, 365);
    values_.checkEveryDays = std::clamp(values_.checkEveryDays, 1, 365);
    // Follows the day limits because it may save everything: a stored 400 is written back as 365,
    // not as 400.
    MigrateChartColors();
    // Needed when the migration returned early without saving; after a migration it reads again
    // the time that SaveSettings has just noted.
    lastLoaded_ = StoreKeyTime();
}

void TConsoleOptions::SaveSettings()
{
    WriteSettings();
    // Read after the write, so that StoreChangedOutside does not report this object's own save as
    // a change.
    lastLoaded_ = StoreKeyTime();
}

// Leaves lastLoaded_ alone on purpose: the key's new time is then later than the noted one, and
// StoreChangedOutside answers true until the next LoadSettings or SaveSettings.
void TConsoleOptions::WriteSettings()
{
    lastError_.clear();
    try {
        platform::RegistryKey key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, SectionPath());
        for (const StoredOption& option : kStoredOptions)
            writeOption(key, option, values_);
    } catch (const platform::RegistryError& e) {
        lastError_ = QString::fromLocal8Bit(e.what());
    }
}

void TConsoleOptions::LoadServerDefaults()
{
    lastError_.clear();
    try {
        const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, ServerSectionPath());
        // With no key yet, the defaults stay and LastError remains empty.
        if (!key)
            return;
        TDefServerProperties& d = serverDefaults_;
        const auto boolOf = [&](const char* name, bool& field) {
            if (const auto v = readBool(*key, QString::fromLatin1(name)))
                field = *v;
        };
        // An absent or unreadable value keeps the field, while a stored zero or negative number is
        // replaced by whenZero. For the health monitoring time, "45" gives 45, and "0" or "-5"
        // gives 60.
        const auto secondsOf = [&](const char* name, int& field, int whenZero) {
            if (const auto v = readInt(*key, QString::fromLatin1(name)))
                field = *v > 0 ? *v : whenZero;
        };
        boolOf("cbHealthMonitoring.Checked", d.healthMonitoring);
        boolOf("cbMonitoring.Checked", d.monitoring);
        boolOf("cbNeverLoadNLM.Checked", d.neverLoadAgent);
        boolOf("cbXMLMonitoring.Checked", d.xmlMonitoring);
        secondsOf("edHealthMonitoringTime.Tag", d.healthMonitoringSeconds, 60);
        secondsOf("edNLMMonitoringTime.Tag", d.statusCheckSeconds, 30);
    } catch (const platform::RegistryError& e) {
        lastError_ = QString::fromLocal8Bit(e.what());
    }
}

// Leaves lastLoaded_ untouched, since change detection looks at the options key alone.
void TConsoleOptions::SaveServerDefaults()
{
    lastError_.clear();
    try {
        platform::RegistryKey key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, ServerSectionPath());
        const TDefServerProperties& d = serverDefaults_;
        key.writeString(QStringLiteral("cbHealthMonitoring.Checked"), boolText(d.healthMonitoring));
        key.writeString(QStringLiteral("cbMonitoring.Checked"), boolText(d.monitoring));
        key.writeString(QStringLiteral("cbNeverLoadNLM.Checked"), boolText(d.neverLoadAgent));
        key.writeString(QStringLiteral("cbXMLMonitoring.Checked"), boolText(d.xmlMonitoring));
        key.writeString(QStringLiteral("edHealthMonitoringTime.Tag"), QString::number(d.healthMonitoringSeconds));
        key.writeString(QStringLiteral("edNLMMonitoringTime.Tag"), QString::number(d.statusCheckSeconds));
    } catch (const platform::RegistryError& e) {
        lastError_ = QString::fromLocal8Bit(e.what());
    }
}

// A missing key and a registry failure both give an invalid time. The failure is not put in
// lastError_, so asking for the time cannot overwrite the message of a load or save.
QDateTime TConsoleOptions::StoreKeyTime() const
{
    try {
        const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, SectionPath());
        return key ? key->lastWriteTime() : QDateTime();
    } catch (const platform::RegistryError&) {
        return QDateTime();
    }
}

bool TConsoleOptions::StoreChangedOutside() const
{
    const QDateTime keyTime = StoreKeyTime();
    // Without a readable key there is nothing to reload, so this counts as unchanged.
    if (!keyTime.isValid())
        return false;
    // If no time was ever noted, an existing key counts as changed. Otherwise its time must be
    // strictly later; an equal time is the write already known.
    return !lastLoaded_.isValid() || keyTime > lastLoaded_;
}

// The stored flag makes this a one-time step, so a user who picks yellow again afterwards keeps
// it. Just chartColor and high1Color are converted: a stored 65535 ($00FFFF) becomes 33023
// ($0080FF), and other colours pass unchanged.
void TConsoleOptions::MigrateChartColors()
{
    if (values_.chartColorsMigrated)
        return;
    constexpr V::Color yellow = 0x00FFFF;
    constexpr V::Color orange = 0x0080FF;
    if (values_.chartColor == yellow)
        values_.chartColor = orange;
    if (values_.high1Color == yellow)
        values_.high1Color = orange;
    // Set before saving so that the flag is written along with the colours; otherwise the next
    // load would convert again.
    values_.chartColorsMigrated = true;
    SaveSettings();
}
