#pragma once
// The process-wide switchboard through which file operations tell open
// views what they changed. Views register for a folder (or for every
// folder with an empty one); a change reaches the views whose folder is
// the changed entry's folder. Registered objects are not owned: one that
// is destroyed without unregistering is passed over. Main thread only.
#include "netware/filescore/FileChanges.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class TFileNotificator {
public:
    struct Listener {
        QString directory; // in the compared form; "" is every folder
        QPointer<QObject> control;
    };

    // Adds control for directory unless it is listed for it already.
    void AddListener(const QString& directory, QObject* control);
    // Removes every entry of control.
    void RemoveListener(const QObject* control);

    // Bracket a batch of changes in a folder ("SYS:PUBLIC", with or
    // without its trailing '\'): the views of that folder hold their
    // repaints until the bracket closes.
    void BeginChanges(const QString& folder);
    void EndChanges(const QString& folder);
    // entry: the new record of a Changed entry; newName: a Renamed
    // entry's new name.
    void NotifyChange(FileChangeKind kind, const QString& fileName, const TNWEntryInfo* entry = nullptr,
                      const QString& newName = {});

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    const QList<Listener>& Listeners() const { return listeners_; }

    // The folder a change of path belongs to: "SYS:PUBLIC" for
    // "SYS:PUBLIC\A.TXT" and for the folder "SYS:PUBLIC\A"; "SYS:" for
    // "SYS:A.TXT"; "" for a bare name.
    static QString DirectoryOf(const QString& path);
    // A registered folder in the form changes are matched in: without a
    // trailing '\' ("SYS:\" is "SYS:").
    static QString ListenedForm(const QString& directory);
    // Folder names match ignoring case, whatever their characters.
    static bool SameDirectory(const QString& a, const QString& b);

private:
    // Calls every listener of directory that implements Interface.
    template <typename Interface, typename Call>
    void Dispatch(const QString& directory, Call call);

    QList<Listener> listeners_;
    bool enabled_ = true;
};

// The one instance of the process.
TFileNotificator& FileNotificator();
