/*
 * Connects the fit and step commands to a page view manager, reads zoom text back into it and
 * shows its state on the box and buttons. A command changes the manager first and calls shown
 * afterwards, so a refresh made there reads the new state. A fit entry from the box triggers its
 * action and takes that same path, while a typed per cent goes straight to SetZoom and shown is
 * not called.
 */
#include "reporter/view/ZoomActions.h"

#include "reporter/view/ReportChartManager.h"
#include "reporter/view/ZoomSteps.h"

#include <QAction>
#include <QComboBox>

void ConnectZoomActions(const std::function<TPgvReportChartManager*()>& manager, const TZoomActions& actions,
                        const std::function<void()>& shown)
{
    actions.FitPage->setCheckable(true);
    actions.FitWidth->setCheckable(true);
    QObject::connect(actions.FitPage, &QAction::triggered, actions.FitPage, [manager, shown] {
        manager()->SetFitMode(fmFitPage);
        shown();
    });
    QObject::connect(actions.FitWidth, &QAction::triggered, actions.FitWidth, [manager, shown] {
        manager()->SetFitMode(fmFitWidth);
        shown();
    });
    QObject::connect(actions.ZoomIn, &QAction::triggered, actions.ZoomIn, [manager, shown] {
        manager()->SetZoom(ZoomInFactor(manager()->Zoom()));
        shown();
    });
    QObject::connect(actions.ZoomOut, &QAction::triggered, actions.ZoomOut, [manager, shown] {
        manager()->SetZoom(ZoomOutFactor(manager()->Zoom()));
        shown();
    });
}

bool ApplyZoomText(TPgvReportChartManager& manager, const TZoomActions& actions, const QString& text,
                   const std::function<void(const QString&)>& showError)
{
    const QStringList entries = ZoomEntries();
    // The fit entries are matched by place in ZoomEntries, last and last but one, so new entries
    // must go in front of them.
    if (text == entries.last()) {
        actions.FitWidth->trigger();
        return true;
    }
    if (text == entries.at(entries.size() - 2)) {
        actions.FitPage->trigger();
        return true;
    }
    const double zoom = ZoomOfText(text);
    if (!ZoomAccepted(zoom)) {
        showError(MagnificationMessage());
        return false;
    }
    // The limits are checked on the uncut value; "125.7%" passes as 1.257 and is set as 1.25.
    manager.SetZoom(CutZoom(zoom));
    return true;
}

void ShowZoom(const TPgvReportChartManager& manager, const TZoomActions& actions, QComboBox* box)
{
    if (box)
        box->setCurrentText(ZoomText(manager.Zoom()));
    // Triggering a checkable action flips its check, so the state is set again from the mode.
    // setChecked does not emit triggered, so the fit slots do not run a second time.
    actions.FitPage->setChecked(manager.FitMode() == fmFitPage);
    actions.FitWidth->setChecked(manager.FitMode() == fmFitWidth);
}
