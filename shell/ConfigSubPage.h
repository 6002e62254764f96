#pragma once
// The sub-pages of the Configuration page: plain forms the page shows one
// at a time beside its tree and drives through these calls. Each kind of
// sub-page is made by a factory registered under its kind (the program body
// registers them, tests register stand-ins); a kind without a factory shows
// nothing. Which tree groups use which kind:
//
//   kind          groups                            calls the page makes
//   General       "General"                         Build
//   Devices       "Devices"                         Fill, CanExport/Export
//   Statistics    "Totals", statistics leaves       SetStatistics, Print, Export
//   KnownObjects  Known Networks/Servers,           SetKind, HasData, Export
//                 Protocols, LAN/WAN Drivers
//   Parameters    "Parameters" (All, categories)    Load, Print, Export
//   FileEdit      "Files" leaves                    SetNcfMode, SetMayExecute,
//                                                   OpenFile, Print
//   SearchPath    "Search Path"                     Load
//   LogViewer     "System Logs" leaves, "Abends"    OpenLog, CanPrint, Print,
//                                                   CanExport, Export
//   Scripts       "Keyboard Scripts"                SetConnRef, CanPrint, Print
//   Scheduler     "Scheduled Commands"              SetConnRef, CanPrint, Print
//
// Header only, so that sub-page libraries need not link the page.
#include "foundation/KeyedRegistry.h"

#include <QString>
#include <QWidget>

#include <functional>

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

class TConfigSubPage : public QWidget {
public:
    explicit TConfigSubPage(QWidget* owner = nullptr) : QWidget(owner) {}

    // The kind it was registered under (the page reuses a shown sub-page of
    // the kind it needs).
    virtual QString Kind() const = 0;

    // General: fills every value for the server.
    virtual void Build(int connRef) {}
    // Devices: rebuilds the device tree.
    virtual void Fill(int connRef) {}
    // Statistics: the statistics named by the node's path or caption.
    virtual void SetStatistics(int connRef, const QString& name) {}
    // Known objects: kind 1 servers, 2 networks, 3 protocols, 4 drivers.
    virtual void SetKind(int connRef, int kind, bool periodic) {}
    virtual bool HasData() const { return false; }
    // Parameters: a SET category ("All" for every one); Search Path: the
    // category is empty.
    virtual void Load(int connRef, const QString& category) {}
    // File editor.
    virtual void SetNcfMode(bool on) {}
    virtual void SetMayExecute(bool on) {}
    virtual void OpenFile(const QString& path, int connRef, bool onDosPartition) {}
    // Log viewer: a server path.
    virtual void OpenLog(const QString& path) {}
    // Keyboard scripts and scheduled commands.
    virtual void SetConnRef(int connRef) {}

    // Print and export, asked only where the page routes them.
    virtual bool CanPrint() const { return false; }
    virtual void Print() {}
    virtual bool CanExport() const { return false; }
    virtual void Export(bool sendTo) {}
};

// Makes a sub-page as a child of owner.
using TConfigSubPageFactory = std::function<TConfigSubPage*(QWidget* owner)>;

// The process-wide factories by kind, main thread.
class TConfigSubPages {
public:
    // Throws EDuplicateRegistration for a kind registered before (a test
    // stand-in unregisters the kind first).
    static void Register(const QString& kind, TConfigSubPageFactory factory) { Table().Add(kind, std::move(factory)); }
    static void Unregister(const QString& kind) { Table().Remove(kind); }
    // Null when no factory has that kind.
    static TConfigSubPage* Create(const QString& kind, QWidget* owner)
    {
        const TConfigSubPageFactory* factory = Table().Find(kind);
        return factory && *factory ? (*factory)(owner) : nullptr;
    }
    static bool Has(const QString& kind) { return Table().Contains(kind); }

private:
    static TKeyedRegistry<QString, TConfigSubPageFactory>& Table()
    {
        static TKeyedRegistry<QString, TConfigSubPageFactory> table(QStringLiteral("configuration sub-page registry"));
        return table;
    }
};
