#pragma once
// What the editing popups and panels reach a chart window through: the
// chart's look and texts (IStyleEditor, every chart window) and its
// definition's series (IChartManager, the trend chart window).
#include <QString>
#include <QStringList>

#include <memory>

class IToolbox;
class TChart;
class TChartDesc;
class TChartSeries;
class TTrendChartStyle;
class TTSerie;

// Chart types of a definition.
enum TChartType : int { ctLine = 0, ctHorizBar = 1, ctVertBar = 2, ctPie = 3, ctArea = 4 };
// What the grid entry of a style says.
enum TChartGrid : int { cgNone = 0, cgLeft = 1, cgBottom = 2, cgBoth = 3 };

class IStyleEditor {
public:
    virtual ~IStyleEditor();
    virtual TChart* GetChart() = 0;
    virtual void NotifyChanged() = 0;
    virtual TChartSeries* GetSelectedSeries() = 0;
    // mode: how the style was chosen (1 own, 2 from the definition); file:
    // the style file it came from.
    virtual void ApplyChartStyle(TTrendChartStyle& style, int mode, const QString& file) = 0;
    virtual void StoreChartStyle(TTrendChartStyle& style) = 0;
    virtual void SetChartType(int type) = 0;
    virtual int GetChartType() const = 0;
    virtual QString GetTitle() const = 0;
    virtual void SetTitleLines(const QStringList& lines) = 0;
    virtual QStringList GetTitleLines() const = 0;
    virtual void SetFooterLines(const QStringList& lines) = 0;
    virtual QStringList GetFooterLines() const = 0;
    virtual void StoreSettings(bool toTemplate) = 0;
    virtual void SetToolManager(std::shared_ptr<IToolbox> manager) = 0;
    virtual QString GetBackgroundImage() const = 0;
    virtual void SetBackgroundImage(const QString& name) = 0;
};

class IChartManager : public virtual IStyleEditor {
public:
    virtual TTSerie* FindSerie(const TChartSeries* series) const = 0;
    virtual TChartDesc* GetChartDesc() const = 0;
    virtual void AddSerie(std::unique_ptr<TTSerie> entry) = 0;
    virtual void DeleteSerie(int index) = 0;
    virtual void UpdateSerie(TTSerie* entry, bool recreate) = 0;
    virtual void SelectSerie(int index) = 0;
    virtual void ExchangeSeries(int a, int b) = 0;
    virtual bool HasData() const = 0;
    virtual int GetMultiBar() const = 0;
    virtual void SetMultiBar(int value) = 0;
    virtual void RefreshChart() = 0;
};
