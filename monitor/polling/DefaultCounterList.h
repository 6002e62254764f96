#pragma once
// The counter paths a newly monitored server starts with, one list per
// process, kept under HKCU "Software\Tovik\Kalmora\7.0\DefCntList\" as
// "Count" and "String0", "String1", ... An empty or unreadable list gives
// the eight built-in paths.
#include <QString>
#include <QStringList>

#include <mutex>

class TKlDefaultCounterList {
public:
    static const QString KeyPath;
    static QStringList BuiltInPaths();

    // Reads the registry; trimmed, non-empty entries in order.
    void Load();
    // Replaces the paths and writes them to the registry (key created when
    // missing). A registry failure raises RegistryError.
    void Store(const QStringList& paths);
    QStringList Paths() const;

private:
    mutable std::mutex lock_;
    QStringList paths_;
};

// The process-wide list: made and loaded by the monitor list's start.
void CreateDefaultCounterList();
// A copy of it; empty when there is none.
void GetDefaultCounterList(QStringList& list);
// Replaces and stores it; nothing when there is none.
void SetDefaultCounterList(const QStringList& list);
void FreeDefaultCounterList();
