/*
 * Maps upper-cased names to sources and puts one shared provider in front of each, made when
 * GetProvider first asks for it. An unknown name goes to the registered source providers, and a
 * source made by one of them is stored like a registered one. When a provider's last subscriber
 * leaves, its callback reaches Released, which drops the provider and, for an autoRemove entry,
 * the source with it. lock_ guards the map and providersLock_ the list of source providers.
 */
#include "monitor/datalists/DataListServer.h"

#include "monitor/datalists/DataProviders.h"

#include <algorithm>

TDataListServer::SrcInfo::~SrcInfo()
{
    // Clients may still hold the provider, so it is told to let go of the source.
    if (provider)
        provider->Detach();
}

TDataListServer::~TDataListServer() = default;

void TDataListServer::RegisterSourceProvider(const DataListSourceProviderPtr& provider)
{
    std::lock_guard guard(providersLock_);
    if (provider && std::find(providers_.begin(), providers_.end(), provider) == providers_.end())
        providers_.push_back(provider);
}

void TDataListServer::UnregisterSourceProvider(const DataListSourceProviderPtr& provider)
{
    std::lock_guard guard(providersLock_);
    providers_.erase(std::remove(providers_.begin(), providers_.end(), provider), providers_.end());
}

void TDataListServer::RegisterSource(const QString& name, const DataListSourcePtr& source, bool snapshot)
{
    std::lock_guard guard(lock_);
    auto& slot = sources_[Key(name)];
    // The first registration of a name wins: with "Jobs" present, "JOBS" is ignored.
    if (slot)
        return;
    slot = std::make_unique<SrcInfo>();
    slot->name = name;
    slot->source = source;
    slot->snapshot = snapshot;
}

void TDataListServer::UnregisterSource(const QString& name)
{
    SrcInfoPtr entry;
    {
        std::lock_guard guard(lock_);
        const auto it = sources_.find(Key(name));
        if (it == sources_.end())
            return;
        entry = std::move(it->second);
        sources_.erase(it);
    }
    // Destroyed (its provider detached) outside the lock.
    entry.reset();
}

void TDataListServer::MakeProvider(SrcInfo& info)
{
    // Held weakly, so a provider that outlives the server releases into nothing. weak_from_this
    // needs a server owned by a shared_ptr; without one the weak pointer is empty and Released is
    // not reached.
    std::weak_ptr<TDataListServer> weak = weak_from_this();
    ProviderReleaseCallback callback = [weak](ICommonDataProvider* provider) {
        if (const auto server = weak.lock())
            server->Released(provider);
    };
    if (info.snapshot)
        info.provider = std::make_shared<TSimpleDataProvider>(info.name, std::move(callback), info.source);
    else
        info.provider = TCachedDataProvider::Create(info.name, std::move(callback), info.source);
}

DataProviderPtr TDataListServer::GetProvider(const QString& name)
{
    std::lock_guard guard(lock_);
    const auto it = sources_.find(Key(name));
    if (it != sources_.end()) {
        if (!it->second->provider)
            MakeProvider(*it->second);
        return it->second->provider;
    }
    // Copied so that providersLock_, which is not recursive, is free while CreateSource runs.
    std::vector<DataListSourceProviderPtr> providers;
    {
        std::lock_guard providersGuard(providersLock_);
        providers = providers_;
    }
    for (const auto& provider : providers) {
        DataListSourcePtr source;
        bool autoRemove = false;
        bool snapshot = false;
        // The first source provider, in registration order, to hand over a source decides; true
        // with a null source counts as a refusal.
        if (!provider->CreateSource(name, source, autoRemove, snapshot) || !source)
            continue;
        auto info = std::make_unique<SrcInfo>();
        info->name = name;
        info->source = source;
        info->snapshot = snapshot;
        info->autoRemove = autoRemove;
        MakeProvider(*info);
        DataProviderPtr answer = info->provider;
        sources_[Key(name)] = std::move(info);
        return answer;
    }
    return nullptr;
}

// -1 means an unknown name; 0 a known one without a provider or without subscribers.
int TDataListServer::GetSubscriberCount(const QString& name)
{
    std::lock_guard guard(lock_);
    const auto it = sources_.find(Key(name));
    if (it == sources_.end())
        return -1;
    return it->second->provider ? it->second->provider->SubscriberCount() : 0;
}

void TDataListServer::Released(ICommonDataProvider* provider)
{
    // Both are declared ahead of the guard, so what they hold is destroyed after the guard has
    // gone.
    SrcInfoPtr gone;
    DataProviderPtr dropped;
    {
        std::lock_guard guard(lock_);
        for (auto it = sources_.begin(); it != sources_.end(); ++it) {
            if (it->second->provider.get() != provider)
                continue;
            if (it->second->autoRemove) {
                gone = std::move(it->second);
                sources_.erase(it);
            } else {
                dropped = std::move(it->second->provider);
            }
            break;
        }
    }
    // Outside the lock: a later GetProvider makes a fresh provider over the
    // same source.
    if (dropped)
        dropped->Detach();
    gone.reset();
}

std::shared_ptr<TDataListServer> DataListServer()
{
    static const auto server = std::make_shared<TDataListServer>();
    return server;
}
