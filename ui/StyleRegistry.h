#pragma once
// Named styles: forms and pages never colour their grids, page controls,
// gauges, labels and charts themselves; they ask for a style by name
// ("DefStyleSheet", "Pages", "Gauge", "Chart.Default" ...) and the first
// registered provider that knows the name applies it. A control of a kind
// the provider does not style is left alone, and so is every control when
// no provider knows the name.
//
// The process-wide registry holds, in this order, the grid, page control,
// gauge and standard-control providers, then the chart styles, then the
// line-chart styles; it is filled on first use and refreshes its providers
// whenever the visual theme is initialised (InitVisualTheme).
#include <QString>

#include <memory>
#include <vector>

class QObject;

// A style provider.
class IThemeElementMgr {
public:
    virtual ~IThemeElementMgr() = default;
    // Whether the provider knows the style name.
    virtual bool HandlesStyle(const QString& name) const = 0;
    // Recomputes what the provider derives from the system colours.
    virtual void Refresh() = 0;
    // Applies the style to the control; controls of other kinds are ignored.
    virtual void ApplyStyle(const QString& name, QObject* control) = 0;
};

class TStyleRegistry {
public:
    void Register(std::shared_ptr<IThemeElementMgr> provider);
    void Unregister(const IThemeElementMgr* provider);
    int Count() const { return int(providers_.size()); }
    IThemeElementMgr* Provider(int index) const;
    // The first provider that handles the name, or null.
    IThemeElementMgr* FindProvider(const QString& name) const;
    // False when no provider handles the name.
    bool ApplyStyle(const QString& name, QObject* control) const;
    void Refresh() const;

private:
    std::vector<std::shared_ptr<IThemeElementMgr>> providers_;
};

// The process-wide registry (main thread), with the suite's providers.
TStyleRegistry& StyleRegistry();

void ApplyStyle(const QString& name, QObject* control);
void RegisterStyleProvider(std::shared_ptr<IThemeElementMgr> provider);
void RefreshStyleProviders();

// Fill a registry with the suite's providers: grid, page control, gauge
// and standard styles; chart styles; line-chart styles.
void RegisterStyleProviders(TStyleRegistry& registry);
void RegisterChartStyleProvider(TStyleRegistry& registry);
void RegisterG32ChartStyleProvider(TStyleRegistry& registry);
