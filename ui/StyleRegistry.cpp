/*
 * Keeps an ordered list of style providers and sends each style request to the first one that
 * knows the name. The free functions work on one process-wide registry, which StyleRegistry()
 * builds on first use and hooks into OnVisualThemeChanged, so that InitVisualTheme ends in a
 * refresh of the providers.
 */
#include "ui/StyleRegistry.h"

#include "ui/ChartStyleProviders.h"
#include "ui/ControlStyles.h"
#include "ui/GridStyles.h"
#include "ui/SkinManager.h"

#include <algorithm>

void TStyleRegistry::Register(std::shared_ptr<IThemeElementMgr> provider)
{
    // Null is dropped here, which lets the loops below call each provider without a test.
    if (provider)
        providers_.push_back(std::move(provider));
}

void TStyleRegistry::Unregister(const IThemeElementMgr* provider)
{
    std::erase_if(providers_, [provider](const auto& p) { return p.get() == provider; });
}

IThemeElementMgr* TStyleRegistry::Provider(int index) const
{
    return index >= 0 && index < Count() ? providers_[std::size_t(index)].get() : nullptr;
}

IThemeElementMgr* TStyleRegistry::FindProvider(const QString& name) const
{
    for (const auto& provider : providers_)
        if (provider->HandlesStyle(name))
            return provider.get();
    return nullptr;
}

bool TStyleRegistry::ApplyStyle(const QString& name, QObject* control) const
{
    IThemeElementMgr* provider = FindProvider(name);
    if (!provider)
        return false;
    // With a null control the call still returns true, so it can be used to ask whether a name is
    // known.
    if (control)
        provider->ApplyStyle(name, control);
    return true;
}

void TStyleRegistry::Refresh() const
{
    // A copy: a provider may register another while it refreshes.
    const auto providers = providers_;
    // The copied shared pointers also keep a provider alive if it is unregistered during the loop.
    for (const auto& provider : providers)
        provider->Refresh();
}

TStyleRegistry& StyleRegistry()
{
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static TStyleRegistry* registry = [] {
        auto* r = new TStyleRegistry;
        RegisterStyleProviders(*r);
        RegisterChartStyleProvider(*r);
        RegisterG32ChartStyleProvider(*r);
        // Keep whatever else listens to theme changes.
        OnVisualThemeChanged = [previous = OnVisualThemeChanged] {
            if (previous)
                previous();
            RefreshStyleProviders();
        };
        return r;
    }();
    return *registry;
}

void ApplyStyle(const QString& name, QObject* control) { StyleRegistry().ApplyStyle(name, control); }

void RegisterStyleProvider(std::shared_ptr<IThemeElementMgr> provider) { StyleRegistry().Register(std::move(provider)); }

void RefreshStyleProviders() { StyleRegistry().Refresh(); }

// Takes the registry as a parameter because it runs inside the initialiser of StyleRegistry();
// calling that function from here would re-enter the unfinished static.
void RegisterStyleProviders(TStyleRegistry& registry)
{
    registry.Register(std::make_shared<TGridStyles>());
    registry.Register(std::make_shared<TPCStyles>());
    registry.Register(std::make_shared<TGaugeStyles>());
    registry.Register(std::make_shared<TStandardStyles>());
}

void RegisterChartStyleProvider(TStyleRegistry& registry) { registry.Register(std::make_shared<TChartStyles>()); }

void RegisterG32ChartStyleProvider(TStyleRegistry& registry)
{
    registry.Register(std::make_shared<TG32ChartsStyles>());
}
