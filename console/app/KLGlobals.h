#pragma once
// The console's process-wide objects: the main registry store in which
// its windows keep their state, and BackServer, the job server of one
// work thread that runs the main window's connect job. Made by the first
// use (the program body makes it before any window), freed at the end.
#include "platform/Registry.h"

#include <QPointer>
#include <QString>

#include <memory>

class QObject;
class TJobSrv;

// HKEY_CURRENT_USER "Software\Tovik\Kalmora\7.0": a section per window.
class TMainRegistryStorage {
public:
    static constexpr platform::RegRoot Root = platform::RegRoot::CurrentUser;

    QString KeyName() const { return QStringLiteral("Software\\Tovik\\Kalmora\\7.0"); }
    // The key of a section ("Main Form\NavBar"), created when missing; the
    // store's own key for an empty section.
    platform::RegistryKey Section(const QString& section = {}) const;
};

class TGlobals {
public:
    static TGlobals& Instance();
    static bool Exists();
    // Frees the instance (the job server's threads first).
    static void Free();

    TGlobals(const TGlobals&) = delete;
    TGlobals& operator=(const TGlobals&) = delete;
    ~TGlobals();

    const TMainRegistryStorage& MainRegistryStorage() const { return registryStorage_; }
    const std::shared_ptr<TJobSrv>& BackServer() const { return backServer_; }
    // The disk pages' shell browser, owned by the main window.
    QObject* ShellBrowser() const { return shellBrowser_; }
    void SetShellBrowser(QObject* browser) { shellBrowser_ = browser; }

private:
    TGlobals();

    TMainRegistryStorage registryStorage_;
    std::shared_ptr<TJobSrv> backServer_;
    QPointer<QObject> shellBrowser_;
};
