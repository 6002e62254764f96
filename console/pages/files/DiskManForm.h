#pragma once
// What the viewer and editor windows use of the disk manager page that
// owns them.
class QWidget;

class IDiskManForm {
public:
    virtual ~IDiskManForm() = default;
    // Checks or unchecks the page's "Quick View".
    virtual void SetQuickView(bool on) = 0;
    // The control the windows dock into.
    virtual QWidget* GetDockSite() = 0;
    // Opens the details pane on its last details tab.
    virtual void ShowViewerPane() = 0;
};
