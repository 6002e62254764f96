#pragma once
// TBasePage: the base of every server page of the console. The main window
// knows pages only through these operations; a page reaches the shell and
// the shared server connection through the two it is constructed with.
//
// Pages are owned by the main window (their parent widget) and destroyed on
// the main thread only, through IKlView::FreePage. Background work of a page
// never holds the page: it holds a TPageTicket, taken on the main thread
// when the work starts, and hands its results over through it.
#include "shell/KLShell.h"
#include "foundation/MainThreadDispatcher.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class IKLConnection;
class QAction;
class TConsoleOptions;
struct TOptionGlobals;
class QTabWidget;
class QToolBar;
class TBasePage;

// The page a result is meant for, as the worker carries it: the page's
// guard, its generation and the server reference when the work started.
class TPageTicket {
public:
    TPageTicket() = default;
    // Any thread: queues call for the main thread, where it runs only when
    // the page still exists, has not moved to a new generation and still
    // works on the same server reference. Dropped otherwise.
    void Post(std::function<void()> call) const;
    // Main thread: whether a result delivered now would be taken.
    bool IsCurrent() const;

    std::uint64_t Generation() const { return generation_; }
    int ConnRef() const { return connRef_; }

private:
    friend class TBasePage;
    PostGuard guard_;
    TBasePage* page_ = nullptr;
    std::uint64_t generation_ = 0;
    int connRef_ = 0;
};

class TBasePage : public QWidget {
    Q_OBJECT
public:
    // The shell may be null (a page built before the view plug-in exists):
    // the base then skips its shell calls.
    TBasePage(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection);
    ~TBasePage() override;

    std::shared_ptr<IKLShell> Shell() const { return shell_; }
    // The console's options, through the shell; a page without a shell
    // keeps default ones of its own.
    TConsoleOptions& Options();
    // The values copied from the options, the same way.
    TOptionGlobals& OptionGlobals();
    // The page's connection; when none is set yet, the shell's connection is
    // taken first. May be null.
    std::shared_ptr<IKLConnection> GetConnection();
    // Replaces the connection; starts a new generation.
    void SetConnection(std::shared_ptr<IKLConnection> connection);
    // The connection's server name and reference; empty and 0 without one.
    QString ServerName();
    std::uint32_t ConnRefValue();
    // Applies the "Pages" style set to a tab control of the page.
    void ApplyPagesStyle(QTabWidget* pageControl);

    // Main thread. Results of work started before are dropped from now on
    // (the main window calls it when it rebinds the shared connection).
    void NewGeneration();
    std::uint64_t PageGeneration() const { return generation_; }
    // Main thread: the ticket for work that starts now.
    TPageTicket Ticket();

    // The page's two bars, looked up by object name among its children: "Bar"
    // joins the main window's "MainBar" while the page is shown;
    // "MergeBar" joins "ToolBar" when the page merges it.
    static const char* const kBarName;
    static const char* const kMergeBarName;
    // The page's bar of that name, made (hidden: the main window shows its
    // items) on first use.
    QToolBar* PageBar(const char* name);

    // --- page operations, in order ---------------------------------------
    // Merge or take out the "MergeBar" of component (the page or a sub-page).
    virtual void MergeToolbar(QObject* component);
    virtual void UnmergeToolbar(QObject* component);
    // Re-read everything the page shows for its current connection.
    virtual void ReloadData() = 0;
    // Bring the page up to date; periodic calls come from the update timer.
    virtual void Refresh(bool periodic) = 0;
    virtual bool CanPrint() = 0;
    virtual bool CanExport(); // false
    virtual void OptionsChanged(); // nothing
    virtual void Print(QObject* sender) = 0;
    virtual void Export(QObject* sender, bool sendTo); // nothing
    // True when the page handled the main window's command itself.
    virtual bool ExecuteCommand(int commandId); // false
    // Ends all background work of the page and waits for it.
    virtual void Stop(); // nothing
    virtual void HidePopups(); // nothing
    // Kind 0: the navigation panel; 1: the header panel; otherwise null (as
    // set by SetPageControls; null until then).
    virtual QWidget* GetPageControl(std::uint8_t kind);
    virtual void ApplyStyles() = 0;

    // Fires activated once the view plug-in has made the page.
    void Activate() { Q_EMIT activated(); }

Q_SIGNALS:
    void activated();

protected:
    // The panels the main window takes into its navigator and above the
    // page while the page is shown.
    void SetPageControls(QWidget* navigationPanel, QWidget* headerPanel);

private:
    std::shared_ptr<IKLShell> shell_;
    std::unique_ptr<TConsoleOptions> ownOptions_;
    std::unique_ptr<TOptionGlobals> ownOptionGlobals_;
    std::shared_ptr<IKLConnection> connection_;
    std::uint64_t generation_ = 1;
    QPointer<QWidget> navigationPanel_;
    QPointer<QWidget> headerPanel_;
};
