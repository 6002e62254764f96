/*
 * Joins plug-in hubs to a registry. Adding a hub registers its names there under one shared
 * factory; a lookup then runs from the registry through that factory to the registry's manager,
 * and on to the hub recorded for the name.
 */
#include "shell/IntfPluginMgr.h"

#include <QCoreApplication>
#include <QFileInfo>

std::shared_ptr<IInterface> TIntfPluginHub::GetIntf(const QString& name)
{
    return table_.GetIntf(name);
}

void TIntfPluginHub::GetIntfNames(QStringList& list)
{
    table_.GetNames(list);
}

std::shared_ptr<IInterface> RegisterPlugin(TIntfRegList& table)
{
    auto hub = std::make_shared<TIntfPluginHub>(table);
    // Without an application object the path is empty, and so is the plug-in id.
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    hub->SetPluginId(QFileInfo(program).fileName());
    hub->SetPluginVersion(QStringLiteral("1.0"));
    return hub;
}

TIntfPluginMgr::TIntfPluginMgr(TIntfRegList* registry)
{
    if (!registry) {
        ownedRegistry_ = std::make_unique<TIntfRegList>();
        registry = ownedRegistry_.get();
    }
    registry_ = registry;
    registry_->SetManager(this);
}

TIntfPluginMgr::~TIntfPluginMgr()
{
    // Another manager may have taken the registry over since; its link must stay. A registry
    // passed in must still be alive here.
    if (registry_->Manager() == this)
        registry_->SetManager(nullptr);
}

void TIntfPluginMgr::AddHub(std::shared_ptr<IInterface> hub)
{
    if (!hub)
        return;
    plugins_.append(std::move(hub));
    RefreshIntfs();
}

void TIntfPluginMgr::RefreshIntfs()
{
    // A copy keeps the loop valid if a hub adds another hub while it is asked for its names.
    const auto plugins = plugins_;
    for (const auto& plugin : plugins)
        CollectPluginIntfs(plugin);
}

void TIntfPluginMgr::CollectPluginIntfs(const std::shared_ptr<IInterface>& plugin)
{
    const auto hub = std::dynamic_pointer_cast<IIntfPluginHub>(plugin);
    if (!hub)
        return;
    QStringList names;
    hub->GetIntfNames(names);
    for (const QString& name : names) {
        // The first hub that offered a name keeps it.
        const QString key = name.toCaseFolded();
        if (!names_.contains(key))
            names_.insert(key, hub);
        // Refused when the name is already registered, so a factory put there directly wins over
        // the hub's.
        registry_->RegisterFactory(name, PluginIntfFactory);
    }
}

std::shared_ptr<IIntfPluginHub> TIntfPluginMgr::HubOf(const QString& name) const
{
    return names_.value(name.toCaseFolded());
}

std::shared_ptr<IInterface> TIntfPluginMgr::AskHub(const QString& name)
{
    const QString key = name.toCaseFolded();
    if (lookingUp_.contains(key))
        return nullptr;
    const auto hub = HubOf(name);
    if (!hub)
        return nullptr;
    // The names form a stack: looking up B from within A gives [A, B]. The destructor removes the
    // innermost one even when the hub throws.
    lookingUp_.append(key);
    struct Done {
        QStringList& lookingUp;
        ~Done() { lookingUp.removeLast(); }
    } done{lookingUp_};
    return hub->GetIntf(name);
}

void PluginIntfFactory(TIntfRegList& registry, const QString& name, std::shared_ptr<IInterface>& intf)
{
    TIntfPluginMgr* manager = registry.Manager();
    intf = manager ? manager->AskHub(name) : nullptr;
}
