#pragma once
// Style providers of page controls ("Pages", "TopPages"), of the dial
// gauge ("Gauge") and of the standard labels, panels and shapes
// ("InfoHeader", "BottomPanel", "AttrLabel", "InfoLabel"). Names are
// compared ignoring case.
#include "ui/StyleRegistry.h"

// "Pages": framed tabs; "TopPages": tabs without a frame. Both track the
// mouse over the tabs. Styles QTabWidget only.
class TPCStyles : public IThemeElementMgr {
public:
    bool HandlesStyle(const QString& name) const override;
    void Refresh() override {}
    void ApplyStyle(const QString& name, QObject* control) override;
};

// "Gauge": window-coloured background, a blue arrow and a scale in the
// scheme's colours (fixed colours on an 8-bit display). Styles
// TSimpleGauge only.
class TGaugeStyles : public IThemeElementMgr {
public:
    bool HandlesStyle(const QString& name) const override;
    void Refresh() override {}
    void ApplyStyle(const QString& name, QObject* control) override;
};

// "InfoHeader" (a TShape): a darkened scheme background with a frame;
// "BottomPanel" (a panel: any frame that is not a label): the base colour;
// "AttrLabel" (a label): an opaque background lighter than the base;
// "InfoLabel" (a label): dark grey text. The base colour is the skin's
// window colour, or the button face on an 8-bit display.
class TStandardStyles : public IThemeElementMgr {
public:
    bool HandlesStyle(const QString& name) const override;
    void Refresh() override {}
    void ApplyStyle(const QString& name, QObject* control) override;
};
