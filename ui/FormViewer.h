#pragma once
// A panel that shows one embedded form or control at a time (the console's
// page area, header and information panels). Setting Active hides the
// control shown before and shows the new one filling the panel; a form
// becomes a plain child without frame. The menus of a hosted main window
// are merged into MainMenu while it is shown. A control that is replaced,
// or hosted when the viewer is destroyed, goes back (hidden) to the parent
// and window flags it had before: the viewer never owns what it shows.
#include <QPointer>
#include <QWidget>

#include <functional>

#include <QMenuBar>

class TFormViewer : public QWidget {
    Q_OBJECT
public:
    explicit TFormViewer(QWidget* parent = nullptr);
    ~TFormViewer() override;

    QWidget* Active() const { return active_; }
    // The viewer's own parent is refused (the viewer stays empty).
    void SetActive(QWidget* control);

    // Not owned.
    QMenuBar* MainMenu() const { return mainMenu_; }
    void SetMainMenu(QMenuBar* menu) { mainMenu_ = menu; }
    // The parent shows through the panel (no background of its own).
    bool ViewerTransparent() const { return transparent_; }
    void SetViewerTransparent(bool on);
    // Kept for forms that set it; Qt widgets hold no system resources to
    // give back while hidden.
    bool ProtectResources = false;

    // Called with the viewer after it shows another control (the
    // console's main window sets it).
    static std::function<void(TFormViewer*)> FormViewerActivated;

Q_SIGNALS:
    // The control about to be hidden (a form may save its state).
    void deactivating(QWidget* control);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Merge(QWidget* control);
    void Unmerge();
    // Hides the hosted control and gives it back to its former parent.
    void Release();

    QPointer<QWidget> active_;
    QPointer<QWidget> formerParent_;
    Qt::WindowFlags formerFlags_;
    QPointer<QMenuBar> mainMenu_;
    QList<QAction*> merged_;
    bool transparent_ = false;
};
