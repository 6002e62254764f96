#pragma once
// The sub-pages of the Configuration page: plain forms the page shows one
// at a time beside its tree. Each kind of sub-page is made by a factory
// registered under its kind (the program body registers them into its
// console context, tests register stand-ins into their own), with the
// page's shell and connection; a kind without a factory shows nothing.
// The page shows a sub-page a node through Show, and routes print and
// export to it. Which tree groups use which kind:
//
//   kind          groups
//   General       "General"
//   Devices       "Devices"
//   Statistics    "Totals", statistics leaves
//   KnownObjects  Known Networks/Servers, Protocols, LAN/WAN Drivers
//   Parameters    "Parameters" (All, categories)
//   FileEdit      "Files" leaves
//   SearchPath    "Search Path"
//   LogViewer     "System Logs" leaves, "Abends"
//   Scripts       "Keyboard Scripts"
//   Scheduler     "Scheduled Commands"
//
// Header only, so that sub-page libraries need not link the page.
#include "foundation/KeyedRegistry.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>

class IKLConnection;
class IKLShell;

namespace subpage {
inline const QString General = QStringLiteral("General");
inline const QString Devices = QStringLiteral("Devices");
inline const QString Statistics = QStringLiteral("Statistics");
inline const QString KnownObjects = QStringLiteral("KnownObjects");
inline const QString Parameters = QStringLiteral("Parameters");
inline const QString FileEdit = QStringLiteral("FileEdit");
inline const QString SearchPath = QStringLiteral("SearchPath");
inline const QString LogViewer = QStringLiteral("LogViewer");
inline const QString Scripts = QStringLiteral("Scripts");
inline const QString Scheduler = QStringLiteral("Scheduler");
} // namespace subpage

// A node of the page's tree as a sub-page is shown it: where it is, the
// server, and what the page has worked out for it.
struct TConfigNode {
    QString path;    // the "\"-joined captions from the top ("Information\Memory\Cache")
    QString group;   // the group that chose the sub-page ("Totals", "Files", ...)
    QString caption; // the node's own caption (a SET category, "All" for every one)
    int connRef = 0;
    bool periodic = false; // shown again by the periodic refresh
    // A file or log leaf: its path on the server.
    QString serverPath;
    // A file: on the DOS partition; an NCF file, and whether the user may
    // run it.
    bool onDosPartition = false;
    bool ncfFile = false;
    bool mayExecute = false;
    // A known-objects leaf: 1 servers, 2 networks, 3 protocols, 4 drivers.
    int knownObjects = 0;
};

class TConfigSubPage : public QWidget {
public:
    explicit TConfigSubPage(QWidget* owner = nullptr, std::shared_ptr<IKLShell> shell = {},
                            std::shared_ptr<IKLConnection> connection = {})
        : QWidget(owner), shell_(std::move(shell)), connection_(std::move(connection))
    {
    }

    // The kind it was registered under (the page reuses a shown sub-page of
    // the kind it needs).
    virtual QString Kind() const = 0;
    // Shows (or shows again) what the node stands for.
    virtual void Show(const TConfigNode& node) {}
    // Known objects: whether a list is shown (the page exports it then).
    virtual bool HasData() const { return false; }

    // Print and export, asked only where the page routes them.
    virtual bool CanPrint() const { return false; }
    virtual void Print() {}
    virtual bool CanExport() const { return false; }
    virtual void Export(bool sendTo) {}

    // May be null (a sub-page made outside a page).
    const std::shared_ptr<IKLShell>& Shell() const { return shell_; }
    const std::shared_ptr<IKLConnection>& Connection() const { return connection_; }

private:
    std::shared_ptr<IKLShell> shell_;
    std::shared_ptr<IKLConnection> connection_;
};

// Makes a sub-page as a child of owner, handing it the page's shell and
// connection. A maker that needs neither may take the owner alone.
class TConfigSubPageFactory {
public:
    using Maker = std::function<TConfigSubPage*(QWidget* owner, std::shared_ptr<IKLShell> shell,
                                                std::shared_ptr<IKLConnection> connection)>;

    TConfigSubPageFactory() = default;
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, TConfigSubPageFactory> &&
                 std::is_invocable_r_v<TConfigSubPage*, F&, QWidget*, std::shared_ptr<IKLShell>,
                                       std::shared_ptr<IKLConnection>>)
    TConfigSubPageFactory(F maker) : maker_(std::move(maker))
    {
    }
    template <class F>
        requires std::is_invocable_r_v<TConfigSubPage*, F&, QWidget*>
    TConfigSubPageFactory(F maker)
        : maker_([maker = std::move(maker)](QWidget* owner, std::shared_ptr<IKLShell>,
                                            std::shared_ptr<IKLConnection>) mutable { return maker(owner); })
    {
    }

    explicit operator bool() const { return bool(maker_); }
    TConfigSubPage* operator()(QWidget* owner, std::shared_ptr<IKLShell> shell,
                               std::shared_ptr<IKLConnection> connection) const
    {
        return maker_(owner, std::move(shell), std::move(connection));
    }

private:
    Maker maker_;
};

// The factories by kind of one console run (its context holds them), main
// thread.
class TConfigSubPages {
public:
    TConfigSubPages() : table_(QStringLiteral("configuration sub-page registry")) {}

    // Throws EDuplicateRegistration for a kind registered before.
    void Register(const QString& kind, TConfigSubPageFactory factory) { table_.Add(kind, std::move(factory)); }
    // Null when no factory has that kind.
    TConfigSubPage* Create(const QString& kind, QWidget* owner, std::shared_ptr<IKLShell> shell = {},
                           std::shared_ptr<IKLConnection> connection = {}) const
    {
        const TConfigSubPageFactory* factory = table_.Find(kind);
        return factory && *factory ? (*factory)(owner, std::move(shell), std::move(connection)) : nullptr;
    }
    bool Has(const QString& kind) const { return table_.Contains(kind); }

private:
    TKeyedRegistry<QString, TConfigSubPageFactory> table_;
};
