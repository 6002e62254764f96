/*
 * Ties a panel to the editor window bound to it, reloading on a bind or a rebuilt chart and
 * reaching the window's chart manager and template by dynamic casts that yield null for other
 * editors.
 */
#include "reporter/editor/ToolPanel.h"

#include "reporter/model/ChartTemplate.h"
#include "reporter/view/StyleEditor.h"

TToolPanel::TToolPanel(QWidget* parent) : QWidget(parent) {}

TToolPanel::~TToolPanel() = default;

void TToolPanel::Bind(IStyleEditor* editor)
{
    editor_ = editor;
    Reload();
}

void TToolPanel::Unbind(IStyleEditor*)
{
    Bind(nullptr);
}

void TToolPanel::Notify(quint8 kind)
{
    if (editor_ && kind == tnRebuilt)
        Reload();
}

void TToolPanel::EndUpdate()
{
    if (updateCount_ > 0)
        --updateCount_;
}

void TToolPanel::Reload()
{
    // Load runs with the counter above 0, so a reload it sets off ends here instead of recursing.
    if (IsUpdating())
        return;
    TPanelUpdate update(*this);
    Load();
}

IChartManager* TToolPanel::ChartManager() const
{
    return dynamic_cast<IChartManager*>(editor_);
}

TChartDesc* TToolPanel::ChartDesc() const
{
    IChartManager* manager = ChartManager();
    return manager ? manager->GetChartDesc() : nullptr;
}

TChartTemplate* TToolPanel::ChartTemplate() const
{
    return dynamic_cast<TChartTemplate*>(ChartDesc());
}
