#pragma once
// The base of the template editor's panels: a tool of the editor's tool
// manager bound to the chart window that has the focus. While the update
// counter is above 0 a panel neither reloads nor writes back, so showing
// a chart's values never changes the chart.
#include "reporter/view/ToolManager.h"

#include <QWidget>

class IChartManager;
class TChartDesc;
class TChartTemplate;

class TToolPanel : public QWidget, public IToolbox {
    Q_OBJECT
public:
    explicit TToolPanel(QWidget* parent = nullptr);
    ~TToolPanel() override;

    // IToolbox: Bind keeps the editor and reloads, Unbind binds none,
    // Notify reloads on a rebuilt chart.
    void Bind(IStyleEditor* editor) override;
    void Unbind(IStyleEditor* editor) override;
    void Notify(quint8 kind) override;
    bool IsUpdating() const override { return updateCount_ > 0; }
    void BeginUpdate() override { ++updateCount_; }
    void EndUpdate() override;
    void Reload() override;

    IStyleEditor* Editor() const { return editor_; }
    // The bound trend chart window and its definition (template), if any.
    IChartManager* ChartManager() const;
    TChartDesc* ChartDesc() const;
    TChartTemplate* ChartTemplate() const;

protected:
    // Shows the bound editor's values (or the defaults); runs outside
    // updates only, inside an update of its own.
    virtual void Load() = 0;

private:
    IStyleEditor* editor_ = nullptr;
    int updateCount_ = 0;
};

// Runs a block inside a panel's update.
class TPanelUpdate {
public:
    explicit TPanelUpdate(TToolPanel& panel) : panel_(panel) { panel_.BeginUpdate(); }
    ~TPanelUpdate() { panel_.EndUpdate(); }
    TPanelUpdate(const TPanelUpdate&) = delete;
    TPanelUpdate& operator=(const TPanelUpdate&) = delete;

private:
    TToolPanel& panel_;
};
