#pragma once
// The template editor's tool manager: "Default" in the chart texts panel
// gives the chart the template's own default style through it.
#include "reporter/view/ToolManager.h"

#include <functional>

class TReportToolManager : public TToolManager {
public:
    std::function<void(IStyleEditor* editor)> OnApplyDefaultStyle;

protected:
    void DoApplyDefaultStyle(IStyleEditor* editor) override
    {
        if (OnApplyDefaultStyle)
            OnApplyDefaultStyle(editor);
    }
};
