#pragma once
// Plug-in hubs and the manager that collects their interface names. A hub
// publishes the names of its program's table; the manager's registry then
// serves each name through PluginIntfFactory, which asks the first hub
// that offered it. Nothing is ever loaded from disk: the console's only hub
// is its own, made by RegisterPlugin over the table of its run.
#include "shell/IntfRegistry.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class IIntfPluginHub : public virtual IInterface {
public:
    virtual std::shared_ptr<IInterface> GetIntf(const QString& name) = 0;
    // Adds every name the hub serves.
    virtual void GetIntfNames(QStringList& list) = 0;
};

// A hub over a program's table of registered interfaces, which outlives it.
class TIntfPluginHub : public IIntfPluginHub {
public:
    explicit TIntfPluginHub(TIntfRegList& table) : table_(table) {}

    std::shared_ptr<IInterface> GetIntf(const QString& name) override;
    void GetIntfNames(QStringList& list) override;

    QString PluginId() const { return pluginId_; }
    void SetPluginId(const QString& id) { pluginId_ = id; }
    QString PluginVersion() const { return pluginVersion_; }
    void SetPluginVersion(const QString& version) { pluginVersion_ = version; }

private:
    TIntfRegList& table_;
    QString pluginId_;
    QString pluginVersion_;
};

// The program's own hub over table (which must outlive it): its id the
// program's file name, version "1.0". The caller owns it.
std::shared_ptr<IInterface> RegisterPlugin(TIntfRegList& table);

class TIntfPluginMgr {
public:
    // Over the given registry, or a registry of its own when null.
    explicit TIntfPluginMgr(TIntfRegList* registry = nullptr);
    ~TIntfPluginMgr();
    TIntfPluginMgr(const TIntfPluginMgr&) = delete;
    TIntfPluginMgr& operator=(const TIntfPluginMgr&) = delete;

    TIntfRegList& Registry() { return *registry_; }
    bool OwnsRegistry() const { return ownedRegistry_ != nullptr; }

    // Takes the hub over and collects its names.
    void AddHub(std::shared_ptr<IInterface> hub);
    void RefreshIntfs();
    // A plug-in without IIntfPluginHub is skipped.
    void CollectPluginIntfs(const std::shared_ptr<IInterface>& plugin);
    // The hub that first offered name (names ignore case), or null.
    std::shared_ptr<IIntfPluginHub> HubOf(const QString& name) const;
    int PluginCount() const { return int(plugins_.size()); }
    // What name's hub serves; null for a name without hub and for a name
    // this manager is already looking up (a hub that asks this manager's
    // registry for the name it is serving would come back for ever).
    std::shared_ptr<IInterface> AskHub(const QString& name);

private:
    std::unique_ptr<TIntfRegList> ownedRegistry_;
    TIntfRegList* registry_;
    QList<std::shared_ptr<IInterface>> plugins_;
    QMap<QString, std::shared_ptr<IIntfPluginHub>> names_; // case-folded name -> first hub
    QStringList lookingUp_; // case-folded names, innermost last
};

// The factory of every name a manager collected: asks the hub of the name,
// when registry belongs to a manager; null otherwise.
void PluginIntfFactory(TIntfRegList& registry, const QString& name, std::shared_ptr<IInterface>& intf);
