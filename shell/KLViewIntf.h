#pragma once
// What the main window uses of the view plug-in: the page factory, the
// connection objects and the view event.
#include "shell/Interface.h"

#include <QString>
#include <functional>
#include <memory>

class IKLConnection;
class QWidget;
class TBasePage;
class TPageDescriptors;

// Adds a counter of a server to the main window's live monitor.
using TViewEvent = std::function<void(const QString& serverName, const QString& counterPath, bool perSec)>;

class IKlView : public virtual IInterface {
public:
    virtual TViewEvent GetOnViewEvent() const = 0;
    virtual void SetOnViewEvent(TViewEvent handler) = 0;
    // A new connection object bound to connRef.
    virtual std::shared_ptr<IKLConnection> NewConnection(int connRef) = 0;
    // The plug-in's own connection (for dialogs and plug-ins); named apart
    // from IKLShell::GetConnection, which answers the page being built.
    virtual std::shared_ptr<IKLConnection> GetOwnConnection() const = 0;
    // The pages it makes by number (the main window's context holds them;
    // they outlive the plug-in's use). Unset, it makes none.
    virtual void SetPages(const TPageDescriptors* pages) = 0;
    // Makes the page of that number as a child of owner, working on
    // connection; null for a number no page is registered under.
    virtual TBasePage* CreatePage(int pageNo, QWidget* owner, std::shared_ptr<IKLConnection> connection) = 0;
    // Stops the page, then has it destroyed on the main thread; sets page
    // to null. Nothing happens for a null page.
    virtual void FreePage(TBasePage*& page) = 0;
    // The main window (its IKLShellExt is taken); null forgets it and stops
    // every shell event from reaching it.
    virtual void SetMainWindow(IInterface* window) = 0;
};
