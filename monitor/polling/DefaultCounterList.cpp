/*
 * Keeps one list of default counter paths in memory and in the registry. CreateDefaultCounterList
 * must run before the get and set functions have anything to work on. processListLock guards which
 * list object is current, and each object's own lock guards its paths; neither is held during
 * registry access.
 */
#include "monitor/polling/DefaultCounterList.h"

#include "platform/Registry.h"

#include <memory>

using platform::RegistryKey;
using platform::RegRoot;

const QString TKlDefaultCounterList::KeyPath = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\DefCntList\\");

QStringList TKlDefaultCounterList::BuiltInPaths()
{
    return {
        QStringLiteral("Server|% Memory used"),
        QStringLiteral("Server|% Utilization"),
        QStringLiteral("Connections|Total"),
        QStringLiteral("OES.Memory|% Used by Processes"),
        QStringLiteral("OES.Processor|% Utilization|_Total"),
        QStringLiteral("OES.System|Users"),
        QStringLiteral("OES.Processes|Total"),
        QStringLiteral("OES.Swap|% Used"),
    };
}

void TKlDefaultCounterList::Load()
{
    QStringList paths;
    try {
        if (const auto key = RegistryKey::open(RegRoot::CurrentUser, KeyPath)) {
            const qint32 count = key->readInteger(QStringLiteral("Count"));
            for (qint32 i = 0; i < count; ++i) {
                const QString path = key->readString(QStringLiteral("String%1").arg(i)).trimmed();
                if (!path.isEmpty())
                    paths.append(path);
            }
        }
    } catch (const platform::RegistryError&) {
        // A read error drops what was read before it, so a partial list is replaced by the
        // built-in one, not used.
        paths.clear();
    }
    // Also reached by a missing key, a Count of 0 or nothing but blank strings.
    if (paths.isEmpty())
        paths = BuiltInPaths();
    std::lock_guard hold(lock_);
    paths_ = paths;
}

void TKlDefaultCounterList::Store(const QStringList& paths)
{
    {
        std::lock_guard hold(lock_);
        paths_ = paths;
    }
    // The count and its strings together: a crash never leaves a count
    // that names strings not yet written.
    platform::Registry::writeTogether(RegRoot::CurrentUser, [&] {
        RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, KeyPath);
        // Load reads only the strings below Count: with three paths stored, a String3 left from a
        // longer list is ignored.
        key.writeInteger(QStringLiteral("Count"), qint32(paths.size()));
        for (int i = 0; i < paths.size(); ++i)
            key.writeString(QStringLiteral("String%1").arg(i), paths[i]);
    });
}

QStringList TKlDefaultCounterList::Paths() const
{
    std::lock_guard hold(lock_);
    return paths_;
}

namespace {

std::mutex processListLock;
std::shared_ptr<TKlDefaultCounterList> processList;

std::shared_ptr<TKlDefaultCounterList> current()
{
    // The copied pointer keeps the list alive for the caller even when FreeDefaultCounterList runs
    // meanwhile.
    std::lock_guard hold(processListLock);
    return processList;
}

} // namespace

void CreateDefaultCounterList()
{
    auto list = std::make_shared<TKlDefaultCounterList>();
    // Loaded before it is published, so no reader meets a list that is still empty.
    list->Load();
    std::lock_guard hold(processListLock);
    processList = std::move(list);
}

void GetDefaultCounterList(QStringList& list)
{
    const auto defaults = current();
    list = defaults ? defaults->Paths() : QStringList();
}

void SetDefaultCounterList(const QStringList& list)
{
    if (const auto defaults = current())
        defaults->Store(list);
}

void FreeDefaultCounterList()
{
    std::lock_guard hold(processListLock);
    processList.reset();
}
