#pragma once
// Requests to the monitor's main window from code that does not know it
// (the login dialog asks a hidden window to show itself first). The
// program body makes one and hands it to the login requests.
#include <QObject>

class TMonitorWindowEvents : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // The main window shows itself (restored from the tray) on this.
    void ShowMainWindowRequested();
};
