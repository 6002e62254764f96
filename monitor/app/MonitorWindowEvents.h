#pragma once
// Requests to the monitor's main window from code that does not know it
// (the login dialog asks a hidden window to show itself first).
#include <QObject>

class TMonitorWindowEvents : public QObject {
    Q_OBJECT
public:
    static TMonitorWindowEvents& Instance();

Q_SIGNALS:
    // The main window shows itself (restored from the tray) on this.
    void ShowMainWindowRequested();
};
