#pragma once
// The zoom commands the report window and the template editor share: Fit
// Page, Fit Width, Zoom In and Zoom Out on the page view, the zoom box's
// text read back, and the box and buttons showing the zoom.
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class TPgvReportChartManager;

struct TZoomActions {
    QAction* FitPage = nullptr;
    QAction* FitWidth = nullptr;
    QAction* ZoomIn = nullptr;
    QAction* ZoomOut = nullptr;
};

// Each action works the manager (asked for when it runs: the window makes
// its actions before its page view), then shown runs (the box follows).
void ConnectZoomActions(const std::function<TPgvReportChartManager*()>& manager, const TZoomActions& actions,
                        const std::function<void()>& shown);
// "Fit Width" and "Fit Page" run their actions; another text is read as
// per cent and set when within the limits, else the magnification
// message goes to showError. False when the text was refused.
bool ApplyZoomText(TPgvReportChartManager& manager, const TZoomActions& actions, const QString& text,
                   const std::function<void(const QString&)>& showError);
// The box (when made) shows the zoom; the fit buttons are down while their
// mode is on.
void ShowZoom(const TPgvReportChartManager& manager, const TZoomActions& actions, QComboBox* box);
